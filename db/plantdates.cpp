#include "plantdates.h"

#include <QHash>
#include <QRegularExpression>

namespace r20db {

QString sqliteDateText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sqliteDateText(const QDate &value)
{
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

namespace {

QDateTime parseSqliteDateText(const QString &textIn)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)"));
    const auto m = re.match(textIn.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

QDateTime parseSqliteDate(const QString &textIn)
{
    // A report reads the same few dates on every row, and each local date
    // time costs a time-zone lookup (the C library checks the zone file
    // again on every call): worked out once per text. Bounded, since a
    // long-lived session meets ever new dates.
    thread_local QHash<QString, QDateTime> known;
    const auto it = known.constFind(textIn);
    if (it != known.cend())
        return *it;
    const QDateTime value = parseSqliteDateText(textIn);
    if (known.size() >= 4096)
        known.clear();
    known.insert(textIn, value);
    return value;
}

QVariant bindableValue(const QVariant &value, bool sqlite)
{
    if (!sqlite || value.isNull())
        return value;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return sqliteDateText(value.toDate());
    case QMetaType::QDateTime:
        return sqliteDateText(value.toDateTime());
    default:
        return value;
    }
}

} // namespace r20db
