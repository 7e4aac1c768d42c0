// The numeric edit's text rules: reading what was typed (TextToValue) and
// writing a value in fixed-point and grouped form, in pt_BR and C.
//
// Properties: reading never fails and never gives NaN; a negative value
// comes only from a text that starts with '-'; the fixed-point form has
// exactly the asked decimals and reads back to a value whose fixed-point
// form is the same text; the grouped form is the fixed-point form with
// group separators every three integer digits.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "forms/NumberText.h"

#include <QLocale>

#include <cmath>

using r20fuzz::shown;

namespace {

// Removes the group separators of a grouped form and checks where they sit.
QString ungrouped(const QString &grouped, const QLocale &locale, const QString &context)
{
    const QString group = locale.groupSeparator();
    const QString point = locale.decimalPoint();
    qsizetype end = grouped.indexOf(point);
    if (end < 0)
        end = grouped.size();
    const qsizetype start = grouped.startsWith(u'-') ? 1 : 0;
    const QStringList parts = grouped.mid(start, end - start).split(group);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool first = i == 0;
        FUZZ_CHECK(first ? (parts.at(i).size() >= 1 && parts.at(i).size() <= 3)
                         : parts.at(i).size() == 3,
                   context + " grouped as " + shown(grouped));
    }
    return grouped.left(start) + parts.join(QString()) + grouped.mid(end);
}

void checkValue(long double value, int decimals, const QLocale &locale, const QString &context)
{
    const QString fixed = r20::formatNumber(value, decimals, false, locale);
    if (fixed.contains(u'E') || fixed == QLatin1String("NAN") || fixed.endsWith(QLatin1String("INF")))
        return;
    // Digits, one separator followed by exactly `decimals` digits.
    const qsizetype start = fixed.startsWith(u'-') ? 1 : 0;
    const qsizetype sep = fixed.indexOf(locale.decimalPoint());
    const qsizetype intEnd = sep < 0 ? fixed.size() : sep;
    bool digitsOnly = intEnd > start;
    for (qsizetype i = start; i < fixed.size(); ++i)
        if (i != sep && !fixed.at(i).isDigit())
            digitsOnly = false;
    FUZZ_CHECK(digitsOnly, context + " fixed " + shown(fixed));
    FUZZ_CHECK(decimals == 0 ? sep < 0 : fixed.size() - sep - 1 == decimals,
               context + " fixed " + shown(fixed));

    // The text a value is written as must read back to itself; only texts
    // within long double's exact decimal digits are compared.
    qsizetype significant = 0;
    for (const QChar c : fixed)
        if (c.isDigit())
            ++significant;
    if (significant <= 18) {
        const long double back = r20::textToValue(fixed, locale);
        const QString again = r20::formatNumber(back, decimals, false, locale);
        FUZZ_CHECK(again == fixed, context + " fixed " + shown(fixed) + " reads back as "
                                       + shown(again));
    }

    const QString grouped = r20::formatNumber(value, decimals, true, locale);
    FUZZ_CHECK(ungrouped(grouped, locale, context) == fixed,
               context + " grouped " + shown(grouped) + " fixed " + shown(fixed));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    static const QLocale c = QLocale::c();
    r20fuzz::FuzzInput in(data, size);
    const int decimals = in.choice(24);
    const QLocale &locale = in.byte() & 1 ? c : brazil;
    const QString text = in.rest();

    const long double value = r20::textToValue(text, locale);
    FUZZ_CHECK(!std::isnan(value), shown(text));
    if (value < 0)
        FUZZ_CHECK(text.startsWith(u'-'), shown(text));
    checkValue(value, decimals, locale, shown(text));
    return 0;
}
