/*
 * Tags a QVariant by its metatype, prints tagged values as text for a user, and converts
 * date-times to and from a day count. The tag decides how toString() reads the payload back. Dates
 * print through one process-wide pattern that is read at each call, so changing it also affects
 * values that already exist.
 */
#include "TaggedValue.h"

#include <QLocale>

#include <cmath>

TaggedValue TaggedValue::fromVariant(const QVariant &v)
{
    if (!v.isValid())
        return TaggedValue();
    // The typed null stays as the payload, so Query::bind can still bind a null of that type.
    if (v.isNull())
        return TaggedValue(Null, v);
    switch (v.metaType().id()) {
    case QMetaType::Short:
        return TaggedValue(SmallInt, v);
    case QMetaType::Int:
    case QMetaType::Long:
        return TaggedValue(Integer, v);
    case QMetaType::Float:
        return TaggedValue(Single, v);
    case QMetaType::Double:
        return TaggedValue(Double, v);
    case QMetaType::QDate:
        // Midnight is added so that a plain date and a date-time share one payload type;
        // toString() then leaves the time off.
        return TaggedValue(Date, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return TaggedValue(Date, v);
    case QMetaType::QString:
        return TaggedValue(UString, v);
    case QMetaType::QByteArray:
        return TaggedValue(AnsiString, QString::fromLatin1(v.toByteArray()));
    case QMetaType::Bool:
        return TaggedValue(Boolean, v);
    case QMetaType::SChar:
    case QMetaType::Char:
        return TaggedValue(ShortInt, v);
    case QMetaType::UChar:
        return TaggedValue(Byte, v);
    case QMetaType::UShort:
        return TaggedValue(Word, v);
    case QMetaType::UInt:
    case QMetaType::ULong:
        return TaggedValue(LongWord, v);
    case QMetaType::LongLong:
        return TaggedValue(Int64, v);
    case QMetaType::ULongLong:
        return TaggedValue(UInt64, v);
    default:
        return TaggedValue(Unknown, v);
    }
}

QString TaggedValue::toString() const
{
    if (isNull())
        return QString();
    switch (m_type) {
    case Date: {
        const QDateTime dt = m_payload.toDateTime();
        // This also holds for a date-time that falls exactly on midnight. With the initial
        // pattern, 5 March 2024 14:30 prints as 05/03/2024 14:30:00, and 00:00 that day as
        // 05/03/2024.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(shortDateFormat());
        return dt.toString(shortDateFormat() + QStringLiteral(" hh:mm:ss"));
    }
    case Single:
    case Double:
    case Currency: {
        // The process's decimal separator, no grouping: a number as the user types it.
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Digits stop at what each type holds reliably, so a float of 0.1 shows one decimal and
        // not 0.100000001.
        return m_type == Single ? locale.toString(m_payload.toFloat(), 'g', 7)
                                : locale.toString(m_payload.toDouble(), 'g', 15);
    }
    case Boolean:
        return m_payload.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case SmallInt:
    case Integer:
    case ShortInt:
    case Int64:
        return QString::number(m_payload.toLongLong());
    case Byte:
    case Word:
    case LongWord:
    case UInt64:
        return QString::number(m_payload.toULongLong());
    default:
        return m_payload.toString();
    }
}

namespace {
const QDate kDayZero(1899, 12, 30);
QString g_shortDateFormat = QStringLiteral("dd/MM/yyyy");
} // namespace

double toDayCount(const QDateTime &dt)
{
    // 1 January 1900 is 2 days after day zero, so 06:00 on that date gives 2.25.
    const qint64 days = kDayZero.daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the whole part counts back but the fraction still
    // counts forward, as OLE Automation dates are encoded: -1.25 is
    // 29 Dec 1899 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDayCount(double value)
{
    // Truncation, not floor: -1.25 must split into day -1 and 0.25, where floor would give day -2
    // and 0.75.
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    qint64 ms = std::llround(fraction * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += value >= 0 ? 1 : -1;
    }
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString shortDateFormat() { return g_shortDateFormat; }

void setShortDateFormat(const QString &qtPattern) { g_shortDateFormat = qtPattern; }
