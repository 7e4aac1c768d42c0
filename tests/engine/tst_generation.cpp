/*
 * Builds small reports over in-memory rows, generates them and examines the resulting document:
 * its texts, their order, their boxes in millimetres and the page count. Most tests start from
 * simpleReport, add groups, sub-reports or handlers, call generate and compare the outcome through
 * helpers that flatten the pages to text. The larger OrdersReport is generated both at once and in
 * steps through a Generator, and the two documents and event logs must agree. Reports hold the
 * address of their row sources, and handlers read the source's current row or refill it during the
 * run, so sources live beside the report for the whole test. Expected numbers and dates are
 * Brazilian and depend on the default locale set first.
 */
#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/Generator.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace r20::engine;

namespace {

// Boxes in a document are measured from the paper's edge while objects are placed within their
// band, so expected positions add these margins.
constexpr double kTop = 12.7; // default margins
constexpr double kLeft = 12.7;

// Display lists hold single-precision millimetres.
#define QCOMPARE_MM(actual, expected)                        \
    QVERIFY2(qAbs(double(actual) - double(expected)) < 1e-4, \
             qPrintable(QStringLiteral("%1 mm, expected %2 mm").arg(double(actual)).arg(double(expected))))

// Gives nested braces a definite type before they reach a row source: rowsOf({{7}}) is one row
// holding one value, and rowsOf({{1}, {2}}) is two rows.
std::vector<QVariantList> rowsOf(std::initializer_list<QVariantList> rows)
{
    return rows;
}

// Every text of the document, page by page ("|" between texts, "#" between pages).
QString documentText(const Document &doc)
{
    QStringList pages;
    for (const Page &p : doc.pages)
        pages << p.flatText();
    // A page without texts still adds an empty entry, so an unwanted blank page shows up as an
    // extra "#" in the compared string.
    return pages.join(QLatin1Char('#'));
}

int countText(const Document &doc, const QString &text)
{
    // Adds up the hits of all pages, so a text printed again after a page break counts twice.
    int n = 0;
    for (const Page &p : doc.pages)
        n += int(p.findAllTexts(text).size());
    return n;
}

// Page on which `text` first appears (1-based), 0 if nowhere.
int pageOf(const Document &doc, const QString &text)
{
    // The result is the page's own number, whereas Document::page takes an index from 0. Callers
    // that go on to fetch the page subtract 1.
    for (const Page &p : doc.pages)
        if (p.findText(text))
            return p.number();
    return 0;
}

// A report over `source` with a 10 mm page header and footer and a 5 mm
// detail band printing field F (when `detailField` is set).
std::unique_ptr<Report> simpleReport(VectorRowSource &source, const QString &detailField = {})
{
    // The report gets the source's address, so the caller must keep the source alive for as long
    // as it generates.
    auto r = std::make_unique<Report>();
    r->addPipeline(QStringLiteral("Main"), &source, source.fields());
    // This height is the 10 in the expected tops below: the first body band of a page starts at
    // kTop + 10.
    r->pageHeader.height = 10;
    r->pageFooter.height = 10;
    r->body.detail.height = 5;
    // Without a field the detail band still takes its 5 mm for each row but prints no text, which
    // leaves the compared texts to the bands under test.
    if (!detailField.isEmpty())
        r->body.detail.addDataText(QStringLiteral("dtDetail"), detailField).at(0, 0, 40, 4).withFont(arial(8));
    return r;
}

// Height left for body bands on a page, from the report's present settings, so it has to be taken
// after the header and footer heights are final. For simpleReport it is about 251 mm: in
// keepTogetherInsideSubReport, bands of 184.9 mm leave 66 mm. That makes room for 50 detail rows
// of 5 mm.
double printableBody(const Report &r)
{
    return r.page.printableHeight() - r.pageHeader.height - r.pageFooter.height;
}

// Every item of every page with its kind, box, resource and text: two
// documents that dump alike print alike.
QString documentDump(const Document &doc)
{
    QStringList out;
    for (const Page &p : doc.pages) {
        out << QStringLiteral("page %1").arg(p.number());
        // The text is filled in last, so a "%1" inside it is not mistaken for a place marker by a
        // later arg call. Numbers come out with six significant digits, which hides smaller
        // differences in position.
        for (const DisplayItem &it : p.items())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                       .arg(int(it.kind))
                       .arg(it.x)
                       .arg(it.y)
                       .arg(it.w)
                       .arg(it.h)
                       .arg(it.resource)
                       .arg(it.align)
                       .arg(it.text);
    }
    return out.join(QLatin1Char('\n'));
}

// Orders (main rows grouped by OP, a new page per order and a header
// reprinted on continuation) whose group header holds a sub-report of
// entries re-filled by the header's event, kept together per piece type;
// page numbers in the footer and a grand total. `log` records the events.
// Rows handed over a part at a time as the engine asks for them, as the
// report's main data set reads its ranges of orders; with no part size,
// every row at once.
class RowsInParts : public VectorRowSource
{
public:
    using VectorRowSource::VectorRowSource;
    // Rows not handed over yet, in report order. hasRow moves them from the front of this list to
    // the end of the source.
    std::vector<QVariantList> pending;
    // Must be at least 1 while pending holds rows. With 0, hasRow would move nothing and its loop
    // would not end.
    int partSize = 0;

    // Asking for a row is what loads it. With parts of 7, a question about row 0 brings in rows 0
    // to 6, and the next part comes when row 7 is asked for. The answer is false only when the row
    // is still out of reach with nothing left to hand over.
    bool hasRow(int row) override
    {
        while (row >= rowCount() && !pending.empty()) {
            // The last part may be shorter: with 270 rows in parts of 40, the seventh part has 30.
            const size_t n = std::min(pending.size(), size_t(partSize));
            for (size_t i = 0; i < n; ++i)
                appendRow(pending[i]);
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(n));
        }
        return row < rowCount();
    }
};

// Six orders with 45, 65, 25, 45, 65 and 25 rows, 270 in all, and 12 sub-report entries per order
// number. The constructor's handlers capture this, so the object must stay where it was built and
// must not be copied or moved.
struct OrdersReport
{
    // Both sources are declared before the report, so they are destroyed after it and the
    // addresses it holds stay valid throughout its life.
    RowsInParts mainSrc{{"OP", "N", "PESO"}};
    VectorRowSource subSrc{{"DESCRICAO", "RASTREABILIDADE"}};
    std::unique_ptr<Report> report;
    QStringList log;

    explicit OrdersReport(int partSize = 0)
    {
        std::vector<QVariantList> rows;
        // Rows of one order are consecutive, as grouping on OP needs: a group ends when the value
        // changes from one row to the next. N tells the order and the row apart, for instance 2003
        // for the fourth row of order 2.
        for (int op = 1; op <= 6; ++op)
            for (int i = 0; i < 25 + 20 * (op % 3); ++i)
                rows.push_back({op, op * 1000 + i, 1.5 * i});
        // Both branches deliver the same rows in the same order. Only the moment they arrive
        // differs, so documents and logs of the two kinds can be compared directly.
        if (partSize > 0) {
            mainSrc.partSize = partSize;
            mainSrc.pending = rows;
        } else {
            mainSrc.setRows(rows);
        }
        report = simpleReport(mainSrc, QStringLiteral("N"));
        Report &r = *report;
        r.addPipeline(QStringLiteral("Entries"), &subSrc, subSrc.fields());
        r.pageHeader.addDataText(QStringLiteral("hdrOp"), QStringLiteral("OP")).at(150, 0, 20, 5);
        r.pageFooter.addSystemValue(QStringLiteral("pagina"), SystemValueKind::PageNumber).at(170, 2, 10, 4);
        Group &g = r.body.addGroup(QStringLiteral("g"), QStringLiteral("OP"));
        // Order 1 alone needs more than a page: 12 entries of 4.5 mm and 45 rows of 5 mm make 279
        // mm against a body of about 251 mm. The reprinted header is therefore exercised from the
        // first order on.
        g.newPage = true;
        g.reprintHeader = true;
        g.header.name = QStringLiteral("hdr");
        g.header.height = 6;
        // addSubReport sets this to the body it creates inside the header band. The pointer is
        // good for filling in that body and is not to be deleted here.
        ReportBody *sub = nullptr;
        g.header.addSubReport(QStringLiteral("sub"), QStringLiteral("Entries"), &sub).at(0, 0, 185, 4);
        g.header.addLabel(QStringLiteral("h"), QStringLiteral("Produto")).at(0, 4.5, 30, 1.4);
        sub->detail.height = 4.5;
        sub->detail.addDataText(QStringLiteral("r"), QStringLiteral("RASTREABILIDADE")).at(49, 0, 24, 3.4);
        Group &pieces = sub->addGroup(QStringLiteral("pieces"), QStringLiteral("DESCRICAO"));
        pieces.keepTogether = true;
        pieces.footer.height = 4.763;
        pieces.footer.addLabel(QStringLiteral("f"), QStringLiteral("FIM GRUPO")).at(0, 0, 20, 4);
        r.body.summary.height = 6;
        // No reset group is given, so the total runs over the rows of all orders.
        r.body.summary.addSum(QStringLiteral("total"), QStringLiteral("PESO")).at(100, 1, 30, 4).formatted("#,0.0");
        r.beforePrint = [this](Report &) { log << QStringLiteral("report"); };
        // Runs with the main source on the first row of the new order and before the sub-report is
        // read, so the entries set here are the ones the header prints. Filling them any later
        // would show the previous order's entries.
        g.header.beforeGenerate = [this](Band &) {
            const int op = mainSrc.currentValue(QStringLiteral("OP")).toInt();
            // The row index goes into the log too: order 2 is logged at row 45, since order 1
            // holds rows 0 to 44. A run that stood on another row when the event fired would give
            // a different log.
            log << QStringLiteral("op %1 row %2").arg(op).arg(mainSrc.currentRow());
            std::vector<QVariantList> entries;
            // The first two thirds are DIANTEIRO and the rest TRASEIRO, so each order has two runs
            // of equal DESCRICAO and the inner group breaks once. Order 1 gets 8 and 4 entries,
            // order 6 gets 48 and 24.
            for (int i = 0; i < 12 * op; ++i)
                entries.push_back({i < 8 * op ? "DIANTEIRO" : "TRASEIRO", QStringLiteral("%1.%2").arg(op).arg(i)});
            subSrc.setRows(entries);
        };
    }
};

} // namespace

class TestGeneration : public QObject
{
    Q_OBJECT

private slots:
    // Totals and dates in the expected texts, such as 19.900 and 07/03/2024, are written in this
    // locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Given rows in two nested groups, when a row breaks the outer group,
    // then the inner footer prints before the outer one, the headers print
    // outer-in, and footers show the values of the group they close.
    void groupsBreakOuterToInner()
    {
        // The last row changes A but keeps B at "y". The inner group must close and open again
        // there because the outer one breaks, not because its own field changed.
        VectorRowSource src({"A", "B", "N"}, rowsOf({{1, "x", 10}, {1, "x", 11}, {1, "y", 12}, {2, "y", 13}}));
        auto r = simpleReport(src, QStringLiteral("N"));
        // Groups nest in the order they are added, so gA is the outer group and gB the inner one.
        Group &ga = r->body.addGroup(QStringLiteral("gA"), QStringLiteral("A"));
        Group &gb = r->body.addGroup(QStringLiteral("gB"), QStringLiteral("B"));
        for (auto [g, field] : {std::pair{&ga, "A"}, std::pair{&gb, "B"}}) {
            g->header.height = 5;
            g->header.addLabel(QStringLiteral("h") + field, QStringLiteral("H") + field).at(0, 0, 10, 4);
            g->header.addDataText(QStringLiteral("hv") + field, QString::fromLatin1(field)).at(20, 0, 10, 4);
            g->footer.height = 5;
            g->footer.addLabel(QStringLiteral("f") + field, QStringLiteral("F") + field).at(0, 0, 10, 4);
            g->footer.addDataText(QStringLiteral("fv") + field, QString::fromLatin1(field)).at(20, 0, 10, 4);
        }
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(documentText(*doc),
                 QStringLiteral("HA|1|HB|x|10|11|FB|x|HB|y|12|FB|y|FA|1|HA|2|HB|y|13|FB|y|FA|2"));
    }

    void sumsRestartPerScope_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("expected");

        // gB starts anew when A changes although B stays "y": the sums are 1 + 2 = 3, then 4, then
        // 100, rather than 3 and 104.
        QTest::newRow("per-inner-group") << "sumB" << QStringList{"3", "4", "100"};
        QTest::newRow("per-outer-group") << "sumA" << QStringList{"7", "100"};
        QTest::newRow("whole-run") << "sumAll" << QStringList{"107"};
        // The weight picture rounds each shown total, never the addends.
        QTest::newRow("weight-format") << "sumW" << QStringList{"1.000,001"};
    }

    void sumsRestartPerScope()
    {
        QFETCH(QString, object);
        QFETCH(QStringList, expected);
        // The weights add up to 3 × 0.0004 + 1000 = 1000.0012, shown as 1.000,001. Rounding each
        // addend to three decimals first would lose the small ones and show 1.000,000.
        VectorRowSource src({"A", "B", "N", "W"},
                            rowsOf({{1, "x", 1, 0.0004}, {1, "x", 2, 0.0004}, {1, "y", 4, 0.0004}, {2, "y", 100, 1000.0}}));
        auto r = simpleReport(src);
        Group &ga = r->body.addGroup(QStringLiteral("gA"), QStringLiteral("A"));
        Group &gb = r->body.addGroup(QStringLiteral("gB"), QStringLiteral("B"));
        gb.footer.height = 5;
        // The third argument names the group whose start sets the sum back to zero. The sums in
        // the summary leave it out and run over all rows.
        gb.footer.addSum(QStringLiteral("sumB"), QStringLiteral("N"), QStringLiteral("gB")).at(0, 0, 30, 4).formatted("#,0;-#,0");
        ga.footer.height = 5;
        ga.footer.addSum(QStringLiteral("sumA"), QStringLiteral("N"), QStringLiteral("gA")).at(40, 0, 30, 4).formatted("#,0;-#,0");
        r->body.summary.height = 5;
        r->body.summary.addSum(QStringLiteral("sumAll"), QStringLiteral("N")).at(80, 0, 30, 4).formatted("#,0;-#,0");
        r->body.summary.addSum(QStringLiteral("sumW"), QStringLiteral("W")).at(120, 0, 30, 4).formatted("#,0.000;-#,0.000");

        const auto doc = r->generate();
        const ReportObject *o = r->findObject(object);
        QVERIFY(o);
        QStringList shown;
        // Each sum has a column of its own, with right edges at 30, 70, 110 and 150 mm from the
        // margin, so the edge tells which object a text came from. The object's box is relative to
        // its band, hence the added kLeft.
        for (const TextRun &t : doc->page(0).texts())
            if (qAbs(t.box.right() - (kLeft + o->box.right())) < 0.01)
                shown << t.text;
        QCOMPARE(shown, expected);
    }

    void sumOverNonNumericValueIsAClearError()
    {
        VectorRowSource src({"N"}, rowsOf({{1}, {QStringLiteral("abc")}}));
        auto r = simpleReport(src);
        r->body.summary.height = 5;
        r->body.summary.addSum(QStringLiteral("sumN"), QStringLiteral("N")).at(0, 0, 30, 4);
        // The message has to name both the sum object and the offending value, so that a user can
        // find the faulty field. QFAIL is reached only if generate returns normally.
        try {
            r->generate();
            QFAIL("expected an error");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("sumN")) && e.message().contains(QStringLiteral("abc")),
                     qPrintable(e.message()));
        }
    }

    void footerForOneRowCanBeSuppressed_data()
    {
        QTest::addColumn<bool>("footerForOneRow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("printed") << true << "1|F|2|3|F";
        QTest::newRow("suppressed") << false << "1|2|3|F";
    }

    void footerForOneRowCanBeSuppressed()
    {
        QFETCH(bool, footerForOneRow);
        QFETCH(QString, expected);
        // Group "a" has one row and "b" has two, so suppression may remove the footer after 1 but
        // must leave the one after 3.
        VectorRowSource src({"G", "N"}, rowsOf({{"a", 1}, {"b", 2}, {"b", 3}}));
        auto r = simpleReport(src, QStringLiteral("N"));
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("G"));
        g.footerForOneRow = footerForOneRow;
        g.footer.height = 5;
        g.footer.addLabel(QStringLiteral("lf"), QStringLiteral("F")).at(0, 0, 10, 4);
        QCOMPARE(documentText(*r->generate()), expected);
    }

    // Each group starts a page; the first starts on the first page (no
    // blank page), and the page header shows the group's own first row.
    void newPagePerGroupShowsItsRowInTheHeader()
    {
        VectorRowSource src({"OP", "N"}, rowsOf({{101, 1}, {101, 2}, {202, 3}, {303, 4}}));
        auto r = simpleReport(src, QStringLiteral("N"));
        r->pageHeader.addDataText(QStringLiteral("hdrOp"), QStringLiteral("OP")).at(0, 0, 30, 5);
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("OP"));
        g.newPage = true;
        const auto doc = r->generate();
        QCOMPARE(documentText(*doc), QStringLiteral("101|1|2#202|3#303|4"));
    }

    // A page that continues a group (no new group on it) shows in its header
    // the first row printed on that page.
    void pageHeaderShowsFirstRowOfContinuationPage()
    {
        std::vector<QVariantList> rows;
        for (int i = 0; i < 120; ++i)
            rows.push_back({i});
        // One column and no groups: page breaks here come from lack of room alone.
        VectorRowSource src({"N"}, rows);
        auto r = simpleReport(src, QStringLiteral("N"));
        r->pageHeader.addDataText(QStringLiteral("hdr"), QStringLiteral("N")).at(100, 0, 30, 5);
        const auto doc = r->generate();
        // The small addend keeps a quotient that lands a hair under a whole number from being cut
        // to one row too few.
        const int perPage = int(printableBody(*r) / 5.0 + 1e-9);
        // Division rounded up: with 50 rows to a page, (120 + 49) / 50 gives 3 pages.
        QCOMPARE(doc->pageCount(), (120 + perPage - 1) / perPage);
        const Page &second = doc->page(1);
        // Page header texts come first in a page's list, ahead of the rows.
        const auto header = second.texts().front();
        // Values count from 0, so a first page with rows 0 to perPage - 1 makes the second one
        // start at the value perPage.
        QCOMPARE(header.text, QString::number(perPage));
        QCOMPARE_MM(header.box.top(), kTop);
    }

    // Keep-together groups move whole to a new page when they fit one; a
    // group larger than a page flows from where it is.
    void keepTogetherMovesAGroup_data()
    {
        QTest::addColumn<int>("rowsInSecondGroup");
        QTest::addColumn<int>("expectedPageOfItsFirstRow");
        // Ten rows need 50 mm where three rows of room are left, so the group moves to page 2.
        // Eighty rows need 400 mm, more than an empty page has, so moving them would gain nothing
        // and they start on page 1.
        QTest::newRow("fits-empty-page") << 10 << 2;
        QTest::newRow("larger-than-a-page") << 80 << 1;
    }

    void keepTogetherMovesAGroup()
    {
        QFETCH(int, rowsInSecondGroup);
        QFETCH(int, expectedPageOfItsFirstRow);
        auto probe = std::make_unique<Report>();
        std::vector<QVariantList> rows;
        // First group almost fills page 1 (leaves 3 rows of room).
        VectorRowSource src({"G", "N"});
        auto r = simpleReport(src, QStringLiteral("N"));
        // With 50 rows to a page the first group takes 47, which leaves room for 3 rows of the
        // second.
        const int firstRows = int(printableBody(*r) / 5.0) - 3;
        for (int i = 0; i < firstRows; ++i)
            rows.push_back({"a", QStringLiteral("a%1").arg(i)});
        for (int i = 0; i < rowsInSecondGroup; ++i)
            rows.push_back({"b", QStringLiteral("b%1").arg(i)});
        // The source starts out empty because the number of rows depends on the report's page
        // measures. It has to be filled before generate.
        src.setRows(rows);
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("G"));
        g.keepTogether = true;
        const auto doc = r->generate();
        QCOMPARE(pageOf(*doc, QStringLiteral("a0")), 1);
        QCOMPARE(pageOf(*doc, QStringLiteral("b0")), expectedPageOfItsFirstRow);
        // The last row must appear exactly once, whether the group moved or was split over pages.
        QCOMPARE(countText(*doc, QStringLiteral("b%1").arg(rowsInSecondGroup - 1)), 1);
    }

    // In a sub-report, a keep-together group that does not fit the rest of
    // the page starts on the next one with its footer.
    void keepTogetherInsideSubReport()
    {
        // A single main row, so the sub-report in the detail band is printed once.
        VectorRowSource mainSrc({"OP"}, rowsOf({{7}}));
        std::vector<QVariantList> entries;
        for (int i = 0; i < 40; ++i)
            entries.push_back({"DIANTEIRO", QStringLiteral("d%1").arg(i)});
        for (int i = 0; i < 20; ++i)
            entries.push_back({"TRASEIRO", QStringLiteral("t%1").arg(i)});
        VectorRowSource subSrc({"DESCRICAO", "RASTREABILIDADE"}, entries);
        auto r = simpleReport(mainSrc);
        r->addPipeline(QStringLiteral("Entries"), &subSrc, subSrc.fields());
        r->body.detail.height = 4;
        ReportBody *sub = nullptr;
        r->body.detail.addSubReport(QStringLiteral("sub"), QStringLiteral("Entries"), &sub).at(0, 0, 185, 4);
        // 40 rows of 4.5 mm and a footer leave 66 mm; the 20-row group needs 95.
        sub->detail.height = 4.498;
        sub->detail.addDataText(QStringLiteral("r"), QStringLiteral("RASTREABILIDADE")).at(49, 0, 24, 3.4);
        Group &g = sub->addGroup(QStringLiteral("ppGroup2"), QStringLiteral("DESCRICAO"));
        g.keepTogether = true;
        g.header.height = 0.265;
        // Header and footer count towards the height kept together: 0.265 + 20 × 4.498 + 4.763 is
        // just under 95 mm.
        g.footer.height = 4.763;
        g.footer.addLabel(QStringLiteral("f"), QStringLiteral("FIM GRUPO")).at(0, 0, 20, 4);
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), 2);
        QCOMPARE(pageOf(*doc, QStringLiteral("d39")), 1);
        QCOMPARE(pageOf(*doc, QStringLiteral("t0")), 2);
        // Of the two footers, the one on page 2 belongs to the moved group. The first group's
        // footer stays behind on page 1 with d39.
        QCOMPARE(doc->page(1).findAllTexts(QStringLiteral("FIM GRUPO")).size(), size_t(1));
        // The group's own header moves along with it, so its first row starts 0.265 mm below the
        // top of the body.
        QCOMPARE_MM(doc->page(1).findText(QStringLiteral("t0"))->box.top(), kTop + 10 + 0.265);
    }

    // A group marked to reprint its header repeats it at the top of each
    // continuation page; other groups' headers print where they occur only.
    void groupHeaderReprintsOnContinuation_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<bool>("expectOnContinuation");
        QTest::newRow("reprinted") << true << true;
        QTest::newRow("not-reprinted") << false << false;
    }

    void groupHeaderReprintsOnContinuation()
    {
        QFETCH(bool, reprint);
        QFETCH(bool, expectOnContinuation);
        std::vector<QVariantList> rows;
        // G is the same in all rows, so there is one group. Its 600 mm of rows need three pages of
        // about 251 mm.
        for (int i = 0; i < 120; ++i)
            rows.push_back({1, i});
        VectorRowSource src({"G", "N"}, rows);
        auto r = simpleReport(src, QStringLiteral("N"));
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("G"));
        g.reprintHeader = reprint;
        g.header.height = 6;
        g.header.addLabel(QStringLiteral("h"), QStringLiteral("CABEÇALHO")).at(0, 1, 30, 4);
        const auto doc = r->generate();
        QVERIFY(doc->pageCount() >= 3);
        QCOMPARE(doc->page(0).findAllTexts(QStringLiteral("CABEÇALHO")).size(), size_t(1));
        for (int p = 1; p < doc->pageCount(); ++p) {
            const auto h = doc->page(p).findText(QStringLiteral("CABEÇALHO"));
            QCOMPARE(bool(h), expectOnContinuation);
            // Checked only where the header is expected and found. The last 1 is the label's own
            // offset inside the header band.
            if (h)
                QCOMPARE_MM(h->box.top(), kTop + 10 + 1);
        }
        // Whatever is not the header's label must be a row number, so the count shows whether the
        // breaks lost or repeated a row.
        QStringList numbers;
        for (const Page &p : doc->pages)
            for (const TextRun &t : p.texts())
                if (t.text != QStringLiteral("CABEÇALHO"))
                    numbers << t.text;
        QCOMPARE(numbers.size(), 120); // rows are neither lost nor doubled
    }

    // An inline sub-report of 200 rows continues row by row over pages:
    // its title prints once, every row once and in order, the summary once
    // after the last row, and the rest of the holding band follows it.
    void subReportContinuesOverPages()
    {
        VectorRowSource mainSrc({"OP"}, rowsOf({{7}}));
        std::vector<QVariantList> entries;
        // The number is padded to three digits, as in E007, which makes each entry exactly four
        // characters long. The filter further down relies on that to tell entries from the title
        // "Entradas", which also begins with E.
        for (int i = 0; i < 200; ++i)
            entries.push_back({QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), i});
        VectorRowSource subSrc({"DESCRICAO", "TOTAL"}, entries);

        auto r = simpleReport(mainSrc, QStringLiteral("OP"));
        // The last argument names Main as the master of this pipeline.
        r->addPipeline(QStringLiteral("Entries"), &subSrc, subSrc.fields(), QStringLiteral("Main"));
        // Pages that start inside the sub-report still show the main row.
        r->pageHeader.addDataText(QStringLiteral("hdrOp"), QStringLiteral("OP")).at(150, 0, 20, 5);
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("OP"));
        g.header.height = 16;
        // The sub-report's region stretches with its content, and the heading's region is placed
        // relative to it. The heading is thus pushed down by however much the sub-report grows.
        g.header.addRegion(QStringLiteral("rgnSub"), QRectF(0, 0.5, 185, 5.5)).stretch = true;
        g.header.addRegion(QStringLiteral("rgnHead"), QRectF(0, 6.3, 185, 8.7)).shiftRelativeTo = QStringLiteral("rgnSub");
        ReportBody *sub = nullptr;
        // In the design the sub-report ends at 1.3 + 4 = 5.3 mm and the heading starts at 10.8 mm,
        // a gap of 5.5 mm that has to survive the growth.
        g.header.addSubReport(QStringLiteral("sub"), QStringLiteral("Entries"), &sub).at(0, 1.3, 185, 4).inRegion(QStringLiteral("rgnSub"));
        g.header.addLabel(QStringLiteral("heading"), QStringLiteral("Produto")).at(2, 10.8, 20, 4).inRegion(QStringLiteral("rgnHead"));
        sub->title.height = 8;
        sub->title.addLabel(QStringLiteral("subTitle"), QStringLiteral("Entradas")).at(0, 4, 30, 3.4);
        sub->detail.height = 4.233;
        sub->detail.addDataText(QStringLiteral("subDesc"), QStringLiteral("DESCRICAO")).at(0, 0.265, 30, 3.4);
        sub->summary.height = 5.8;
        sub->summary.addSum(QStringLiteral("subTotal"), QStringLiteral("TOTAL")).at(140, 2.4, 20, 4.5).formatted("#,0;-#,0");

        const auto doc = r->generate();
        // The 200 rows of 4.233 mm alone take about 847 mm, more than three bodies of about 251
        // mm.
        QVERIFY(doc->pageCount() >= 4);
        QCOMPARE(countText(*doc, QStringLiteral("Entradas")), 1);
        QCOMPARE(countText(*doc, QStringLiteral("19.900")), 1); // 0 + 1 + ... + 199
        QStringList order;
        for (const Page &p : doc->pages)
            for (const TextRun &t : p.texts())
                if (t.text.startsWith(QLatin1Char('E')) && t.text.size() == 4)
                    order << t.text;
        QCOMPARE(order.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order.at(i), entries[size_t(i)].at(0).toString());
        // The page header's order number is the first text on each page, also on those that begin
        // in the middle of the sub-report.
        for (const Page &p : doc->pages)
            QVERIFY2(p.texts().front().text == QLatin1String("7"), qPrintable(p.flatText().left(80)));
        // Rows on a continuation page start right under the page header.
        const auto firstOnPage2 = doc->page(1).texts().at(1);
        // The 0.265 is the text's own offset in its band. Index 0 is the page header's text, so
        // index 1 is the first row.
        QCOMPARE_MM(firstOnPage2.box.top(), kTop + 10 + 0.265);
        // The heading follows the summary, keeping its place in the band.
        const int headingPage = pageOf(*doc, QStringLiteral("Produto"));
        const int totalPage = pageOf(*doc, QStringLiteral("19.900"));
        QVERIFY(headingPage >= totalPage);
        // The distance can be measured only when both ended up on the same page. If the heading
        // went over to the next one, its page number is all that is checked.
        if (headingPage == totalPage) {
            // Taking off the total's offset of 2.4 mm gives the top of the summary band, and
            // adding its height of 5.8 mm gives its bottom. The comparison is in whole thousandths
            // of a millimetre, which absorbs the rounding of single-precision positions.
            const double summaryTop = doc->page(totalPage - 1).findText(QStringLiteral("19.900"))->box.top() - 2.4;
            const double headingTop = doc->page(headingPage - 1).findText(QStringLiteral("Produto"))->box.top();
            // below the sub-report's design bottom (5.3) the heading sat 5.5 mm lower
            QCOMPARE(qRound((headingTop - (summaryTop + 5.8)) * 1000), 5500);
        }
    }

    // An empty sub-report prints nothing (no title, no summary) and what
    // sits below it moves up.
    void emptySubReportPrintsNothing()
    {
        VectorRowSource mainSrc({"OP"}, rowsOf({{7}}));
        // Only the fields are given, so the source has no rows at all.
        VectorRowSource subSrc({"DESCRICAO"});
        auto r = simpleReport(mainSrc);
        r->addPipeline(QStringLiteral("Entries"), &subSrc, subSrc.fields());
        r->body.detail.height = 12;
        ReportBody *sub = nullptr;
        r->body.detail.addSubReport(QStringLiteral("sub"), QStringLiteral("Entries"), &sub).at(0, 1, 185, 4);
        r->body.detail.addLabel(QStringLiteral("below"), QStringLiteral("Depois")).at(0, 7, 20, 4);
        sub->title.height = 8;
        sub->title.addLabel(QStringLiteral("t"), QStringLiteral("Entradas")).at(0, 0, 30, 4);
        sub->summary.height = 5;
        sub->summary.addLabel(QStringLiteral("s"), QStringLiteral("Total")).at(0, 0, 30, 4);
        const auto doc = r->generate();
        QCOMPARE(documentText(*doc), QStringLiteral("Depois"));
        // By design the sub-report covers 1 to 5 mm and the label starts at 7 mm, 2 mm below it.
        // With the sub-report shrunk to nothing the gap remains, so the label lands at 1 + 2 = 3
        // mm.
        QCOMPARE_MM(doc->page(0).findText(QStringLiteral("Depois"))->box.top(), kTop + 10 + 1 + (7 - 5));
    }

    // A memo longer than its column wraps at blanks, grows its band, and a
    // region placed relative to the memo's region moves down by the growth.
    void memoGrowsBandAndShiftsRegion()
    {
        const QString longText = QStringLiteral("CARNE BOVINA DESOSSADA CONGELADA EMBALADA A VACUO PARA EXPORTACAO");
        VectorRowSource src({"DESC", "N"}, rowsOf({{longText, 1}, {"CURTO", 2}}));
        auto r = simpleReport(src);
        Band &d = r->body.detail;
        d.height = 10;
        // Both the memo and the number cell lie in the stretching region. The memo grows it, while
        // the number stays at the top.
        d.addRegion(QStringLiteral("rA"), QRectF(0, 0, 185, 4)).stretch = true;
        d.addRegion(QStringLiteral("rB"), QRectF(0, 5, 185, 4)).shiftRelativeTo = QStringLiteral("rA");
        d.addMemo(QStringLiteral("memo"), QStringLiteral("DESC")).at(10, 0, 30, 3.175).withFont(arial(7)).inRegion(QStringLiteral("rA"));
        d.addDataText(QStringLiteral("n"), QStringLiteral("N")).at(0, 0, 8, 3).inRegion(QStringLiteral("rA"));
        d.addLabel(QStringLiteral("under"), QStringLiteral("ABAIXO")).at(0, 5, 20, 4).inRegion(QStringLiteral("rB"));

        const auto doc = r->generate();
        const Page &p = doc->page(0);
        const auto runs = p.texts();
        std::vector<TextRun> memoLines;
        // Only the memo starts 10 mm from the margin, so the left edge picks out its lines. CURTO
        // is the memo of the second row and is left out.
        for (const TextRun &t : runs)
            if (qAbs(t.box.left() - (kLeft + 10)) < 1e-3 && t.text != QLatin1String("CURTO"))
                memoLines.push_back(t);
        // At least three lines also make sure that the first two exist, from which the line height
        // is taken.
        QVERIFY2(memoLines.size() >= 3, qPrintable(p.flatText()));
        QStringList words;
        for (const TextRun &t : memoLines) {
            QVERIFY2(t.box.width() <= 30.0 + 1e-6, qPrintable(t.text));
            words << t.text;
        }
        QCOMPARE(words.join(' '), longText); // broken at blanks only, nothing lost
        const double lineHeight = memoLines[1].box.top() - memoLines[0].box.top();
        // The band grows by what the lines need beyond the memo's design height: the number of
        // lines times the line height, less 3.175 mm.
        const double growth = memoLines.size() * lineHeight - 3.175;
        const double bodyTop = kTop + 10;
        // The first cell keeps its single line at the top of the row.
        QCOMPARE_MM(p.findText(QStringLiteral("1"))->box.top(), bodyTop);
        const auto under = p.findAllTexts(QStringLiteral("ABAIXO"));
        QCOMPARE(under.size(), size_t(2));
        QVERIFY(qAbs(under[0].box.top() - (bodyTop + 5 + growth)) < 1e-3);
        // The next row starts below the grown band.
        QVERIFY(qAbs(p.findText(QStringLiteral("2"))->box.top() - (bodyTop + 10 + growth)) < 1e-3);
        // The second memo fits on one line, so its row does not grow and the label sits at its
        // design offset of 5 mm again.
        QVERIFY(qAbs(under[1].box.top() - (bodyTop + 10 + growth + 5)) < 1e-3);
    }

    // A row whose memo runs past the page end continues on the next page,
    // and the object marked for reprint prints again on the continued part.
    void reprintOnOverflowRepeatsOnContinuation()
    {
        QStringList words;
        for (int i = 0; i < 400; ++i)
            words << QStringLiteral("palavra%1").arg(i);
        VectorRowSource src({"OP", "DESC"}, rowsOf({{555, words.join(' ')}, {556, "fim"}}));
        auto r = simpleReport(src);
        Band &d = r->body.detail;
        d.height = 4.233;
        // Two cells show the same field and differ in the reprint mark, which is what makes them
        // distinguishable on the second page.
        d.addDataText(QStringLiteral("op"), QStringLiteral("OP")).at(0, 0.265, 12, 3.2).reprinted();
        d.addDataText(QStringLiteral("other"), QStringLiteral("OP")).at(150, 0.265, 12, 3.2);
        d.addMemo(QStringLiteral("memo"), QStringLiteral("DESC")).at(20, 0.265, 25, 3.2);

        const auto doc = r->generate();
        QVERIFY(doc->pageCount() >= 2);
        const auto onPage1 = doc->page(0).findAllTexts(QStringLiteral("555"));
        const auto onPage2 = doc->page(1).findAllTexts(QStringLiteral("555"));
        QCOMPARE(onPage1.size(), size_t(2)); // both cells on the first part
        QCOMPARE(onPage2.size(), size_t(1)); // only the reprinted one
        QCOMPARE_MM(onPage2[0].box.left(), kLeft + 0);
        // The continued part starts at the top of the body, and the reprinted cell keeps its
        // design offset of 0.265 mm there.
        QCOMPARE_MM(onPage2[0].box.top(), kTop + 10 + 0.265);
        // Every word printed exactly once, in order.
        QStringList printed;
        // Memo lines, neighbouring texts and pages are joined by a blank, "|" and "#", so
        // splitting at all three yields single words. The prefix then drops the order numbers and
        // the second row's text.
        for (const QString &token : documentText(*doc).split(QRegularExpression(QStringLiteral("[ |#]"))))
            if (token.startsWith(QLatin1String("palavra")))
                printed << token;
        QCOMPARE(printed, words);
    }

    // Page numbers run over the whole document, right-aligned numbers keep
    // their right edge, and the footer sits at the bottom of the printable area.
    void pageNumbersAndFooterPosition()
    {
        std::vector<QVariantList> rows;
        for (int i = 0; i < 600; ++i)
            rows.push_back({i});
        VectorRowSource src({"N"}, rows);
        auto r = simpleReport(src, QStringLiteral("N"));
        r->pageFooter.height = 24.077;
        r->pageFooter.addLabel(QStringLiteral("pg"), QStringLiteral("Pag.:")).at(170.392, 19.844, 7.408, 3.704).withFont(arial(9));
        // From page 10 on two digits have to show in a box 1.852 mm wide. The number must come out
        // whole, with its right edge still at 179.123 + 1.852 = 180.975 mm.
        r->pageFooter.addSystemValue(QStringLiteral("num"), SystemValueKind::PageNumber)
            .at(179.123, 19.844, 1.852, 3.704)
            .withFont(arial(9))
            .aligned(HAlign::Right);
        const auto doc = r->generate();
        // The taller footer leaves about 237 mm for the body, 47 rows to a page, so 600 rows take
        // 13 pages and reach two-digit page numbers.
        QVERIFY(doc->pageCount() >= 11);
        for (int n : {1, 10, doc->pageCount()}) {
            const Page &p = doc->page(n - 1);
            QCOMPARE(p.number(), n);
            const auto num = p.findText(QString::number(n));
            QVERIFY(num);
            // the label "Pag.:" is the only other footer text; pick the number by position
            const auto runs = p.texts();
            // Footer texts come last and the number was added after the label, so it is the final
            // text. Looking it up by its digits could hit a detail row with the same value.
            const TextRun &last = runs.back();
            QCOMPARE(last.text, QString::number(n));
            QVERIFY(qAbs(last.box.right() - (kLeft + 180.975)) < 1e-3);
            // The footer's place is counted from the bottom of the printable area, so it is the
            // same on a last page that is only partly filled.
            QVERIFY(qAbs(last.box.top() - (kTop + r->page.printableHeight() - 24.077 + 19.844)) < 1e-3);
        }
    }

    // System values in body bands: the page number is that of the page the
    // band lands on (known only at placement); the date is the print date.
    void systemValuesInBodyBands()
    {
        std::vector<QVariantList> rows;
        // Sixty rows of 5 mm are 300 mm, enough for two pages, so the same band must show a
        // different number on each of them.
        for (int i = 0; i < 60; ++i)
            rows.push_back({i});
        VectorRowSource src({"N"}, rows);
        auto r = simpleReport(src);
        r->body.detail.addSystemValue(QStringLiteral("pg"), SystemValueKind::PageNumber).at(0, 0, 10, 4).aligned(HAlign::Right);
        r->body.detail.addSystemValue(QStringLiteral("dt"), SystemValueKind::PrintDate).at(50, 0, 30, 4);
        GenerateOptions o;
        // A fixed date keeps the expected text independent of the day the test runs.
        o.printDate = QDate(2024, 3, 7);
        const auto doc = r->generate(o);
        QCOMPARE(doc->pageCount(), 2);
        for (const Page &p : doc->pages) {
            const auto runs = p.texts();
            QCOMPARE(runs.front().text, QString::number(p.number()));
            QCOMPARE_MM(runs.front().box.right(), kLeft + 10);
            QCOMPARE(runs.at(1).text, QStringLiteral("07/03/2024"));
            QCOMPARE(runs.back().text, QStringLiteral("07/03/2024"));
        }
    }

    // Bands that exactly fill the page neither leave a blank page nor loop.
    void bandsExactlyFillingThePage_data()
    {
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("expectedPages");
        QTest::newRow("one-band-fills-page") << 1 << 3 << 3;
        // Eight rows at four to a page end exactly at the bottom of page 2, where a careless break
        // would add an empty third page.
        QTest::newRow("four-bands-fill-page") << 4 << 8 << 2;
        QTest::newRow("last-page-partly") << 4 << 9 << 3;
    }

    void bandsExactlyFillingThePage()
    {
        QFETCH(int, rowsPerPage);
        QFETCH(int, rows);
        QFETCH(int, expectedPages);
        std::vector<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data.push_back({i});
        VectorRowSource src({"N"}, data);
        auto r = simpleReport(src, QStringLiteral("N"));
        // The bands add up to the body height only within floating-point rounding. The last one
        // must still count as fitting, or each page would hold a row less.
        r->body.detail.height = printableBody(*r) / rowsPerPage;
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), expectedPages);
        for (const Page &p : doc->pages)
            QVERIFY(!p.texts().empty());
    }

    // A band taller than a page is split over pages rather than lost.
    void bandTallerThanAPageIsSplit()
    {
        VectorRowSource src({"N"}, rowsOf({{1}}));
        auto r = simpleReport(src);
        // The body is about 251 mm high, so the band breaks into a part of that height and a rest
        // of about 149 mm.
        r->body.detail.height = 400;
        r->body.detail.addShape(QStringLiteral("bg"), QColor(239, 239, 239)).at(0, 0, 100, 400);
        r->body.detail.addLabel(QStringLiteral("top"), QStringLiteral("TOPO")).at(0, 1, 20, 4);
        r->body.detail.addLabel(QStringLiteral("bottom"), QStringLiteral("FUNDO")).at(0, 390, 20, 4);
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), 2);
        QCOMPARE(pageOf(*doc, QStringLiteral("TOPO")), 1);
        QCOMPARE(pageOf(*doc, QStringLiteral("FUNDO")), 2);
        // The part printed on page 1 is taken off the label's offset: 390 less about 251 puts it
        // roughly 139 mm below the top of the body on page 2.
        QCOMPARE_MM(doc->page(1).findText(QStringLiteral("FUNDO"))->box.top(), kTop + 10 + 390 - printableBody(*r));
        // The background continues: its two parts add up to its height.
        double filled = 0;
        for (const Page &p : doc->pages)
            for (const DisplayItem &it : p.items())
                if (it.kind == DisplayItem::Kind::Rect)
                    filled += it.h;
        QVERIFY(qAbs(filled - 400) < 1e-3);
    }

    // Without main rows the body prints nothing, not even its title band, but the page itself is
    // still made and carries its header.
    void emptyMainSourceGivesOneBlankPage()
    {
        VectorRowSource src({"N"});
        auto r = simpleReport(src, QStringLiteral("N"));
        r->pageHeader.addLabel(QStringLiteral("t"), QStringLiteral("Título")).at(0, 0, 30, 5);
        r->body.title.height = 5;
        r->body.title.addLabel(QStringLiteral("tt"), QStringLiteral("Só com dados")).at(0, 0, 30, 5);
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(doc->page(0).flatText(), QStringLiteral("Título"));
    }

    // Events run at the moments band logic relies on: the report's before
    // the first band; a group header's with the source on the group's first
    // row; a sub-report detail's once per row, where it may change a font.
    // The group header's handler re-queries the sub-report per group.
    void eventsRunWhereBandLogicNeedsThem()
    {
        // Order 2 begins at row index 2, which is the position its group event must report.
        VectorRowSource mainSrc({"OP", "N"}, rowsOf({{1, 10}, {1, 11}, {2, 20}}));
        VectorRowSource subSrc({"DESCRICAO"});
        auto r = simpleReport(mainSrc, QStringLiteral("N"));
        r->addPipeline(QStringLiteral("Entries"), &subSrc, subSrc.fields());
        r->pageHeader.addLabel(QStringLiteral("ppLabel20"), QStringLiteral("design")).at(0, 0, 30, 5);
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("OP"));
        g.header.name = QStringLiteral("ppGroupHeaderBand3");
        g.header.height = 5;
        ReportBody *sub = nullptr;
        g.header.addSubReport(QStringLiteral("sub"), QStringLiteral("Entries"), &sub).at(0, 0, 185, 5);
        sub->detail.height = 4;
        sub->detail.name = QStringLiteral("ppDetailBand2");
        sub->detail.addMemo(QStringLiteral("ppDBMemoDescricaoMP"), QStringLiteral("DESCRICAO")).at(0, 0, 60, 3.2);

        QStringList log;
        // Runs before the page header is laid out, so the new caption already shows on the first
        // page.
        r->beforePrint = [&](Report &rep) {
            log << QStringLiteral("report");
            rep.findObject(QStringLiteral("ppLabel20"))->caption = QStringLiteral("Linha de Produção: L1");
        };
        r->findBand(QStringLiteral("ppGroupHeaderBand3"))->beforeGenerate = [&](Band &) {
            const int op = mainSrc.currentValue(QStringLiteral("OP")).toInt();
            log << QStringLiteral("group %1 row %2").arg(op).arg(mainSrc.currentRow());
            std::vector<QVariantList> entries;
            if (op == 1)
                entries = {{"TRASEIRO"}, {"PONTA DE AGULHA"}};
            else
                entries = {{"DIANTEIRO"}};
            // Replaces the previous order's entries before the sub-report of this header reads
            // them.
            subSrc.setRows(entries);
        };
        // Runs with the sub-report's source on the row about to be printed, so the text's length
        // can decide its font.
        r->findBand(QStringLiteral("ppDetailBand2"))->beforePrint = [&](Band &band) {
            const QString d = subSrc.currentValue(QStringLiteral("DESCRICAO")).toString();
            log << QStringLiteral("entry ") + d;
            // The font belongs to the one memo object that serves all rows, so a size is set in
            // either case. TRASEIRO has 8 characters and gets 8 points, PONTA DE AGULHA has 15 and
            // gets 6.
            band.findObject(QStringLiteral("ppDBMemoDescricaoMP"))->font.setPointSizeF(d.size() <= 10 ? 8 : 6);
        };

        const auto doc = r->generate();
        QCOMPARE(log, (QStringList{"report", "group 1 row 0", "entry TRASEIRO", "entry PONTA DE AGULHA",
                                   "group 2 row 2", "entry DIANTEIRO"}));
        const Page &p = doc->page(0);
        // The entries come before 10 and 11 because the sub-report sits in the group header, which
        // is printed ahead of the group's detail rows.
        QCOMPARE(p.flatText(), QStringLiteral("Linha de Produção: L1|TRASEIRO|PONTA DE AGULHA|10|11|DIANTEIRO|20"));
        QCOMPARE(p.findText(QStringLiteral("TRASEIRO"))->font.pointSizeF(), 8.0);
        QCOMPARE(p.findText(QStringLiteral("PONTA DE AGULHA"))->font.pointSizeF(), 6.0);
        // Handlers run again on the next generation.
        log.clear();
        r->generate();
        QCOMPARE(log.first(), QStringLiteral("report"));
    }

    void visibilitySetByHandlersApplies()
    {
        VectorRowSource src({"N"}, rowsOf({{1}}));
        auto r = simpleReport(src, QStringLiteral("N"));
        r->pageFooter.addLine(QStringLiteral("sigLine")).at(0, 2, 50, 0.265);
        r->pageFooter.addLabel(QStringLiteral("sigLabel"), QStringLiteral("Inspetor")).at(0, 2, 50, 3).aligned(HAlign::Center);
        // Hiding objects of the page footer works from here because the report's event comes
        // before any page is printed.
        r->beforePrint = [](Report &rep) {
            rep.findObject(QStringLiteral("sigLine"))->visible = false;
            rep.findObject(QStringLiteral("sigLabel"))->visible = false;
        };
        const auto doc = r->generate();
        QCOMPARE(doc->page(0).flatText(), QStringLiteral("1"));
        // flatText covers texts alone, so the hidden line has to be looked for among the drawn
        // items.
        for (const DisplayItem &it : doc->page(0).items())
            QVERIFY(it.kind != DisplayItem::Kind::Line);
    }

    void failuresAbortGeneration_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("report-before-print") << "report";
        QTest::newRow("group-before-generate") << "group";
        QTest::newRow("row-source") << "source";
    }

    void failuresAbortGeneration()
    {
        QFETCH(QString, where);
        struct FailingSource : VectorRowSource
        {
            using VectorRowSource::VectorRowSource;
            // Off until the report is set up, so that only the generation can run into the
            // failure.
            bool fail = false;
            QVariant value(int row, const QString &field) const override
            {
                // Row 2 is the third row. Two rows can be read before the source gives way, which
                // places the failure in the middle of a run.
                if (fail && row == 2)
                    throw std::runtime_error("connection lost");
                return VectorRowSource::value(row, field);
            }
        };
        FailingSource src({"G"}, rowsOf({{1}, {1}, {2}}));
        auto r = simpleReport(src, QStringLiteral("G"));
        Group &g = r->body.addGroup(QStringLiteral("g"), QStringLiteral("G"));
        g.header.height = 5;
        if (where == QLatin1String("report"))
            r->beforePrint = [](Report &) { throw std::runtime_error("connection lost"); };
        // Throws at the start of the second group, when the first has already been handled.
        if (where == QLatin1String("group"))
            g.header.beforeGenerate = [&](Band &) {
                if (src.currentRow() == 2)
                    throw std::runtime_error("connection lost");
            };
        src.fail = where == QLatin1String("source");
        int pages = 0;
        GenerateOptions o;
        o.progress = [&](int n) { pages = n; };
        // The exception must reach the caller as the std::runtime_error that was thrown, whichever
        // of the three places it came from.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r->generate(o));
        // The failure happens while the first page is still being filled, so no finished page may
        // have been reported.
        QCOMPARE(pages, 0);
    }

    void definitionFaultsAreClearErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("unknown-field") << "field"
                                       << "NAO_EXISTE";
        QTest::newRow("unknown-pipeline") << "pipeline"
                                          << "Fantasma";
        QTest::newRow("unknown-reset-group") << "group"
                                             << "gFantasma";
        QTest::newRow("unknown-break-field") << "break"
                                             << "QUEBRA";
        QTest::newRow("negative-band-height") << "height"
                                              << "Detail";
        QTest::newRow("unknown-master") << "master"
                                        << "Mestre";
        QTest::newRow("margins-eat-the-paper") << "margins"
                                               << "margens";
    }

    // Each table row plants one fault in an otherwise valid report. The resulting error has to
    // mention the name or term by which the fault can be found, and must come before any handler
    // runs.
    void definitionFaultsAreClearErrors()
    {
        QFETCH(QString, fault);
        QFETCH(QString, mentions);
        VectorRowSource src({"N"}, rowsOf({{1}}));
        auto r = simpleReport(src, QStringLiteral("N"));
        bool handlerRan = false;
        r->beforePrint = [&](Report &) { handlerRan = true; };
        if (fault == QLatin1String("field"))
            r->body.detail.addDataText(QStringLiteral("x"), QStringLiteral("NAO_EXISTE"));
        // The field exists in Main, so the unknown pipeline is the one thing wrong with this
        // object.
        if (fault == QLatin1String("pipeline"))
            r->body.detail.addDataText(QStringLiteral("x"), QStringLiteral("N")).pipeline = QStringLiteral("Fantasma");
        if (fault == QLatin1String("group"))
            r->body.summary.addSum(QStringLiteral("x"), QStringLiteral("N"), QStringLiteral("gFantasma"));
        if (fault == QLatin1String("break"))
            r->body.addGroup(QStringLiteral("g"), QStringLiteral("QUEBRA"));
        if (fault == QLatin1String("master"))
            r->addPipeline(QStringLiteral("Detalhe"), &src, {}, QStringLiteral("Mestre"));
        if (fault == QLatin1String("height"))
            r->body.detail.height = -4;
        // Together 300 mm, more than the height of the paper, which leaves no printable area.
        if (fault == QLatin1String("margins"))
            r->page.marginTop = r->page.marginBottom = 150;
        try {
            r->generate();
            QFAIL("expected an error");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
        // A broken definition is found before the report's own event, so handlers with side
        // effects, such as queries, have not started.
        QVERIFY(!handlerRan);
    }

    void progressAndCancellation()
    {
        std::vector<QVariantList> rows;
        for (int i = 0; i < 400; ++i)
            rows.push_back({i});
        VectorRowSource src({"N"}, rows);
        auto r = simpleReport(src, QStringLiteral("N"));
        QList<int> seen;
        GenerateOptions o;
        // Called once for each finished page with the number of pages so far.
        o.progress = [&](int n) { seen << n; };
        // Becomes true as soon as the third page has been reported. The 400 rows would fill about
        // 8 pages, so the run is stopped well before its end.
        o.cancelRequested = [&] { return seen.size() >= 3; };
        const auto doc = r->generate(o);
        // Cancelling is not an error: generate returns the pages made so far and marks the
        // document.
        QVERIFY(doc->cancelled);
        QCOMPARE(doc->pageCount(), 3);
        QCOMPARE(seen, (QList<int>{1, 2, 3}));

        // An empty function means that no cancel is asked for. The second run on the same report
        // must be complete, so nothing of the cancelled one may linger.
        o.cancelRequested = nullptr;
        seen.clear();
        const auto full = r->generate(o);
        QVERIFY(!full->cancelled);
        QCOMPARE(seen.size(), full->pageCount());
        QCOMPARE(seen.last(), full->pageCount());
    }

    // Generated a few pages at a time (as the preview does between events),
    // the document, page by page and item by item, and the events are those
    // of a generation at once; also when the main rows arrive a part at a
    // time as the pages need them (a part may end inside an order's group).
    void pageAtATimeMakesTheSameDocument_data()
    {
        QTest::addColumn<int>("pagesPerStep");
        QTest::addColumn<int>("partSize");
        QTest::newRow("one page") << 1 << 0;
        QTest::newRow("three pages") << 3 << 0;
        // More pages than the document has, so the first step does all the work and the loop in
        // the test never enters its body.
        QTest::newRow("all at once") << 100000 << 0;
        QTest::newRow("one page, rows in parts of 7") << 1 << 7;
        QTest::newRow("one page, rows in parts of 1") << 1 << 1;
        // The first 40 rows end inside order 1, which has 45, so the group has to go on across the
        // border between two parts.
        QTest::newRow("all at once, rows in parts of 40") << 100000 << 40;
    }

    void pageAtATimeMakesTheSameDocument()
    {
        QFETCH(int, pagesPerStep);
        QFETCH(int, partSize);
        // The reference is always made in one go with all rows present, whatever the table row
        // asks of the other report.
        OrdersReport whole;
        const auto expected = whole.report->generate();
        QVERIFY(expected->pageCount() > 10);

        OrdersReport stepped(partSize);
        QList<int> progress;
        GenerateOptions o;
        o.progress = [&](int n) { progress << n; };
        // The order of calls is start once, then step until it returns true. The generator works
        // on the report it is given, so stepped must outlive it.
        Generator gen(*stepped.report, o);
        gen.start();
        // The document can be had right after start and fills up in place: the same pointer is
        // compared again at the end.
        const auto doc = gen.document();
        QCOMPARE(doc->pageCount(), 0);
        int steps = 0;
        int before = 0;
        // step returns false while there is more to print, so the body runs only for an unfinished
        // document.
        while (!gen.step(pagesPerStep)) {
            ++steps;
            // Each step stops once it has its pages: the rest of the rows wait.
            QVERIFY(doc->pageCount() >= before + pagesPerStep);
            // A step that makes the last page has to report completion at once, not leave an empty
            // step to follow.
            QVERIFY(doc->pageCount() < expected->pageCount());
            if (steps == 1) { // the first pages are out before the last orders are read
                QVERIFY(stepped.log.size() < whole.log.size());
                // Rows in parts must be read as the pages need them. With all rows set at the
                // start the counts are equal, so the check makes no sense there.
                if (partSize > 0)
                    QVERIFY(stepped.mainSrc.rowCount() < whole.mainSrc.rowCount());
            }
            before = doc->pageCount();
        }
        QVERIFY(gen.isComplete());
        // Stepping a finished generator is allowed: it returns true again and adds nothing.
        QVERIFY(gen.step(1)); // nothing more to do
        QCOMPARE(gen.document(), doc);
        // Small steps must really have stopped several times, otherwise the checks in the loop
        // would have proved little.
        QVERIFY(pagesPerStep > 1000 || steps > 3);
        QVERIFY(!doc->cancelled);
        // The logs hold the events with their row positions, so they also show that stepping
        // neither repeats nor reorders events.
        QCOMPARE(stepped.log, whole.log);
        QCOMPARE(doc->pageCount(), expected->pageCount());
        QCOMPARE(documentDump(*doc), documentDump(*expected));
        // One call per page, also when pages are made in several steps.
        QCOMPARE(progress.size(), doc->pageCount());
    }

    // Between steps: a cancel keeps the finished pages; an error of a
    // handler spends the generator.
    void pageAtATimeCancelAndFailure()
    {
        OrdersReport whole;
        const auto expected = whole.report->generate();

        OrdersReport cancelled;
        Generator a(*cancelled.report, {});
        a.start();
        QVERIFY(!a.step(2));
        // The count is taken from the document because a step may make more pages than were asked
        // for.
        const int made = a.document()->pageCount();
        a.cancel();
        QVERIFY(a.isComplete());
        QVERIFY(a.document()->cancelled);
        QCOMPARE(a.document()->pageCount(), made);
        // The kept pages must read like those of a full run, so a cancel does not leave a
        // half-filled last page behind.
        for (int i = 0; i < made; ++i)
            QCOMPARE(a.document()->page(i).flatText(), expected->page(i).flatText());

        OrdersReport failing;
        // Uses the band's beforePrint, so the beforeGenerate handler set by OrdersReport stays in
        // force and goes on filling the entries. Orders 1 and 2 print before the failure.
        failing.report->findBand(QStringLiteral("hdr"))->beforePrint = [&](Band &) {
            if (failing.mainSrc.currentValue(QStringLiteral("OP")).toInt() == 3)
                throw std::runtime_error("ORA-03113: fim de arquivo no canal de comunicação");
        };
        Generator b(*failing.report, {});
        b.start();
        // Which step reaches order 3 depends on the page breaks, so the whole loop stands inside
        // the check.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, while (!b.step(1)){});
        // After the failure the generator is neither complete nor usable. Both step and start
        // answer with an EngineError rather than the handler's exception.
        QVERIFY(!b.isComplete());
        QVERIFY_THROWS_EXCEPTION(EngineError, b.step(1));
        QVERIFY_THROWS_EXCEPTION(EngineError, b.start());
    }

    // Data texts keep their box and drop what does not fit, on the side
    // away from their alignment.
    void dataTextsClipToTheirBox_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("expectedEdge"); // which part of the value survives
        QTest::newRow("left-keeps-start") << int(HAlign::Left) << "start";
        QTest::newRow("right-keeps-end") << int(HAlign::Right) << "end";
        QTest::newRow("center-keeps-middle") << int(HAlign::Center) << "middle";
    }

    void dataTextsClipToTheirBox()
    {
        QFETCH(int, align);
        QFETCH(QString, expectedEdge);
        // Its 36 characters are all different, so a cut piece occurs at exactly one place and
        // indexOf tells how much was dropped on the left.
        const QString value = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        VectorRowSource src({"T"}, rowsOf({{value}}));
        auto r = simpleReport(src);
        r->body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(10, 0, 15, 4).aligned(HAlign(align));
        const auto runs = r->generate()->page(0).texts();
        QCOMPARE(runs.size(), size_t(1));
        const QString shown = runs[0].text;
        // Something must have been cut, but enough must remain to recognise the side it was cut
        // from.
        QVERIFY2(shown.size() > 3 && shown.size() < value.size(), qPrintable(shown));
        // The box keeps its design width whatever the value's length, unlike the labels that size
        // themselves in the next test.
        QCOMPARE_MM(runs[0].box.width(), 15);
        if (expectedEdge == QLatin1String("start"))
            QVERIFY2(value.startsWith(shown), qPrintable(shown));
        if (expectedEdge == QLatin1String("end"))
            QVERIFY2(value.endsWith(shown), qPrintable(shown));
        if (expectedEdge == QLatin1String("middle")) {
            // The index is the number of characters cut on the left, and the rest after the piece
            // is what was cut on the right. If 7 characters show from index 14, then 15 are
            // missing on the right, and a difference of 1 passes.
            const int at = value.indexOf(shown);
            QVERIFY2(at > 0 && at + shown.size() < value.size(), qPrintable(shown));
            // cut evenly from both sides, within one character
            QVERIFY(qAbs(at - (value.size() - at - int(shown.size()))) <= 1);
        }
    }

    void labelsSizeFromTheirAnchoredEdge_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QString>("expectedAnchor");
        QTest::newRow("left-keeps-left") << int(HAlign::Left) << true << "left";
        QTest::newRow("right-keeps-right") << int(HAlign::Right) << true << "right";
        QTest::newRow("center-keeps-centre") << int(HAlign::Center) << true << "center";
        QTest::newRow("fixed-box-clips") << int(HAlign::Left) << false << "box";
    }

    void labelsSizeFromTheirAnchoredEdge()
    {
        QFETCH(int, align);
        QFETCH(bool, autoSize);
        QFETCH(QString, expectedAnchor);
        VectorRowSource src({"N"}, rowsOf({{1}}));
        auto r = simpleReport(src);
        // Wider than the 25 mm box, so the label either has to grow or lose its end.
        const QString caption = QStringLiteral("Ordem Produção: 1001, 1002, 1003");
        ReportObject &l = r->body.detail.addLabel(QStringLiteral("l"), caption).at(50, 0, 25, 4).aligned(HAlign(align));
        l.autoSize = autoSize;
        const auto runs = r->generate()->page(0).texts();
        QCOMPARE(runs.size(), size_t(1));
        const TextRun &t = runs[0];
        // Without automatic sizing the label behaves like a data text: the box stays as designed
        // and the caption is cut at the end. The checks after this block assume the whole caption,
        // hence the early return.
        if (expectedAnchor == QLatin1String("box")) {
            QVERIFY(caption.startsWith(t.text) && t.text.size() < caption.size());
            QCOMPARE_MM(t.box.left(), kLeft + 50);
            QCOMPARE_MM(t.box.top(), kTop + 10);
            QCOMPARE_MM(t.box.width(), 25);
            return;
        }
        QCOMPARE(t.text, caption);
        QVERIFY(t.box.width() > 25);
        // The design box runs from 50 to 75 mm, with its centre at 62.5 mm. The label grows away
        // from the edge or centre named by its alignment, which must stay in place.
        if (expectedAnchor == QLatin1String("left"))
            QVERIFY(qAbs(t.box.left() - (kLeft + 50)) < 1e-4);
        if (expectedAnchor == QLatin1String("right"))
            QVERIFY(qAbs(t.box.right() - (kLeft + 75)) < 1e-4);
        if (expectedAnchor == QLatin1String("center"))
            QVERIFY(qAbs(t.box.center().x() - (kLeft + 62.5)) < 1e-4);
    }
};

// Laying out texts needs fonts, and Qt's fonts need a GUI application object, which
// QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestGeneration)
#include "tst_generation.moc"
