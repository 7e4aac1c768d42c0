#include "PdfExport.h"

#include "DisplayList.h"
#include "EngineError.h"
#include "PagePainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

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

int writePdf(const Document &document, const QString &path, const PdfOptions &options)
{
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
