// The connection parameter text the host hands to DBSyncXE: one NAME=VALUE
// per line, lines split at CR, LF or CR LF. A name is everything before the
// first '=' of its line, compared without regard to case and not trimmed;
// the value is everything after that '='. The first matching line wins; a
// missing name reads as empty text; lines without '=' never match.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace r20 {

class ConnectionText
{
public:
    static ConnectionText parse(const QString &text);
    // The host's bytes: zero-terminated Windows-1252 (null reads as empty).
    static ConnectionText fromHostBytes(const char *zeroTerminated);

    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    const QList<QPair<QString, QString>> &pairs() const { return m_pairs; }

    // Overwrites every name and value, then forgets them: the text holds the
    // password. A value handed out before (value()) shares its buffer and is
    // overwritten with it; take a deep copy of what must outlive this.
    void wipe();
    // The same for one string: its buffer is overwritten in place, so every
    // QString sharing it reads zeros afterwards.
    static void wipe(QString &secret);

private:
    QList<QPair<QString, QString>> m_pairs;
};

} // namespace r20
