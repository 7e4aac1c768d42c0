#include "ConnectionText.h"

#include "Cp1252.h"

#include <QRegularExpression>

namespace r20 {

ConnectionText ConnectionText::parse(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    ConnectionText out;
    for (const QString &line : text.split(lineBreak)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        out.m_pairs.append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

ConnectionText ConnectionText::fromHostBytes(const char *zeroTerminated)
{
    return parse(fromCp1252(zeroTerminated));
}

QString ConnectionText::value(const QString &name) const
{
    for (const auto &p : m_pairs)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

bool ConnectionText::contains(const QString &name) const
{
    for (const auto &p : m_pairs)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace r20
