// Tagged values: the tag a Qt value gets, its text, and day counts.
#include "session/TaggedValue.h"

#include <QLocale>
#include <QTest>

// Checks that Qt values receive the expected numeric tag and display text, and that date-times
// convert to day counts and back. The locale and short date format are set once before the tables
// run, and the expected texts rely on both.
class TstTaggedValue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    }

    void tagsAndText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("text");
        // The tag follows the stored C++ type, not the size of the number: 3 appears below under
        // four different tags.
        QTest::newRow("16-bit") << QVariant::fromValue(qint16(-2)) << 2 << "-2";
        QTest::newRow("32-bit") << QVariant(70000) << 3 << "70000";
        QTest::newRow("float") << QVariant::fromValue(1.5f) << 4 << "1,5";
        // pt_BR: comma decimal, no grouping.
        QTest::newRow("double") << QVariant(1234.25) << 5 << "1234,25";
        QTest::newRow("date") << QVariant(QDate(2024, 9, 12)) << 7 << "12/09/2024";
        // Dates and date-times share tag 7. Only the text differs, with the time added after the
        // date.
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9))) << 7
                                   << "12/09/2024 14:05:09";
        QTest::newRow("UTF-16 string") << QVariant(QStringLiteral("Acém")) << 0x102 << "Acém";
        QTest::newRow("single-byte string") << QVariant(QByteArray("MI")) << 0x100 << "MI";
        QTest::newRow("boolean") << QVariant(true) << 11 << "True";
        QTest::newRow("signed 8-bit") << QVariant::fromValue(qint8(-3)) << 16 << "-3";
        QTest::newRow("unsigned 8-bit") << QVariant::fromValue(quint8(3)) << 17 << "3";
        QTest::newRow("unsigned 16-bit") << QVariant::fromValue(quint16(3)) << 18 << "3";
        QTest::newRow("unsigned 32-bit") << QVariant::fromValue(quint32(3)) << 19 << "3";
        // 2 to the power 40 does not fit in 32 bits, so a narrowing conversion would show up in
        // the text.
        QTest::newRow("64-bit") << QVariant::fromValue(qint64(1) << 40) << 20 << "1099511627776";
        // A typed null and an invalid variant both give empty text but keep separate tags, 1 and
        // 0.
        QTest::newRow("null of a type") << QVariant(QMetaType(QMetaType::Int)) << 1 << "";
        QTest::newRow("invalid") << QVariant() << 0 << "";
    }
    void tagsAndText()
    {
        QFETCH(QVariant, value);
        QFETCH(int, tag);
        QFETCH(QString, text);
        const TaggedValue t = TaggedValue::fromVariant(value);
        QCOMPARE(int(t.type()), tag);
        QCOMPARE(t.toString(), text);
    }

    void dayCounts_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("three hours") << 0.125 << QDateTime(QDate(1899, 12, 30), QTime(3, 0));
        // Day 45547 counted from 1899-12-30 is 2024-09-12, and the half day is noon.
        QTest::newRow("a September noon") << 45547.5 << QDateTime(QDate(2024, 9, 12), QTime(12, 0));
        // Before day zero the fraction still counts forward from midnight.
        QTest::newRow("before day zero") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void dayCounts()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dateTime);
        // Each row is checked in both directions, so the two conversions must be inverses for
        // these values.
        QCOMPARE(fromDayCount(days), dateTime);
        QCOMPARE(toDayCount(dateTime), days);
    }

    void threeHoursAndOneSecondIsMoreThanAnEighth()
    {
        const QDateTime s(QDate(2024, 9, 12), QTime(12, 0));
        // Noon and 15:00 have the fractions 0.5 and 0.625, both exact in binary, so the difference
        // does not creep above 0.125. One more second adds about 0.0000116, which must remain
        // visible next to a day count in the tens of thousands.
        QVERIFY(toDayCount(s.addSecs(3 * 3600)) - toDayCount(s) <= 0.125);
        QVERIFY(toDayCount(s.addSecs(3 * 3600 + 1)) - toDayCount(s) > 0.125);
    }
};

QTEST_GUILESS_MAIN(TstTaggedValue)
#include "tst_taggedvalue.moc"
