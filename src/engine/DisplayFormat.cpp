/*
 * Turns numbers, dates and variants into printed text. formatValue routes by type: dates go to
 * formatDate, numbers and numeric text under a format go to formatNumber, and the rest print
 * plainly. formatNumber reads the sections with parseSection, picks the negative or positive one
 * by sign, rounds to its decimals, and switches to the zero or positive section if nothing is
 * left. render gets an absolute value, so the sign must be settled before it runs.
 */
#include "DisplayFormat.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace r20::engine {

namespace {

struct Picture
{
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minIntDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    // Set by the first placeholder; an empty or purely literal section stays false, and
    // formatNumber falls back from it.
    bool valid = false;
};

// Text before the first placeholder becomes the prefix, one unbroken run of placeholders sets the
// counts, and the rest is the suffix even if it holds more '0' or '#'. "-#,##0.0#" gives prefix
// "-", grouping, one integer digit and one to two decimals.
Picture parseSection(const QString &section)
{
    Picture p;
    int i = 0;
    const int n = section.size();
    auto isPlaceholder = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    while (i < n && !isPlaceholder(section.at(i)))
        p.prefix += section.at(i++);
    bool inDecimals = false;
    while (i < n && isPlaceholder(section.at(i))) {
        const QChar c = section.at(i++);
        if (c == QLatin1Char('.')) {
            inDecimals = true;
        } else if (c == QLatin1Char(',')) {
            if (!inDecimals)
                p.grouping = true;
        } else if (inDecimals) {
            ++p.maxDecimals;
            // A '0' also makes the optional places before it required: "0.#0" has a minimum of 2.
            if (c == QLatin1Char('0'))
                p.minDecimals = p.maxDecimals;
        } else if (c == QLatin1Char('0')) {
            ++p.minIntDigits;
        }
        p.valid = true;
    }
    p.suffix = section.mid(i);
    return p;
}

// Rounds half away from zero at `decimals`, after cutting binary noise to
// 15 significant digits (2.675 is stored as 2.67499999...).
double roundDecimal(double value, int decimals)
{
    static const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scale = decimals < 10 ? powers[decimals] : std::pow(10.0, decimals);
    double scaled = value * scale;
    // Only a value that sits (nearly) on a half needs the decimal view.
    const double frac = std::fabs(scaled - std::trunc(scaled));
    // 1.005 * 100 lands just below 100.5; the 15-digit text restores 100.5, which rounds to 101
    // and gives 1.01.
    if (std::fabs(frac - 0.5) < 1e-6)
        scaled = QString::number(scaled, 'g', 15).toDouble();
    return std::round(scaled) / scale;
}

QString render(double absValue, const Picture &p, const QLocale &locale)
{
    QString digits = QString::number(absValue, 'f', p.maxDecimals);
    QString intPart = digits;
    QString decPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    // 1.5 under "0.0##" goes from "1.500" to "1.5". With no required decimals the whole part can
    // vanish, and the decimal point with it.
    while (decPart.size() > p.minDecimals && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // "#" alone prints nothing for zero; "0" forces the digit.
    if (intPart == QLatin1String("0") && p.minIntDigits == 0)
        intPart.clear();
    while (intPart.size() < p.minIntDigits)
        intPart.prepend(QLatin1Char('0'));
    if (p.grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const int len = intPart.size();
        for (int i = 0; i < len; ++i) {
            // A separator precedes a digit when the count of digits from it to the end is a
            // multiple of three: for 1234567, at i = 1 and i = 4.
            if (i > 0 && (len - i) % 3 == 0)
                grouped += sep;
            grouped += intPart.at(i);
        }
        intPart = grouped;
    }
    QString out = p.prefix + intPart;
    if (!decPart.isEmpty())
        out += locale.decimalPoint() + decPart;
    return out + p.suffix;
}

} // namespace

QString formatNumber(double value, const QString &format, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList sections = format.split(QLatin1Char(';'));
    const Picture positive = parseSection(sections.value(0));
    if (!positive.valid)
        return locale.toString(value, 'g', 15);
    const Picture negative = sections.size() > 1 ? parseSection(sections.at(1)) : Picture{};
    const Picture zero = sections.size() > 2 ? parseSection(sections.at(2)) : Picture{};

    const bool useNegative = value < 0 && negative.valid;
    const Picture &chosen = useNegative ? negative : positive;
    const double rounded = roundDecimal(value, chosen.maxDecimals);
    // Tested after rounding: -0.4 under "0;(0)" becomes -0.0, which equals 0.0, and prints "0"
    // instead of "(0)".
    if (rounded == 0.0)
        return render(0.0, zero.valid ? zero : positive, locale);
    // The sign goes ahead of the prefix: -5 under "x0" prints "-x5".
    if (rounded < 0 && !useNegative)
        return QLatin1Char('-') + render(-rounded, chosen, locale);
    return render(std::fabs(rounded), chosen, locale);
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Booleans are not listed, so under a format they take formatValue's text route and print "true"
// or "false".
static bool isNumeric(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString formatValue(const QVariant &value, const QString &format, const QLocale &locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.metaType().id();
    if (type == QMetaType::QDate)
        return formatDate(value.toDate());
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        QString text = formatDate(dt.date());
        if (dt.time() != QTime(0, 0) && format != QLatin1String(kDayFormat))
            text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
        return text;
    }
    const bool numeric = isNumeric(value);
    if (!format.isEmpty()) {
        if (numeric)
            return formatNumber(value.toDouble(), format, locale);
        bool ok = false;
        const double d = value.toString().toDouble(&ok); // numeric text from a driver ("12.5")
        if (ok)
            return formatNumber(d, format, locale);
        return value.toString();
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        QLocale plain = locale;
        // Set on a copy, so the caller's locale keeps its grouping.
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value.toDouble(), 'g', 15);
    }
    return value.toString();
}

} // namespace r20::engine
