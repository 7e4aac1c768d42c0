// Pure text/number routines behind the SQLite functions, shared with the
// tests (the PostgreSQL routines must give the same results).
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace r20db::detail {

// to_char(value, 'fm90.90') as the statements use it: two decimals, at
// most two integer digits, rounding half away from zero; a value that does
// not fit gives "######" (the format's length plus one).
QString toCharFm9090(double value);

// '<sif>.<yymmdd>.<company, two digits at least>'; null QString when the
// sif is blank or the date invalid.
QString formataCodRastreabilidade(qint64 company, const QString &sif, const QDate &date);
// Label '<sif>;<dd/mm/yyyy>' -> the code above; other texts trimmed; blank -> null QString.
QString reformataCodRastreabilidade(qint64 company, const QString &stored);

} // namespace r20db::detail
