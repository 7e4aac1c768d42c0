// Date values as the plant database stores them on SQLite.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace r20db {

// 'YYYY-MM-DD HH:MM:SS', whole seconds, local wall clock (no zone).
QString sqliteDateText(const QDateTime &value);
// Midnight of the day.
QString sqliteDateText(const QDate &value);

// Reads 'YYYY-MM-DD HH:MM:SS', 'YYYY-MM-DD', or the same with a 'T' and
// fractions; returns an invalid QDateTime for anything else.
QDateTime parseSqliteDate(const QString &text);

// A value ready to bind for the backend: on SQLite dates become the text
// form above, other values pass unchanged.
QVariant bindableValue(const QVariant &value, bool sqlite);

} // namespace r20db
