#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace r20 {

namespace {

// Inserts `sep` every three digits from the right of `digits`.
QString groupDigits(const QString &digits, const QString &sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// The decimal digits of `magnitude` (not negative), kNumberTextPrecision
// significant, and its decimal exponent.
QString significantDigits(long double magnitude, int *exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", kNumberTextPrecision - 1, magnitude);
    const QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString digits;
    for (qsizetype i = 0; i < e; ++i) {
        if (s.at(i).isDigit())
            digits += s.at(i);
    }
    *exponent = s.mid(e + 1).toInt();
    return digits;
}

// "1.2345E+25": the digits without their trailing zeros, one before the point.
QString scientificText(QString mantissa, int exponent, const QString &point)
{
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    QString text = mantissa.left(1);
    if (mantissa.size() > 1)
        text += point + mantissa.mid(1);
    return text + QStringLiteral("E+") + QString::number(exponent);
}

// Keeps the first `keep` of `digits` (which has more), rounding half up on
// the first dropped digit; a carry out of the first digit adds one in front
// and counts in `intDigits`.
void roundDigits(QString &digits, qsizetype keep, int &intDigits)
{
    const bool roundUp = digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (!roundUp)
        return;
    qsizetype i = keep - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0) {
        digits.prepend(QLatin1Char('1'));
        ++intDigits;
    }
}

} // namespace

QString formatNumber(long double value, int decimals, bool grouped, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (decimals < 0)
        decimals = 0;

    const bool negative = value < 0;
    const long double magnitude = negative ? -value : value;

    int exponent = 0;
    QString digits = significantDigits(magnitude, &exponent);
    const bool zero = magnitude == 0;

    if (!zero && exponent + 1 > kNumberTextPrecision) {
        // Too many integer digits for fixed-point: scientific form.
        const QString text = scientificText(digits, exponent, point);
        return negative ? QLatin1Char('-') + text : text;
    }

    // All digits with the decimal point after `intDigits` of them.
    int intDigits = zero ? 1 : exponent + 1;
    if (zero)
        digits = QStringLiteral("0");
    if (intDigits <= 0) {
        digits = QString(1 - intDigits, QLatin1Char('0')) + digits;
        intDigits = 1;
    }
    const qsizetype keep = intDigits + decimals;
    if (digits.size() <= keep)
        digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    roundDigits(digits, keep, intDigits);
    QString intPart = digits.left(intDigits);
    const QString fracPart = digits.mid(intDigits);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);

    const bool roundsToZero = intPart == QLatin1String("0")
                              && fracPart.count(QLatin1Char('0')) == fracPart.size();
    QString text = grouped ? groupDigits(intPart, group) : intPart;
    if (decimals > 0)
        text += point + fracPart;
    return negative && !roundsToZero ? QLatin1Char('-') + text : text;
}

long double textToValue(const QString &text, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    QString acc = QStringLiteral("0");
    bool hasPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            acc += c;
        } else if (!hasPoint && text.mid(i, point.size()) == point) {
            acc += QLatin1Char('.');
            hasPoint = true;
        }
    }
    // from_chars reads with a full stop whatever the C locale says.
    const QByteArray bytes = acc.toLatin1();
    long double value = 0;
    std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (acc != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

} // namespace r20
