/*
 * Takes a report from the viewer to a file the user chooses. Both the PDF and the rows path make
 * the viewer finish generating, then ask for a name through askFileName(), and only then write, so
 * an empty path back means nothing was written. The PDF path also refuses an empty or cancelled
 * document, since it writes the viewer's own pages. The writers and the period in the proposed
 * name come from m_exports, which has to be set before either path can use them.
 */
#include "PreviewExporter.h"

#include "PageViewer.h"
#include "UiServices.h"
#include "common/ReportOutput.h"

#include "engine/DisplayList.h"
#include "engine/PdfExport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

PreviewExporter::PreviewExporter(PageViewer *viewer, QWidget *window) : m_viewer(viewer), m_window(window) {}

namespace {

QString fileFilter(r20::ReportOutputKind kind) { return QString::fromUtf8(r20::reportOutput(kind).file.filter); }
QString dialogTitle(r20::ReportOutputKind kind) { return QString::fromUtf8(r20::reportOutput(kind).file.dialogTitle); }

} // namespace

QString PreviewExporter::defaultFileName(const QString &suffix) const
{
    QString name = QStringLiteral("R20");
    // Each date is tested by itself: with only a valid first date the name becomes
    // "R20_2026-03-01.pdf".
    if (m_exports.firstDate.isValid())
        name += u'_' + m_exports.firstDate.toString(Qt::ISODate);
    if (m_exports.lastDate.isValid())
        name += u'_' + m_exports.lastDate.toString(Qt::ISODate);
    return name + suffix;
}

bool PreviewExporter::documentComplete()
{
    // The viewer shows a failed generation itself, so no second box is raised here.
    if (!m_viewer->completeGeneration())
        return false;
    const auto doc = m_viewer->document();
    if (!doc || doc->pageCount() == 0) {
        r20::UiServices::message(m_window, QMessageBox::Warning, QString(),
                                 QStringLiteral("Não há páginas geradas para gravar."));
        return false;
    }
    if (doc->cancelled) {
        // A record kept for inspections must not be a silent excerpt.
        r20::UiServices::message(
            m_window, QMessageBox::Warning, QString(),
            QStringLiteral("A geração foi cancelada: o relatório tem só as %1 primeiras páginas e não é gravado. "
                           "Feche e visualize de novo para gerá-lo por inteiro.")
                .arg(doc->pageCount()));
        return false;
    }
    return true;
}

QString PreviewExporter::askFileName(const QString &caption, const QStringList &filters, QString *filter)
{
    // A dialog asked for a folder that does not exist opens in the current
    // one instead: the Documents folder is made when the user has none.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::homePath();
    // Cuts the extension out of the first filter: a filter ending in "(*.pdf)" leaves ".pdf". That
    // filter must hold a single pattern, since everything up to the closing parenthesis is taken.
    const QString suffix = filters.first().section(QStringLiteral("(*"), 1).section(u')', 0, 0);
    r20::SaveFileRequest request;
    request.parent = m_window;
    request.caption = caption;
    request.path = QDir(dir).filePath(defaultFileName(suffix));
    request.filters = filters;
    request.selectedFilter = filters.first();
    const r20::SaveFileAnswer answer = r20::UiServices::saveFileName(request);
    *filter = answer.filter;
    // A name typed without an extension gets the first filter's, even when another filter was
    // chosen; a cancelled dialog's empty path must stay empty.
    QString path = answer.path;
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

QString PreviewExporter::savePdf()
{
    if (!documentComplete())
        return QString();
    QStringList filters{fileFilter(r20::ReportOutputKind::Pdf)};
    if (m_exports.savePdf)
        filters << fileFilter(r20::ReportOutputKind::PdfA);
    QString filter;
    const QString path = askFileName(dialogTitle(r20::ReportOutputKind::Pdf), filters, &filter);
    if (path.isEmpty())
        return QString();
    const auto doc = m_viewer->document();
    if (m_exports.savePdf) {
        // PDF/A is the second filter, present exactly when this writer is set, so comparing with
        // it tells which format was picked.
        m_exports.savePdf(path, filter == filters.value(1), *doc);
    } else {
        r20::engine::PdfOptions options;
        options.title = QStringLiteral("R20");
        r20::engine::writePdf(*doc, path, options);
    }
    return path;
}

QString PreviewExporter::exportRows(r20::ReportOutputKind kind)
{
    // A kind without a writer yields an empty function, and the call ends before any waiting or
    // dialog.
    const auto write = m_exports.exportRows.value(kind);
    if (!write)
        return QString();
    // The report's band logic moves the rows while it runs.
    if (!m_viewer->completeGeneration())
        return QString();
    QString filter;
    const QString path = askFileName(dialogTitle(kind), {fileFilter(kind)}, &filter);
    if (path.isEmpty())
        return QString();
    write(path);
    return path;
}
