/*
 * Runs formatValue over a table of values, pictures and expected texts, then formatNumber once
 * with a locale of its own. Each table row is one call whose resulting text is compared whole, so
 * rounding, grouping, sign and separators are checked together. The expected texts are Brazilian
 * and rest on the default locale set before the first test.
 */
#include "engine/DisplayFormat.h"

#include <QDateTime>
#include <QTest>

using namespace r20::engine;

class TestDisplayFormat : public QObject
{
    Q_OBJECT

private slots:
    // formatValue gets no locale argument, so this default decides that 1234567 shows as 1.234.567
    // and that decimals follow a comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void formatsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        // The section before the semicolon serves positive numbers and zero, the one after it
        // negative numbers.
        const QString count = QStringLiteral("#,0;-#,0");
        const QString weight = QStringLiteral("#,0.000;-#,0.000");
        QTest::newRow("count-small") << QVariant(7) << count << "7";
        QTest::newRow("count-grouped") << QVariant(1234567) << count << "1.234.567";
        QTest::newRow("count-zero") << QVariant(0) << count << "0";
        QTest::newRow("count-negative") << QVariant(-1234) << count << "-1.234";
        // Decimals under an integer picture are rounded, half away from zero.
        QTest::newRow("count-rounds-up") << QVariant(2.5) << count << "3";
        QTest::newRow("count-rounds-down") << QVariant(2.49) << count << "2";
        QTest::newRow("count-negative-half") << QVariant(-2.5) << count << "-3";
        // Rounds to zero: no "-0".
        QTest::newRow("count-negative-to-zero") << QVariant(-0.4) << count << "0";
        QTest::newRow("weight") << QVariant(1234.5) << weight << "1.234,500";
        QTest::newRow("weight-small") << QVariant(0.25) << weight << "0,250";
        QTest::newRow("weight-negative") << QVariant(-98765.4321) << weight << "-98.765,432";
        // 2.0005 is stored as 2.000499999...; the decimal value rounds up.
        QTest::newRow("weight-binary-noise") << QVariant(2.0005) << weight << "2,001";
        QTest::newRow("weight-millions") << QVariant(12345678.9) << weight << "12.345.678,900";
        // Text that reads as a number is formatted as one, with the dot as its decimal point
        // although the default locale writes a comma.
        QTest::newRow("weight-from-numeric-text") << QVariant(QStringLiteral("12.5")) << weight << "12,500";
        QTest::newRow("weight-null") << QVariant() << weight << "";
        QTest::newRow("text-under-number-format") << QVariant(QStringLiteral("n/d")) << weight << "n/d";
        // With a single section the minus sign goes before the prefix, not between it and the
        // digits.
        QTest::newRow("prefix-and-one-section") << QVariant(-5.0) << QStringLiteral("R$ #,0.00") << "-R$ 5,00";
        QTest::newRow("plain-integer") << QVariant(qlonglong(1234567)) << QString() << "1234567";
        QTest::newRow("plain-double") << QVariant(1234.5) << QString() << "1234,5";
        QTest::newRow("plain-text") << QVariant(QStringLiteral("TRASEIRO")) << QString() << "TRASEIRO";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 7)) << QString() << "07/03/2024";
        // A time of exactly midnight is dropped, so such a datetime shows like a plain date.
        QTest::newRow("datetime-midnight") << QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0))) << QString() << "07/03/2024";
        QTest::newRow("datetime-with-time") << QVariant(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))) << QString()
                                            << "07/03/2024 14:05:09";
        // The day format: the day alone, whatever the time of day.
        QTest::newRow("day-of-a-datetime") << QVariant(QDateTime(QDate(2026, 12, 15), QTime(23, 59)))
                                           << QString::fromLatin1(r20::engine::kDayFormat) << "15/12/2026";
        QTest::newRow("day-of-a-date") << QVariant(QDate(2026, 12, 15)) << QString::fromLatin1(r20::engine::kDayFormat)
                                       << "15/12/2026";
    }

    void formatsValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatValue(value, format), expected);
    }

    void separatorsFollowTheLocale()
    {
        // Passing a locale overrides the default from initTestCase: the same picture gives
        // 1,234.500 here instead of 1.234,500.
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(formatNumber(1234.5, QStringLiteral("#,0.000;-#,0.000"), us), QStringLiteral("1,234.500"));
    }
};

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
