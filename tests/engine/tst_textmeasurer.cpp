#include "engine/Definition.h"
#include "engine/TextMeasurer.h"

#include <QFontMetricsF>
#include <QTest>

using namespace r20::engine;

class TestTextMeasurer : public QObject
{
    Q_OBJECT

private slots:
    // Widths are millimetres of the font at its point size, whatever the
    // screen: Liberation Sans' "0" is 0.556 em, so ten of them at 10 pt are
    // 5.56 em = 19.61 mm.
    void widthIsInMillimetres()
    {
        TextMeasurer m;
        QVERIFY(qAbs(m.width(arial(10), QStringLiteral("0000000000")) - 55.6 * 25.4 / 72.0) < 0.05);
        QCOMPARE(m.width(arial(10), QString()), 0.0);
        // Twice the size, twice the width.
        const double w8 = m.width(arial(8), QStringLiteral("Rastreabilidade"));
        QVERIFY(qAbs(m.width(arial(16), QStringLiteral("Rastreabilidade")) - 2 * w8) < 0.01);
        QVERIFY(m.width(arial(8, Bold), QStringLiteral("Rastreabilidade")) > w8);
        // Text outside the fast table still measures (Greek, a combining accent).
        QVERIFY(m.width(arial(8), QStringLiteral("αβγ")) > 0);
        QVERIFY(m.width(arial(8), QStringLiteral("Produc\u0327a\u0303o")) > 0);
    }

    void wraps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("fits") << "PONTA DE AGULHA" << 60.0 << QStringList{"PONTA DE AGULHA"};
        QTest::newRow("breaks-at-blanks") << "PONTA DE AGULHA" << 20.0 << QStringList{"PONTA DE", "AGULHA"};
        // Words never break: one wider than the box stands alone.
        QTest::newRow("long-word-alone") << "A RASTREABILIDADEBOVINA B" << 10.0
                                         << QStringList{"A", "RASTREABILIDADEBOVINA", "B"};
        QTest::newRow("newlines-kept") << "LINHA 1\nLINHA 2" << 60.0 << QStringList{"LINHA 1", "LINHA 2"};
        QTest::newRow("blank-line-kept") << "A\r\n\r\nB" << 60.0 << QStringList{"A", "", "B"};
        QTest::newRow("runs-of-blanks-collapse") << "A    B" << 60.0 << QStringList{"A B"};
    }

    void wraps()
    {
        QFETCH(QString, text);
        QFETCH(double, widthMm);
        QFETCH(QStringList, expected);
        TextMeasurer m;
        QCOMPARE(m.wrap(arial(8), text, widthMm), expected);
    }

    void lineHeightFollowsTheFont()
    {
        TextMeasurer m;
        // Ascent plus descent of Liberation Sans, about 1.15 em.
        const double h = m.lineHeight(arial(7));
        QVERIFY2(h > 7 * 1.05 * 25.4 / 72 && h < 7 * 1.25 * 25.4 / 72, qPrintable(QString::number(h)));
    }
};

QTEST_MAIN(TestTextMeasurer)
#include "tst_textmeasurer.moc"
