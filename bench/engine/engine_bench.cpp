// Prints figures for the report engine on a synthetic document:
//   engine_bench [--pages N] [--out FILE.pdf]
// One "key=value" line per figure. The document has two group levels
// (order, destination), about 40 detail rows per page, sums per
// destination, per order and overall, and a memo column that sometimes wraps.

#include "engine/DisplayList.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <ctime>

using namespace r20::engine;

namespace {

// CPU time of this process: steadier than wall time when others share the cores.
double cpuSeconds()
{
    timespec ts{};
    // This clock adds up the time of all the process's threads, so work done in parallel can give
    // more CPU seconds than wall seconds.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Dividing by a double keeps the fraction: 2 s and 500000000 ns give 2.5.
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Reads one figure from the kernel's status text for this process; -1 when the file cannot be
// opened or has no such line. The key includes its colon, because what follows the key is parsed
// as the number.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n')) {
        // "VmHWM:   20480 kB" loses the key, then the blanks around it, and the first word of
        // "20480 kB" gives 20480.
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// VmHWM is the highest resident size the process has reached so far, VmRSS the size it has now.
long peakRssKb() { return statusKb("VmHWM:"); }
long rssKb() { return statusKb("VmRSS:"); }

// Builds the synthetic rows. The values in each row follow the order of the field names that main
// gives to VectorRowSource; a column added or moved here must be changed there too.
std::vector<QVariantList> makeRows(int count)
{
    static const char *descriptions[] = {"FILE MIGNON", "CONTRA FILE", "PICANHA",
                                         "ACEM SEM OSSO CONGELADO EMBALADO A VACUO PARA MERCADO EXTERNO",
                                         "COXAO MOLE", "MUSCULO DIANTEIRO", "CUPIM", "ALCATRA COMPLETA COM MAMINHA"};
    static const char *destinations[] = {"MERCADO INTERNO", "CHINA", "UNIAO EUROPEIA", "CHILE"};
    std::vector<QVariantList> rows;
    rows.reserve(size_t(count));
    // A fixed seed gives the same rows on every run, so that figures from different runs can be
    // compared.
    quint32 seed = 12345;
    // The unsigned arithmetic wraps by definition. Bits 16 to 30 are returned, a number from 0 to
    // 32767, as the low bits of such a generator repeat after short cycles.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7fff; };
    for (int i = 0; i < count; ++i) {
        const int op = 100000 + i / 400; // an order every 400 rows (~10 pages)
        // Rows 0 to 9 get destination 0 and rows 30 to 39 destination 3, then it starts again. An
        // order of 400 rows thus holds 40 destination runs, each with its own header and footer.
        const int dest = (i / 10) % 4;   // a destination run every 10 rows
        // One index picks both the product code and the description, so a code from 1000 to 1007
        // keeps the same text throughout.
        const int prod = int(next() % 8);
        // Braces evaluate their items from left to right, so the random numbers reach the columns
        // in a fixed order. Row 400 belongs to order 100001 and gets the trace code
        // "100001000400".
        rows.push_back({op, QString::fromLatin1(destinations[dest]), 1000 + prod,
                        QString::fromLatin1(descriptions[prod]),
                        QStringLiteral("%1%2").arg(op).arg(i, 6, 10, QLatin1Char('0')), int(next() % 40),
                        int(next() % 10), double(next() % 100000) / 1000.0, QStringLiteral("CONGELADO")});
    }
    return rows;
}

// Lays out the bands of the report. The report is given the address of `src`, so the source has to
// stay alive while the report is used; main declares it first, and it is therefore destroyed last.
std::unique_ptr<Report> makeReport(VectorRowSource &src)
{
    auto r = std::make_unique<Report>();
    r->addPipeline(QStringLiteral("Main"), &src, src.fields());
    Band &h = r->pageHeader;
    h.height = 40;
    h.addLabel(QStringLiteral("title"), QStringLiteral("SÍNTESE DE PRODUÇÃO")).at(60, 3, 100, 6).withFont(arial(14, Bold));
    h.addDataText(QStringLiteral("hOp"), QStringLiteral("OP")).at(150, 12, 30, 5).withFont(arial(10, Bold)).aligned(HAlign::Right);
    // Five lines, 4 apart: the last starts at 30 and ends at 34, above the rule at 38.
    for (int i = 0; i < 5; ++i)
        h.addLabel(QStringLiteral("filter%1").arg(i), QStringLiteral("Filtro %1: <Todos>").arg(i)).at(2, 14 + i * 4, 60, 4).withFont(arial(9, Italic));
    h.addLine(QStringLiteral("hLine")).at(0, 38, 184.6, 0.265);

    // The outer group is added before the inner one, gDest. Its name is what the sums below refer
    // to.
    Group &gOp = r->body.addGroup(QStringLiteral("gOp"), QStringLiteral("OP"));
    gOp.header.height = 6;
    gOp.header.addShape(QStringLiteral("opBar"), QColor(239, 239, 239)).at(0, 0, 184.6, 5);
    gOp.header.addDataText(QStringLiteral("opText"), QStringLiteral("OP")).at(2, 1, 40, 4).withFont(arial(8, Bold));
    gOp.footer.height = 5.3;
    gOp.footer.addLine(QStringLiteral("opLine")).at(0, 0.265, 184.6, 0.265);
    gOp.footer.addLabel(QStringLiteral("opTotal"), QStringLiteral("TOTAL")).at(0.8, 0.8, 7.4, 2.9).withFont(arial(7, Bold));
    // The last argument names the group whose rows are added up: these totals are per order, those
    // in gDest's footer per destination.
    gOp.footer.addSum(QStringLiteral("opQty"), QStringLiteral("QUANTIDADE"), QStringLiteral("gOp")).at(76.7, 0.8, 17.2, 4.5).withFont(arial(7, Bold)).aligned(HAlign::Right).formatted("#,0;-#,0");
    gOp.footer.addSum(QStringLiteral("opWeight"), QStringLiteral("PESO"), QStringLiteral("gOp")).at(106.4, 0.8, 17.2, 4.5).withFont(arial(7, Bold)).aligned(HAlign::Right).formatted("#,0.000;-#,0.000");

    Group &gDest = r->body.addGroup(QStringLiteral("gDest"), QStringLiteral("DESTINO"));
    gDest.header.height = 4.498;
    gDest.header.addDataText(QStringLiteral("destText"), QStringLiteral("DESTINO")).at(0, 0.8, 100, 2.9).withFont(arial(7, Bold | Italic));
    gDest.footer.height = 4.763;
    gDest.footer.addShape(QStringLiteral("destBar"), QColor(239, 239, 239)).at(0, 0, 184.6, 4.763);
    gDest.footer.addLabel(QStringLiteral("destTotal"), QStringLiteral("TOTAL DO DESTINO:")).at(5, 0.5, 24.6, 2.9).withFont(arial(7, Bold));
    gDest.footer.addSum(QStringLiteral("destQty"), QStringLiteral("QUANTIDADE"), QStringLiteral("gDest")).at(76.7, 0.5, 17.2, 2.9).withFont(arial(7, Bold)).aligned(HAlign::Right).formatted("#,0;-#,0");
    gDest.footer.addSum(QStringLiteral("destVol"), QStringLiteral("VOLUME"), QStringLiteral("gDest")).at(91.3, 0.5, 17.2, 2.9).withFont(arial(7, Bold)).aligned(HAlign::Right).formatted("#,0;-#,0");
    gDest.footer.addSum(QStringLiteral("destWeight"), QStringLiteral("PESO"), QStringLiteral("gDest")).at(109, 0.5, 14.6, 2.9).withFont(arial(7, Bold)).aligned(HAlign::Right).formatted("#,0.000;-#,0.000");

    Band &d = r->body.detail;
    d.height = 4.233;
    const QFont f = arial(7);
    d.addDataText(QStringLiteral("code"), QStringLiteral("CODIGO_PRODUTO")).at(0.5, 0, 11.4, 3.2).withFont(f).aligned(HAlign::Right);
    // The longest description is the one likely to wrap in this width, which makes row heights
    // differ and the number of rows on a page vary.
    d.addMemo(QStringLiteral("desc"), QStringLiteral("DESCRICAO_PRODUTO")).at(12.7, 0, 46.8, 3.2).withFont(f);
    d.addDataText(QStringLiteral("trace"), QStringLiteral("CODIGO_RASTREABILIDADE")).at(59.8, 0, 26.5, 3.4).withFont(f).aligned(HAlign::Center);
    d.addDataText(QStringLiteral("qty"), QStringLiteral("QUANTIDADE")).at(86.8, 0, 7.1, 3.2).withFont(f).aligned(HAlign::Right).formatted("#,0;-#,0");
    d.addDataText(QStringLiteral("vol"), QStringLiteral("VOLUME")).at(94.7, 0, 13.8, 3.2).withFont(f).aligned(HAlign::Right).formatted("#,0;-#,0");
    d.addDataText(QStringLiteral("weight"), QStringLiteral("PESO")).at(109, 0, 14.6, 3.2).withFont(f).aligned(HAlign::Right).formatted("#,0.000;-#,0.000");
    d.addDataText(QStringLiteral("op"), QStringLiteral("OP")).at(123.8, 0, 14, 2.9).withFont(f).aligned(HAlign::Right);
    d.addDataText(QStringLiteral("cons"), QStringLiteral("CONSERVACAO")).at(138.6, 0, 17.5, 3.2).withFont(f);
    d.addMemo(QStringLiteral("dest"), QStringLiteral("DESTINO")).at(156.4, 0, 28.6, 3.2).withFont(f);

    r->body.summary.height = 6;
    // No group is named here, so this is the sum over the whole report.
    r->body.summary.addSum(QStringLiteral("allWeight"), QStringLiteral("PESO")).at(100, 1, 23.6, 4).withFont(arial(8, Bold)).aligned(HAlign::Right).formatted("#,0.000;-#,0.000");

    Band &ft = r->pageFooter;
    ft.height = 24.077;
    ft.addLine(QStringLiteral("sig1")).at(0, 13.2, 56.9, 0.265);
    ft.addLabel(QStringLiteral("sigLabel1"), QStringLiteral("Inspetor da Rastreabilidade")).at(10, 13.2, 36.8, 3.2).withFont(arial(8, Italic)).aligned(HAlign::Center);
    ft.addLine(QStringLiteral("line6")).at(0, 19.3, 185.2, 1.058);
    ft.addLabel(QStringLiteral("maker"), QStringLiteral("TRAMONTA Software")).at(0, 19.8, 29.6, 3.7).withFont(arial(9));
    ft.addSystemValue(QStringLiteral("date"), SystemValueKind::PrintDate).at(145, 19.8, 14.3, 3.7).withFont(arial(9));
    ft.addLabel(QStringLiteral("pg"), QStringLiteral("Pag.:")).at(170.4, 19.8, 7.4, 3.7).withFont(arial(9));
    ft.addSystemValue(QStringLiteral("num"), SystemValueKind::PageNumber).at(179.1, 19.8, 1.9, 3.7).withFont(arial(9)).aligned(HAlign::Right);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. A value the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QLocale objects made from here on default to Brazilian Portuguese. The figures printed at
    // the end are not affected: QTextStream uses the C locale unless told otherwise, so they keep
    // a decimal point.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    int pages = 1000;
    QString out = QDir::temp().filePath(QStringLiteral("engine_bench.pdf"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option without a value, as the last argument, matches neither branch and ends in the
        // usage line.
        if (args[i] == QLatin1String("--pages") && i + 1 < args.size()) {
            // toInt gives 0 for text that is not a number, which the check after the loop refuses.
            pages = args[++i].toInt();
        } else if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            out = args[++i];
        } else {
            std::fprintf(stderr, "usage: engine_bench [--pages N] [--out FILE.pdf]\n");
            return 2;
        }
    }
    if (pages <= 0) {
        std::fprintf(stderr, "engine_bench: --pages must be a positive number\n");
        return 2;
    }

    // About 35 rows fit a page with this layout (descriptions sometimes wrap).
    const int rowCount = pages * 35;
    VectorRowSource src({"OP", "DESTINO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "CODIGO_RASTREABILIDADE",
                         "QUANTIDADE", "VOLUME", "PESO", "CONSERVACAO"},
                        makeRows(rowCount));
    auto report = makeReport(src);

    QElapsedTimer timer;
    // Taken after the rows and the report definition are built, so the growth measured below
    // leaves their memory out.
    const long rssBefore = rssKb();
    timer.start();
    double cpu = cpuSeconds();
    // The pages are laid out here and kept in `doc`; the PDF is written from them in a second
    // step, which is why the two can be timed apart.
    const auto doc = report->generate();
    const long rssPages = rssKb() - rssBefore; // what the page cache costs the process
    const double layoutSeconds = timer.nsecsElapsed() / 1e9;
    const double layoutCpu = cpuSeconds() - cpu;

    // Both clocks start again, so the PDF figures do not include the layout.
    timer.restart();
    cpu = cpuSeconds();
    try {
        writePdf(*doc, out);
    } catch (const std::exception &e) {
        // A failed export ends the run with status 1 before any figure is printed.
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
    const double pdfSeconds = timer.nsecsElapsed() / 1e9;
    const double pdfCpu = cpuSeconds() - cpu;

    size_t bytes = 0;
    size_t items = 0;
    for (const Page &p : doc->pages) {
        bytes += p.memoryBytes();
        items += p.items().size();
    }
    // The number of pages the layout came to, which can differ from the number asked for. The
    // per-page figures divide by this one.
    const int n = doc->pageCount();
    QTextStream o(stdout);
    // The resident growth is in kB and is multiplied by 1024 before the division: 20480 kB over
    // 1000 pages prints 20971. It covers whatever the process gained during layout, while
    // bytes_per_page counts only what the pages report about themselves.
    o << "pages=" << n << '\n'
      << "rows=" << rowCount << '\n'
      << "items_per_page=" << double(items) / n << '\n'
      << "seconds_layout=" << layoutSeconds << '\n'
      << "seconds_pdf=" << pdfSeconds << '\n'
      << "layout_to_pdf_ratio=" << layoutSeconds / pdfSeconds << '\n'
      << "pages_per_second=" << n / (layoutSeconds + pdfSeconds) << '\n'
      << "cpu_seconds_layout=" << layoutCpu << '\n'
      << "cpu_seconds_pdf=" << pdfCpu << '\n'
      << "cpu_layout_to_pdf_ratio=" << layoutCpu / pdfCpu << '\n'
      << "cpu_pages_per_second=" << n / (layoutCpu + pdfCpu) << '\n'
      << "bytes_per_page=" << bytes / size_t(n) << '\n'
      << "rss_growth_per_page_bytes=" << rssPages * 1024 / n << '\n'
      << "pdf_bytes=" << QFileInfo(out).size() << '\n'
      << "peak_rss_kb=" << peakRssKb() << '\n';
    return 0;
}
