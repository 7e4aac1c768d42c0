#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace r20::engine {

// Turns a field value into the text a data object prints.
//
// `format` is a numeric picture: up to three sections "positive;negative;zero"
// separated by ';'. In a section '0' is a required digit, '#' an optional
// one, ',' anywhere in the integer part turns on thousands grouping, '.'
// starts the decimals; any other character is printed as it stands. A
// negative value printed with a negative section loses its own sign (the
// section writes it, as in "#,0;-#,0"). Values are rounded half away from
// zero at the last decimal shown, after trimming binary noise to 15
// significant digits, so 2.6745 prints "2,675" with three decimals. A value
// that rounds to zero prints with the positive (or zero) section: no "-0".
// Grouping and decimal separators come from `locale`.
//
// The format kDayFormat ("dd/mm/yyyy") prints a date or a date-time as its
// day alone: a date column whose box holds the day and no time of day.
//
// Without a format: dates print "dd/mm/yyyy", plus " hh:mm:ss" when the
// time is not midnight; numbers print plainly in `locale` without grouping;
// everything else prints its text. Null prints nothing. A non-numeric value
// under a numeric format prints its plain text.
inline constexpr char kDayFormat[] = "dd/mm/yyyy";
QString formatValue(const QVariant &value, const QString &format, const QLocale &locale = QLocale());

// Formats a number with a picture as above.
QString formatNumber(double value, const QString &format, const QLocale &locale = QLocale());

// The library-wide short date, "dd/mm/yyyy".
QString formatDate(const QDate &date);

} // namespace r20::engine
