// A value with a type code, as the host's automation variants carry it:
// the generic lookup returns one, the staging insert and the search
// dialogs take one. Codes 0-21 are those of the OLE Automation standard;
// 0x100 and 0x102 tell single-byte text (the host's Windows-1252 bytes)
// from UTF-16 text.
#pragma once

#include <QDateTime>
#include <QVariant>

class TaggedValue
{
public:
    enum Type : quint16 {
        Empty = 0,
        Null = 1,
        SmallInt = 2, // 16-bit signed
        Integer = 3,  // 32-bit signed
        Single = 4,   // 32-bit float
        Double = 5,   // 64-bit float
        Currency = 6, // fixed point, 4 decimals; payload held as double
        Date = 7,     // date-time; payload held as a local QDateTime
        OleStr = 8,
        Dispatch = 9,
        ErrorCode = 10,
        Boolean = 11,
        Variant = 12,
        Unknown = 13,
        ShortInt = 16, // 8-bit signed
        Byte = 17,     // 8-bit unsigned
        Word = 18,     // 16-bit unsigned
        LongWord = 19, // 32-bit unsigned
        Int64 = 20,
        UInt64 = 21,
        AnsiString = 0x100, // single-byte string; payload held as QString
        UString = 0x102,    // UTF-16 string
        Array = 0x2000,     // flag
        ByRef = 0x4000,     // flag
    };

    TaggedValue() = default; // Empty
    TaggedValue(quint16 type, const QVariant &payload) : m_type(type), m_payload(payload) {}

    static TaggedValue null() { return TaggedValue(Null, {}); }
    static TaggedValue fromInt16(qint16 v) { return TaggedValue(SmallInt, QVariant::fromValue(v)); }
    static TaggedValue fromInt32(qint32 v) { return TaggedValue(Integer, QVariant::fromValue(v)); }
    static TaggedValue fromSingle(float v) { return TaggedValue(Single, QVariant::fromValue(v)); }
    static TaggedValue fromDouble(double v) { return TaggedValue(Double, QVariant(v)); }
    static TaggedValue fromCurrency(double v) { return TaggedValue(Currency, QVariant(v)); }
    static TaggedValue fromDateTime(const QDateTime &v) { return TaggedValue(Date, QVariant(v)); }
    static TaggedValue fromBool(bool v) { return TaggedValue(Boolean, QVariant(v)); }
    static TaggedValue fromInt8(qint8 v) { return TaggedValue(ShortInt, QVariant::fromValue(v)); }
    static TaggedValue fromByte(quint8 v) { return TaggedValue(Byte, QVariant::fromValue(v)); }
    static TaggedValue fromWord(quint16 v) { return TaggedValue(Word, QVariant::fromValue(v)); }
    static TaggedValue fromLongWord(quint32 v) { return TaggedValue(LongWord, QVariant::fromValue(v)); }
    static TaggedValue fromInt64(qint64 v) { return TaggedValue(Int64, QVariant::fromValue(v)); }
    static TaggedValue fromAnsiString(const QString &v) { return TaggedValue(AnsiString, v); }
    static TaggedValue fromString(const QString &v) { return TaggedValue(UString, v); }

    // The tag a value of this C++/Qt type carries: short -> SmallInt,
    // int -> Integer, float -> Single, double -> Double, QDate/QDateTime ->
    // Date, QString -> UString, QByteArray -> AnsiString, bool -> Boolean,
    // signed char -> ShortInt, uchar -> Byte, ushort -> Word, uint ->
    // LongWord, qlonglong -> Int64, qulonglong -> UInt64; a null QVariant
    // of any type -> Null; an invalid QVariant -> Empty.
    static TaggedValue fromVariant(const QVariant &v);

    quint16 type() const { return m_type; }
    const QVariant &payload() const { return m_payload; }
    bool isNull() const { return m_type == Null || m_type == Empty; }

    // The payload as text, one rule for every lookup and search dialog:
    // numbers with the locale's decimal separator and no grouping, dates
    // with the short date format (plus " hh:mm:ss" when the time is not
    // midnight), Boolean as True/False; empty text for Null/Empty.
    QString toString() const;

    // The payload in the form the binding helper binds (QDateTime for dates,
    // double for currency, a null QVariant of the payload's type for Null).
    QVariant toVariant() const { return m_payload; }

    bool operator==(const TaggedValue &o) const
    {
        return m_type == o.m_type && m_payload == o.m_payload;
    }

private:
    quint16 m_type = Empty;
    QVariant m_payload;
};

// Date-time as a day count since 30 December 1899, time of day as the
// fraction (three hours = 0.125), read in local time.
double toDayCount(const QDateTime &dt);
QDateTime fromDayCount(double days);

// The library-wide short date format, "dd/mm/yyyy" once the library has
// started. Every date turned into text without an explicit pattern uses it.
QString shortDateFormat();
void setShortDateFormat(const QString &qtPattern);
