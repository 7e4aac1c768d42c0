// Number <-> text rules of the numeric edit, as plain functions.
#pragma once

#include <QLocale>
#include <QString>

namespace r20 {

// Significant digits kept in the text forms; an integer part longer than
// this is written in scientific notation ("1,2345E+25").
constexpr int kNumberTextPrecision = 20;

// The value rounded to `decimals` decimals (half away from zero, on the
// value's 20-significant-digit decimal form), leading "-" for negatives, the
// locale's decimal separator; with `grouped`, the integer part carries the
// locale's group separator every three digits. A value that rounds to zero
// has no sign. Decimals 0 gives an integer without separator.
QString formatNumber(long double value, int decimals, bool grouped,
                     const QLocale &locale = QLocale());

// Reads what the user typed, never failing: keeps the digits and the first
// decimal separator, skips everything else (group separators, letters,
// blanks, later separators, any "-"), and negates when the text starts with
// "-" and some digit or separator was kept. "" and "-" read 0.
long double textToValue(const QString &text, const QLocale &locale = QLocale());

} // namespace r20
