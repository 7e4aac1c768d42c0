// The yardstick for the report's PDF figures: Qt's own QPdfWriter, driven
// bare through QPainter, writing pages as dense as the R20 document's.
//   qpdfwriter_bench [--pages N] [--words W] [--out FILE.pdf] [--default-heap]
// W is the words a page holds (pdftotext counts about 185 on an R20 page);
// each is one drawText of a short number or name, laid out in rows of six
// with a rule under each row, in Liberation Sans as the report prints. The
// R20 page's longer texts make fewer text operators than its words would
// here: --words 150 matches their count (about 1,190 a page). Prints
// pages_per_cpu_second: the machine may be shared, and CPU time is what the
// report's own pages_per_second counts, so the two figures divide. The
// heap is set as r20-host sets it (common/BatchHeap.h), so that the two
// divide; --default-heap leaves glibc's setting, to show what it costs.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

#include "common/BatchHeap.h"

#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Millimetres to the writer's 300 dpi, as the report engine places its objects.
constexpr double kDots = 300 / 25.4;

void drawPage(QPainter &p, int page, int words)
{
    const QStringList names = {QStringLiteral("PONTA DE AGULHA"), QStringLiteral("CONTRAFILÉ"),
                               QStringLiteral("MERCADO INTERNO"), QStringLiteral("RESFRIADO"),
                               QStringLiteral("COXÃO MOLE"), QStringLiteral("PICANHA")};
    const int perRow = 6;
    const double rowHeight = 4.2; // millimetres
    double y = 20;
    for (int w = 0; w < words; ++w) {
        const int column = w % perRow;
        const QString text = column % 2 == 0 ? QString::number(page * 1000 + w * 37 % 9973)
                                             : names.at((page + w) % names.size());
        p.drawText(QPointF(10 + column * 31, y) * kDots, text);
        if (column == perRow - 1) {
            p.drawLine(QPointF(10, y + 1) * kDots, QPointF(195, y + 1) * kDots);
            y += rowHeight;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 1000;
    int words = 185;
    QString out = QDir::temp().filePath(QStringLiteral("qpdfwriter_bench.pdf"));
    bool defaultHeap = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
            pages = args[++i].toInt();
        else if (args[i] == QLatin1String("--words") && i + 1 < args.size())
            words = args[++i].toInt();
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("--default-heap"))
            defaultHeap = true;
        else {
            std::fprintf(stderr, "usage: qpdfwriter_bench [--pages N] [--words W] [--out FILE.pdf] [--default-heap]\n");
            return 2;
        }
    }
    if (pages <= 0 || words <= 0) {
        std::fprintf(stderr, "qpdfwriter_bench: --pages and --words must be positive numbers\n");
        return 2;
    }

    if (!defaultHeap)
        r20::keepHeapBetweenPages();
    const double cpu0 = cpuSeconds();
    {
        QPdfWriter writer(out);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(300);
        QPainter p(&writer);
        if (!p.isActive()) {
            std::fprintf(stderr, "qpdfwriter_bench: cannot write %s\n", qPrintable(out));
            return 1;
        }
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(8);
        p.setFont(font);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            drawPage(p, page, words);
        }
    }
    const double cpu = cpuSeconds() - cpu0;
    // QPdfWriter reports no write error: a file that did not grow is one.
    if (QFileInfo(out).size() == 0) {
        std::fprintf(stderr, "qpdfwriter_bench: nothing was written to %s\n", qPrintable(out));
        return 1;
    }
    QTextStream o(stdout);
    o << "pages=" << pages << '\n'
      << "words_per_page=" << words << '\n'
      << "heap=" << (defaultHeap ? "default" : "batch") << '\n'
      << "seconds_cpu=" << cpu << '\n'
      << "pages_per_cpu_second=" << pages / cpu << '\n';
    return 0;
}
