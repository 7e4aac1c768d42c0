#include "SqliteDialect.h"

#include "db/plantdates.h"

namespace r20 {

void SqliteDialect::enableRole(QSqlDatabase &, const QString &, const QString &) const {}

QVariant SqliteDialect::toDriverValue(const QVariant &value) const
{
    // The driver binds text as UTF-16, and SQLite takes a leading U+FEFF or
    // U+FFFE of such text for a byte-order mark: it drops it, and after
    // U+FFFE reads the rest byte-swapped. A mark of our own in front is the
    // one dropped, so the text is stored as it was given.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (!text.isEmpty() && (text.front() == QChar(0xFEFF) || text.front() == QChar(0xFFFE)))
            return QVariant(QChar(0xFEFF) + text);
    }
    return Dialect::toDriverValue(value);
}

QString SqliteDialect::dateLiteral(const QDate &date) const
{
    return QLatin1Char('\'') + r20db::sqliteDateText(date) + QLatin1Char('\'');
}

QString SqliteDialect::textExpression(const QString &expression) const
{
    return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
}

QString SqliteDialect::likeCondition(const QString &expression, const QString &placeholder) const
{
    return QStringLiteral("%1 GLOB %2").arg(expression, placeholder);
}

QString SqliteDialect::likePattern(const QString &pattern) const
{
    QString out;
    out.reserve(pattern.size() + 8);
    for (const QChar c : pattern) {
        switch (c.unicode()) {
        case '%':
            out += QLatin1Char('*');
            break;
        case '_':
            out += QLatin1Char('?');
            break;
        case '*':
            out += QLatin1String("[*]");
            break;
        case '?':
            out += QLatin1String("[?]");
            break;
        case '[':
            out += QLatin1String("[[]");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace r20
