#include "PdfExport.h"

#include "DisplayList.h"
#include "EngineError.h"
#include "PagePainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <cstdio>
#include <ctime>

namespace r20::engine {

OutputRules pdfOutputRules(bool force, const QStringList &protectedFiles)
{
    OutputRules rules;
    rules.replaceableHeader = QByteArrayLiteral("%PDF-");
    rules.force = force;
    rules.protectedFiles = protectedFiles;
    return rules;
}

QString defaultPdfPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir(dir).filePath(QStringLiteral("Report.pdf"));
}

namespace {

// Time spent writing PDFs, summed over the process and printed to stderr at
// exit when R20_TIMING is set (benchmarks read it).
struct PdfTimeTotal
{
    const bool enabled = qEnvironmentVariableIsSet("R20_TIMING");
    qint64 nanoseconds = 0;
    qint64 cpuNanoseconds = 0; // of this thread: what a busy machine does not inflate
    ~PdfTimeTotal()
    {
        if (enabled)
            std::fprintf(stderr, "r20-timing pdf_seconds=%.3f\nr20-timing pdf_cpu_seconds=%.3f\n",
                         double(nanoseconds) / 1e9, double(cpuNanoseconds) / 1e9);
    }
};

qint64 threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

PdfTimeTotal &pdfTimeTotal()
{
    static PdfTimeTotal total;
    return total;
}

} // namespace

int writePdf(const Document &document, const QString &path, const PdfOptions &options)
{
    struct Clock
    {
        PdfTimeTotal &total = pdfTimeTotal();
        QElapsedTimer wall;
        qint64 cpu = 0;
        Clock()
        {
            if (total.enabled) {
                wall.start();
                cpu = threadCpuNanoseconds();
            }
        }
        ~Clock()
        {
            if (total.enabled) {
                total.nanoseconds += wall.nsecsElapsed();
                total.cpuNanoseconds += threadCpuNanoseconds() - cpu;
            }
        }
    } clock;

    const int count = document.pageCount();
    const int from = options.fromPage > 0 ? options.fromPage : 1;
    const int to = options.toPage > 0 ? std::min(options.toPage, count) : count;
    if (count == 0 || from > to)
        throw EngineError(QStringLiteral("Não há páginas para gravar no intervalo %1 a %2.").arg(from).arg(to));

    OutputFile output(path, options.output);
    QPdfWriter writer(output.device());
    writer.setResolution(options.resolution);
    writer.setTitle(options.title);
    writer.setCreator(QStringLiteral("R20"));
    writer.setPageLayout(QPageLayout(QPageSize(document.pageSizeMm, QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EngineError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    const PageTransform transform = PageTransform::forResolution(options.resolution);
    PaintCache cache;
    int written = 0;
    for (int n = from; n <= to; ++n) {
        if (n > from)
            writer.newPage();
        paintPage(document.page(n - 1), painter, transform, &cache);
        ++written;
        if (options.progress && !options.progress(written, to - from + 1))
            break;
    }
    if (!painter.end())
        throw EngineError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(QDir::toNativeSeparators(path)));
    output.commit();
    return written;
}

} // namespace r20::engine
