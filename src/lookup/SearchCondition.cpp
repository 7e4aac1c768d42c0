/*
 * Turns the user's choice of column, operator, letter case and text into one WHERE line plus the
 * value to bind. buildCondition applies the letter case, lets predicado trim the text and pick the
 * comparison, then writes a pattern, numeric or text condition. replaceCondition puts that line
 * between the statement's two markers, and the caller must bind the returned value to
 * SearchParameter.
 */
#include "SearchCondition.h"

#include "session/Dialect.h"
#include "session/Errors.h"

#include <QLocale>

#include <cmath>

namespace r20::lookup {

// The six relational items reach the statement as they stand, so this list also limits what
// predicado lets through. The three words must match the literals predicado compares with.
const QStringList &operatorItems()
{
    static const QStringList items = {
        QStringLiteral("Iniciado"),
        QStringLiteral("Finalizado"),
        QStringLiteral("Contendo"),
        QStringLiteral("="),
        QStringLiteral("<"),
        QStringLiteral("<="),
        QStringLiteral(">"),
        QStringLiteral(">="),
        QStringLiteral("<>"),
    };
    return items;
}

namespace {

// Blanks and control characters (every code up to U+0020), which a typed
// search value never means to match.
QString trimmed(const QString &s)
{
    // Inner blanks stay: " a b " becomes "a b", and a text of blanks alone becomes empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::SByte:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Double:
        return true;
    default:
        return false;
    }
}

// A finite number: "NaN", "inf" and texts beyond the double range are not
// numbers here, as no numeric column can hold them.
bool readNumber(const QString &text, double *out)
{
    bool ok = false;
    // Where the dot groups digits, rejecting group separators keeps "1.234" from reading as 1234;
    // the C format below then reads it as 1.234.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    *out = locale.toDouble(text, &ok);
    if (!ok)
        *out = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(*out);
}

} // namespace

Predicate predicado(const QString &operador, const QString &valor)
{
    // For "ab " the three pattern items give "%ab%", "ab%" and "%ab"; an empty text leaves only
    // the percent signs.
    const QString v = trimmed(valor);
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + v + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE"), v + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE"), QLatin1Char('%') + v};
    if (operatorItems().contains(operador))
        return {operador, v};
    throw GeneralError(QStringLiteral("Operador de pesquisa inválido: \"%1\"").arg(operador));
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString columnReference(const QString &name)
{
    return ResultAlias + QLatin1Char('.') + quoteIdentifier(name);
}

SearchCondition buildCondition(const Dialect &dialect, const QString &column, FieldType columnType,
                               LetterCase letterCase, const QString &operatorItem,
                               const QString &text)
{
    if (column.isEmpty())
        throw GeneralError(QStringLiteral("Nenhuma coluna escolhida para a pesquisa."));
    const QString placeholder = QLatin1Char(':') + SearchParameter;
    const QString ident = columnReference(column);

    QString prepared = text;
    QString function;
    if (letterCase == LetterCase::Upper) {
        prepared = text.toUpper();
        function = QStringLiteral("upper");
    } else if (letterCase == LetterCase::Lower) {
        prepared = text.toLower();
        function = QStringLiteral("lower");
    }
    const Predicate p = predicado(operatorItem, prepared);

    // The letter case plays no part in a number comparison. A text such as "abc" on a numeric
    // column falls through to the text comparison below.
    if (!p.isPattern() && isNumeric(columnType)) {
        double number = 0;
        // The value is compared as a plain decimal, never converted to the
        // column's own type: PostgreSQL would round 2.5 to 3 for an integer
        // column and refuse a value past the column's range, where SQLite
        // compares the numbers as they are.
        if (readNumber(p.value, &number))
            return {QStringLiteral("WHERE %1 %2 CAST(%3 AS NUMERIC)").arg(ident, p.op, placeholder),
                    QVariant(number)};
    }

    QString expr = dialect.textExpression(ident);
    // The several-argument form of arg fills all places in one pass, so a "%1" inside a column
    // name is not expanded again.
    if (!function.isEmpty())
        expr = QStringLiteral("%1(%2)").arg(function, expr);
    if (p.isPattern())
        return {QStringLiteral("WHERE ") + dialect.likeCondition(expr, placeholder),
                QVariant(dialect.likePattern(p.value))};
    return {QStringLiteral("WHERE %1 %2 %3").arg(expr, p.op, placeholder), QVariant(p.value)};
}

int lastLineContaining(const QStringList &lines, const QString &marker)
{
    // Searching from the end passes over an earlier line that happens to contain the same marker
    // text.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return int(i);
    return -1;
}

void replaceCondition(QStringList &lines, const QString &conditionLine)
{
    const int where = lastLineContaining(lines, WhereMarker);
    const int orderBy = lastLineContaining(lines, OrderByMarker);
    // Once where is 0 or more, a missing ORDER BY marker (-1) is caught by orderBy < where.
    // Throwing here leaves the lines unchanged.
    if (where < 0 || orderBy < where)
        throw GeneralError(QStringLiteral("A consulta da pesquisa não tem as linhas de marcação."));
    lines.erase(lines.begin() + where, lines.begin() + orderBy);
    lines.insert(where, WhereMarker);
    lines.insert(where + 1, conditionLine);
}

} // namespace r20::lookup
