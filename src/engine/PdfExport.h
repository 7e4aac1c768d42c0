#pragma once

#include <QString>

#include <functional>

namespace r20::engine {

class Document;

struct PdfOptions
{
    QString title = QStringLiteral("Report");   // document title (the print job's name)
    int fromPage = 0;                            // 1-based, inclusive; 0 = first
    int toPage = 0;                              // 0 = last
    int resolution = 1200;                       // dpi of the PDF's coordinate space
    // Called after each page is written with (pages written, pages to write);
    // returning false stops the export (the file then holds the pages so far).
    std::function<bool(int, int)> progress;
};

// The user's documents folder + "/Report.pdf": where a PDF goes unless the
// user picks another file.
QString defaultPdfPath();

// Replays `document` into a PDF file with fonts embedded (subsets).
// Throws EngineError when the file cannot be written or the range is empty.
// Returns the number of pages written.
int writePdf(const Document &document, const QString &path, const PdfOptions &options = {});

} // namespace r20::engine
