#include "ConnectionText.h"

#include "session/Cp1252.h"

#include <cstring>

#include <string.h>

namespace r20 {

ConnectionText ConnectionText::parse(const QString &text)
{
    // Views over the text, not copies of its lines: the text carries the
    // password, and every copy would be one more to clear.
    ConnectionText out;
    const QStringView all(text);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = all.mid(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            out.m_pairs.append({line.left(eq).toString(), line.mid(eq + 1).toString()});
        if (end >= all.size())
            break;
        // CR LF is one break.
        start = end + (all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n' ? 2 : 1);
    }
    return out;
}

ConnectionText ConnectionText::fromHostBytes(const char *zeroTerminated)
{
    if (!zeroTerminated)
        return ConnectionText();
    // Read in place: no copy of the host's bytes is made.
    QString text = fromCp1252(QByteArray::fromRawData(zeroTerminated, qsizetype(std::strlen(zeroTerminated))));
    ConnectionText out = parse(text);
    wipe(text);
    return out;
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

void ConnectionText::wipe()
{
    for (auto &p : m_pairs) {
        wipe(p.first);
        wipe(p.second);
    }
    m_pairs.clear();
}

void ConnectionText::wipe(QString &secret)
{
    // In place, without detaching: a detach would copy the secret first.
    if (!secret.isEmpty())
        explicit_bzero(const_cast<QChar *>(secret.constData()), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

} // namespace r20
