#pragma once

#include "OutputFile.h"
#include "Report.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace r20::engine {

class Document;

// The rules for a PDF output: replaces only an existing PDF (or an empty
// file) unless `force`; never one of `protectedFiles`.
OutputRules pdfOutputRules(bool force = false, const QStringList &protectedFiles = {});

struct PdfOptions
{
    QString title = QStringLiteral("Report"); // document title (the print job's name)
    int fromPage = 0;                         // 1-based, inclusive; 0 = first
    int toPage = 0;                           // 0 = last
    int resolution = 1200;                    // dpi of the PDF's coordinate space
    // Called after each page is written with (pages written, pages to write;
    // 0 while a report is still being generated); returning false stops the
    // export (the file then holds the pages so far).
    std::function<bool(int, int)> progress;
    // What the output may replace. By default an existing file is replaced
    // only when it is a PDF (starts with "%PDF-") or is empty.
    OutputRules output = pdfOutputRules();
    // Archival output: PDF/A-1b (fonts embedded whole, an sRGB output
    // intent) with the document information below, written alike in the
    // information dictionary and in the XMP packet. Two exports of the same
    // pages and metadata differ only in the creation time (when `created`
    // differs) and the document id.
    bool pdfA = false;
    QString author;
    QString subject;
    QString keywords;
    QDateTime created; // invalid: the local clock
    // writePdf(Report&) only: called once, before the first page is
    // written, when the report's beforePrint has run, to fill what is known
    // only then (an archival PDF's metadata holds the captions); the file is
    // then opened at the first page rather than before the generation.
    std::function<void(PdfOptions &)> completeAtFirstPage;
};

// The user's documents folder + "/Report.pdf": where a PDF goes unless the
// user picks another file.
QString defaultPdfPath();

// Replays `document` into a PDF file with fonts embedded (subsets), through
// OutputFile: the file at `path` is replaced whole or not at all. Throws
// EngineError when the path is refused (options.output), the file cannot be
// written (with the system's reason) or the range is empty; the previous
// file is then untouched. Returns the number of pages written.
int writePdf(const Document &document, const QString &path, const PdfOptions &options = {});

// Generates `report` and writes each page into the PDF as soon as it is
// finished, keeping none: the memory of the export does not grow with its
// page count. The same file as writePdf(*report.generate(generate), ...);
// pages outside options' range are made and dropped. `generate`'s own
// pageFinished is not called. Errors as writePdf's, and any exception of
// the generation (the previous file is then untouched).
int writePdf(Report &report, const QString &path, const PdfOptions &options = {},
             GenerateOptions generate = {});

} // namespace r20::engine
