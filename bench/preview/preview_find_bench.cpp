// Find in the preview over a long document: a report of PAGES pages (1,000
// by default) with 40 output-like rows each, every row carrying its own
// traceability code. Prints key=value figures; never part of the test run.
//   preview_find_bench [PAGES]
#include "forms/PageSearch.h"
#include "forms/PageViewer.h"
#include "tests/common/samplepages.h"

#include "engine/DisplayList.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace r20::engine;

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

QString code(int row) { return QStringLiteral("BR%1").arg(row, 9, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int perPage = 40;

    std::vector<QVariantList> data;
    for (int p = 1; p <= pages; ++p)
        for (int i = 0; i < perPage; ++i) {
            const int n = (p - 1) * perPage + i + 1;
            data.push_back({QStringLiteral("OP %1").arg(1000 + p), code(n),
                            QStringLiteral("PALETA SUINA CONGELADA %1").arg(n % 97), n * 12.375});
        }
    VectorRowSource rows({"OP", "CODIGO", "DESCRICAO", "PESO"}, data);
    Report report;
    r20test::frameSamplePages(report, rows, perPage);
    report.pageHeader.addLabel(QStringLiteral("titulo"), QStringLiteral("R20 - Rastreabilidade")).at(0, 2, 120, 7);
    report.body.detail.addDataText(QStringLiteral("op"), QStringLiteral("OP")).at(0, 0, 25, 4);
    report.body.detail.addDataText(QStringLiteral("codigo"), QStringLiteral("CODIGO")).at(27, 0, 35, 4);
    report.body.detail.addDataText(QStringLiteral("descricao"), QStringLiteral("DESCRICAO")).at(64, 0, 70, 4);
    r20test::addPesoColumn(report.body.detail, 140, 4);

    PageViewer viewer;
    viewer.resize(1000, 800);
    viewer.setReport(&report);
    QElapsedTimer t;
    t.start();
    viewer.generate();
    viewer.completeGeneration();
    const auto doc = viewer.document();
    size_t runs = 0;
    for (const Page &page : doc->pages)
        runs += page.texts().size();
    std::printf("pages=%d\ntext_runs=%zu\ngenerate_ms=%.1f\n", doc->pageCount(), runs, ms(t));

    // One code near the start, one on the last page: the search walks the
    // whole document for the second.
    const QString early = code(5);
    const QString late = code(pages * perPage - 3);
    bool found = false;
    t.restart();
    PageSearch::findFirst(*doc, early, 0, &found);
    std::printf("first_match_first_page_ms=%.3f\n", ms(t));
    t.restart();
    const PageMatch m = PageSearch::findFirst(*doc, late, 0, &found);
    std::printf("first_match_last_page_ms=%.3f\nfirst_match_last_page=%d\n", ms(t), found ? m.page + 1 : 0);

    // Counting every match: a unique code, and a text on every row.
    for (const QString &text : {late, QStringLiteral("paleta suina")}) {
        PageSearch search;
        search.setText(text);
        t.restart();
        search.update(*doc);
        std::printf("count_all_ms[%s]=%.1f\nmatches[%s]=%zu\n", qPrintable(text), ms(t), qPrintable(text),
                    search.matches().size());
    }

    // What the window does per keystroke: search, count, bring the first
    // match into view.
    t.restart();
    viewer.setFindText(late);
    std::printf("viewer_find_unique_ms=%.1f\nviewer_page=%d\n", ms(t), viewer.absolutePageNo());
    t.restart();
    viewer.setFindText(QStringLiteral("paleta suina"));
    std::printf("viewer_find_every_row_ms=%.1f\nviewer_matches=%d\n", ms(t), viewer.matchCount());
    return 0;
}
