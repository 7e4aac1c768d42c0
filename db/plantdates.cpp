#include "plantdates.h"

#include <QRegularExpression>

namespace r20db {

QString sqliteDateText(const QDateTime &value) {
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sqliteDateText(const QDate &value) {
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QDateTime parseSqliteDate(const QString &textIn) {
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

QVariant bindableValue(const QVariant &value, bool sqlite) {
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
