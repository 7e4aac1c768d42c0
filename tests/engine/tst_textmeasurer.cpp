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

    // Printed text of ordinary fields, as the one-character-at-a-time clip
    // gave it: the faster search must cut at exactly the same place.
    void clips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("expected");

        const QString desc = QStringLiteral("ACEM SEM OSSO CONGELADO EMBALADO A VACUO PARA MERCADO EXTERNO");
        const QString accented = QStringLiteral("PRODUÇÃO DE MÚSCULO DIANTEIRO - ÁREA DE DESOSSA");
        const QString greek = QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω");
        const QString marks = QStringLiteral("Produc\u0327a\u0303o de cortes");
        const int L = int(HAlign::Left), C = int(HAlign::Center), R = int(HAlign::Right);
        QTest::newRow("fits-whole") << QStringLiteral("PICANHA") << 30.0 << L << QStringLiteral("PICANHA");
        QTest::newRow("empty") << QString() << 10.0 << L << QString();
        QTest::newRow("nothing-fits") << QStringLiteral("PICANHA") << 0.5 << L << QString();
        QTest::newRow("left") << desc << 40.0 << L << QStringLiteral("ACEM SEM OSSO CONGELA");
        QTest::newRow("right") << desc << 40.0 << R << QStringLiteral(" PARA MERCADO EXTERNO");
        QTest::newRow("center") << desc << 40.0 << C << QStringLiteral("LADO EMBALADO A VACUO ");
        QTest::newRow("center-narrow") << desc << 7.0 << C << QStringLiteral("ADO");
        QTest::newRow("accented-left") << accented << 25.0 << L << QStringLiteral("PRODUÇÃO DE M");
        QTest::newRow("accented-right") << accented << 25.0 << R << QStringLiteral("REA DE DESOSSA");
        QTest::newRow("greek-left") << greek << 12.0 << L << QStringLiteral("αβγδεζηθ");
        QTest::newRow("greek-center") << greek << 12.0 << C << QStringLiteral("ικλμνξοπ");
        QTest::newRow("marks-left") << marks << 10.0 << L << QStringLiteral("Produc\u0327");
        QTest::newRow("marks-right") << marks << 10.0 << R << QStringLiteral(" cortes");
    }

    void clips()
    {
        QFETCH(QString, text);
        QFETCH(double, widthMm);
        QFETCH(int, align);
        QFETCH(QString, expected);
        TextMeasurer m;
        QCOMPARE(m.clip(arial(8), text, widthMm, HAlign(align)), expected);
    }

    // Huge values (a pasted document, a run of emoji) clip as fast as short
    // ones and still to the longest text that fits, never splitting an
    // emoji's surrogate pair.
    void clipsHugeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");

        QString latin;
        for (int i = 0; i < 100000; ++i)
            latin.append(QChar(u'A' + i % 26));
        QString emoji;
        for (int i = 0; i < 4000; ++i)
            emoji.append(QString::fromUcs4(i % 2 ? U"\U0001F404" : U"\U0001F969"));
        QString mixed;
        for (int i = 0; i < 8000; ++i)
            mixed.append(i % 3 ? QStringLiteral("ç") : QString::fromUcs4(U"\U0001F404"));
        for (int a : {int(HAlign::Left), int(HAlign::Center), int(HAlign::Right)}) {
            const QByteArray suffix = "-" + QByteArray::number(a);
            QTest::newRow(("latin-100000" + suffix).constData()) << latin << a;
            QTest::newRow(("emoji-4000" + suffix).constData()) << emoji << a;
            QTest::newRow(("mixed-8000" + suffix).constData()) << mixed << a;
        }
    }

    void clipsHugeText()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        TextMeasurer m;
        const QFont font = arial(8);
        const double box = 50.0;
        const QString out = m.clip(font, text, box, HAlign(align));
        QVERIFY(!out.isEmpty());
        QVERIFY(m.width(font, out) <= box + 1e-6);
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out.at(i).isHighSurrogate())
                QVERIFY2(i + 1 < out.size() && out.at(i + 1).isLowSurrogate(), "split pair at the end");
            if (out.at(i).isLowSurrogate())
                QVERIFY2(i > 0 && out.at(i - 1).isHighSurrogate(), "split pair at the start");
        }
        // Where the kept text sits (code points dropped at the start: none
        // left-aligned, all right-aligned, the lesser half centred, the end
        // losing its code point first), and that one more code point on the
        // dropped side would no longer fit.
        const qsizetype total = text.toUcs4().size();
        const qsizetype kept = out.toUcs4().size();
        const qsizetype startCut = HAlign(align) == HAlign::Left    ? 0
                                   : HAlign(align) == HAlign::Right ? total - kept
                                                                    : (total - kept) / 2;
        qsizetype offset = 0;
        for (qsizetype cp = 0; cp < startCut; ++cp)
            offset += text.at(offset).isHighSurrogate() ? 2 : 1;
        QCOMPARE(text.mid(offset, out.size()), out);
        const qsizetype endCut = total - kept - startCut;
        const auto after = [&] { return text.at(offset + out.size()).isHighSurrogate() ? 2 : 1; };
        const auto before = [&] { return text.at(offset - 1).isLowSurrogate() ? 2 : 1; };
        const QString wider = (HAlign(align) == HAlign::Right
                               || (HAlign(align) == HAlign::Center && endCut == startCut))
                                  ? text.mid(offset - before(), out.size() + before())
                                  : text.mid(offset, out.size() + after());
        QVERIFY(m.width(font, wider) > box);
    }

    // A report clips the same long value on many rows, and one measurer
    // remembers recent clips: each box, alignment and font keeps its own
    // result, the same as a fresh measurer gives.
    void clipsOfOneLongTextStayApart()
    {
        QString text;
        for (int i = 0; i < 1000; ++i)
            text.append(i % 5 ? QChar(u'a' + i % 26) : QChar(u' '));
        const QString other = QString(text).replace(0, 1, QStringLiteral("Z"));
        TextMeasurer shared;
        for (int round = 0; round < 2; ++round) {
            for (const QString &t : {text, other}) {
                for (const QFont &font : {arial(8), arial(8, Bold), arial(10)}) {
                    for (double box : {50.0, 30.0, 50.5}) {
                        for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
                            TextMeasurer fresh;
                            QCOMPARE(shared.clip(font, t, box, a), fresh.clip(font, t, box, a));
                        }
                    }
                }
            }
        }
    }

    // Wrapping walks the text once: a huge paragraph wraps into lines that
    // each fit, and a huge single word stays whole on its own line.
    void wrapsHugeText()
    {
        TextMeasurer m;
        const QFont font = arial(8);
        QString words;
        for (int i = 0; i < 20000; ++i)
            words.append(QStringLiteral("CORTE "));
        const QStringList lines = m.wrap(font, words, 60.0);
        QVERIFY(lines.size() > 100);
        for (const QString &line : lines)
            QVERIFY(m.width(font, line) <= 60.0 + 1e-6);
        QCOMPARE(lines.join(QLatin1Char(' ')), words.trimmed());

        const QString word(100000, QLatin1Char('W'));
        QCOMPARE(m.wrap(font, QStringLiteral("A ") + word + QStringLiteral(" B"), 60.0),
                 (QStringList{QStringLiteral("A"), word, QStringLiteral("B")}));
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
