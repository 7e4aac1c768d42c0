// The preview window's saving and exporting: the document shown as PDF
// (PDF/A too when the caller gives an archival writer) and the report's rows
// as a file of each output of route Rows (the spreadsheet) the caller gives
// a writer for. The file dialog opens in the user's Documents folder with
// the name R20_<first date>_<last date>.
#pragma once

#include "common/ReportOutput.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace r20::engine {
class Document;
} // namespace r20::engine

class PageViewer;
class QWidget;

// What the caller adds to the preview's saving and exporting.
struct PreviewExports
{
    // Writes the document shown to `path`, as PDF/A when `archival`. Null:
    // plain PDF by the engine's writer, and no PDF/A offered.
    std::function<void(const QString &path, bool archival, const r20::engine::Document &document)> savePdf;
    // Writes the report's rows to `path` as the file of an output of route
    // Rows (ReportOutput.h), by kind. Without one: that output is not offered.
    QMap<r20::ReportOutputKind, std::function<void(const QString &path)>> exportRows;
    // The report's period, for the proposed file name; null dates leave it out.
    QDate firstDate;
    QDate lastDate;
    // Where a signature of the saved PDF says it was made (the company's city).
    QString signingLocation;
};

class PreviewExporter
{
public:
    // `viewer` gives the document; `window` parents the boxes and dialogs.
    PreviewExporter(PageViewer *viewer, QWidget *window);

    void setExports(const PreviewExports &exports) { m_exports = exports; }
    const PreviewExports &exports() const { return m_exports; }
    // "R20_2026-03-01_2026-03-31" + suffix (".pdf", ".xlsx"): ISO dates
    // keep the name free of slashes and sort by period.
    QString defaultFileName(const QString &suffix) const;

    // Each waits for the last page, asks for the file and writes it; the
    // path written, or empty when nothing was (told in a box, or the user
    // cancelled).
    QString savePdf();
    // The file of `kind`, an output of route Rows, by the caller's writer.
    QString exportRows(r20::ReportOutputKind kind);

private:
    // False (with a message) when there is no complete document to write.
    bool documentComplete();
    QString askFileName(const QString &caption, const QStringList &filters, QString *filter);

    PageViewer *m_viewer;
    QWidget *m_window;
    PreviewExports m_exports;
};
