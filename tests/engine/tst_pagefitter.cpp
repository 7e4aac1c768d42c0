/*
 * Checks the arithmetic that decides where a page ends: whether a strip is placed, moved or split,
 * where a cut may fall, and what each half holds afterwards. QtTest runs a slot once per row of
 * the table built by the slot of the same name plus "_data". The cut and split tests start from
 * the same 30 mm strip of ten lines, built afresh for each use, so no state passes between tests.
 */
#include "engine/PageFitter.h"

#include <QTest>

using namespace r20::engine;
using Decision = PageFitter::Decision;
// Lets the enum travel through addColumn() and QFETCH, which store values as QVariant. The macro
// has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(PageFitter::Decision)

namespace {

DisplayItem text(double y, double h, const char *t)
{
    DisplayItem it;
    it.kind = DisplayItem::Kind::Text;
    it.y = float(y);
    it.h = float(h);
    it.w = 10;
    it.text = QString::fromLatin1(t);
    return it;
}

DisplayItem rect(double y, double h)
{
    DisplayItem it;
    it.kind = DisplayItem::Kind::Rect;
    it.y = float(y);
    it.h = float(h);
    it.w = 10;
    return it;
}

// Ten text lines of 3 mm, one under the other: a 30 mm memo.
Slice memo30()
{
    Slice s;
    s.height = 30;
    s.splittable = true;
    // Line i covers 3i to 3i+3 mm and prints its own index, so a list of texts shows which lines
    // landed where. The temporary QByteArray lives until the statement ends, and text() has copied
    // its characters by then.
    for (int i = 0; i < 10; ++i)
        s.items.push_back(text(i * 3.0, 3.0, QByteArray::number(i).constData()));
    return s;
}

} // namespace

class TestPageFitter : public QObject
{
    Q_OBJECT

private slots:
    void decides_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("pageEmpty");
        QTest::addColumn<bool>("splittable");
        QTest::addColumn<Decision>("expected");

        QTest::newRow("fits") << 4.0 << 10.0 << false << false << Decision::Place;
        // Exactly filling the rest of the page is a fit, not a new page.
        QTest::newRow("fills-exactly") << 10.0 << 10.0 << false << false << Decision::Place;
        // An excess of 0.0000001 mm must not cause a page break, so the comparison needs some
        // slack for rounded sums.
        QTest::newRow("fills-within-rounding") << 10.0000001 << 10.0 << false << false << Decision::Place;
        QTest::newRow("too-tall-moves") << 10.5 << 10.0 << false << false << Decision::NewPage;
        // Same numbers as the row above; only the splittable flag turns the move into a split.
        QTest::newRow("grown-continues") << 10.5 << 10.0 << false << true << Decision::Split;
        // With nothing left on the page a split would put an empty part here, so even a splittable
        // strip moves on.
        QTest::newRow("grown-but-no-room") << 10.5 << 0.0 << false << true << Decision::NewPage;
        // On an empty page moving on would loop: split instead.
        QTest::newRow("taller-than-empty-page") << 400.0 << 200.0 << true << false << Decision::Split;
    }

    void decides()
    {
        QFETCH(double, height);
        QFETCH(double, remaining);
        QFETCH(bool, pageEmpty);
        QFETCH(bool, splittable);
        QFETCH(Decision, expected);
        QCOMPARE(PageFitter::decide(height, remaining, pageEmpty, splittable), expected);
    }

    void movesKeepTogetherBlocks_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<bool>("pageEmpty");
        QTest::addColumn<bool>("expected");

        QTest::newRow("fits-here") << 50.0 << 60.0 << false << false;
        // 100 exceeds the 60 left but fits the 200 mm page that the test passes, so moving keeps
        // the block whole.
        QTest::newRow("fits-empty-page") << 100.0 << 60.0 << false << true;
        // Would not fit anywhere: flows normally instead of wasting a page.
        QTest::newRow("larger-than-a-page") << 300.0 << 60.0 << false << false;
        // The page is already empty, so another one would offer no more room.
        QTest::newRow("already-on-empty-page") << 100.0 << 60.0 << true << false;
    }

    void movesKeepTogetherBlocks()
    {
        QFETCH(double, total);
        QFETCH(double, remaining);
        QFETCH(bool, pageEmpty);
        QFETCH(bool, expected);
        QCOMPARE(PageFitter::moveBlockToNewPage(total, remaining, 200.0, pageEmpty), expected);
    }

    void cutsBetweenLines_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("force");
        QTest::addColumn<double>("expectedCut"); // -1: no cut

        QTest::newRow("on-a-line-boundary") << 9.0 << false << 9.0;
        QTest::newRow("inside-a-line-moves-up") << 10.0 << false << 9.0;
        // The only boundary above 2 is 0, which would leave nothing on this page, so there is no
        // cut.
        QTest::newRow("inside-first-line") << 2.0 << false << -1.0;
        // Forced (empty page): cut where the page ends, whatever it crosses.
        QTest::newRow("forced-inside-first-line") << 2.0 << true << 2.0;
        // The cut never exceeds the strip's own height, here 30.
        QTest::newRow("beyond-the-strip") << 50.0 << false << 30.0;
    }

    void cutsBetweenLines()
    {
        QFETCH(double, available);
        QFETCH(bool, force);
        QFETCH(double, expectedCut);
        const auto cut = PageFitter::cutPosition(memo30(), available, force);
        if (expectedCut < 0) {
            QVERIFY(!cut);
        } else {
            // QVERIFY leaves the slot on failure, so an empty optional is never dereferenced
            // below.
            QVERIFY(cut);
            QCOMPARE(*cut, expectedCut);
        }
    }

    void splitKeepsEveryItemOnce()
    {
        Slice s = memo30();
        s.items.push_back(rect(0, 30)); // background crossing the cut
        // OP sits in both items and reprint: as an item it belongs above the cut, and as a reprint
        // it appears again below.
        const DisplayItem op = text(0, 3, "OP");
        s.items.push_back(op);
        s.reprint.push_back(op);

        const auto [first, second] = PageFitter::split(s, 9.0);
        QCOMPARE(first.height, 9.0);
        QCOMPARE(second.height, 21.0);
        QStringList above, below;
        for (const DisplayItem &it : first.items)
            if (it.kind == DisplayItem::Kind::Text)
                above << it.text;
        for (const DisplayItem &it : second.items)
            if (it.kind == DisplayItem::Kind::Text)
                below << it.text;
        QCOMPARE(above.join(','), QStringLiteral("0,1,2,OP"));
        // The reprinted OP leads the continuation; lines move up by the cut.
        QCOMPARE(below.join(','), QStringLiteral("OP,3,4,5,6,7,8,9"));
        QCOMPARE(second.items.at(1).y, 0.0f);
        // A long memo may need further cuts on later pages, so the rest must stay splittable.
        QVERIFY(second.splittable);

        // The background is split in two, covering both parts exactly.
        auto rectOf = [](const Slice &p) {
            for (const DisplayItem &it : p.items)
                if (it.kind == DisplayItem::Kind::Rect)
                    return it;
            return DisplayItem{};
        };
        QCOMPARE(rectOf(first).h, 9.0f);
        QCOMPARE(rectOf(second).y, 0.0f);
        QCOMPARE(rectOf(second).h, 21.0f);
    }

    // The only line ends at 3, above the cut at 5. The remaining 15 mm hold no items, so the
    // second part shrinks to height 0 instead of carrying blank space to the next page.
    void splitDropsTrailingSpace()
    {
        Slice s;
        s.height = 20;
        s.items.push_back(text(0, 3, "only"));
        const auto [first, second] = PageFitter::split(s, 5.0);
        QCOMPARE(first.items.size(), size_t(1));
        QCOMPARE(second.height, 0.0);
        QVERIFY(second.items.empty());
    }
};

// Creates a QCoreApplication only, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPageFitter)
#include "tst_pagefitter.moc"
