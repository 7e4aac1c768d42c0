#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace r20::engine {

class Document;
class Report;

// Printing for the report engine: the print dialog (printer, page range,
// copies, output to a file) and a progress dialog with a cancel button
// while pages are sent. Everything runs on the GUI thread; the progress
// dialog keeps the event loop turning between pages.
class PrintJob
{
public:
    explicit PrintJob(QWidget *parent = nullptr);
    ~PrintJob();

    // Sets up `printer` for the engine's pages: full-page coordinates, the
    // job name "Report", paper from the report, no duplex. The default output file,
    // when the user prints to a file, is Report.pdf in the documents folder.
    static void preparePrinter(QPrinter &printer, const Document &document);

    // Shows the print dialog for a document of `pageCount` pages; true when
    // the user accepted.
    bool execPrintDialog(QPrinter &printer, int pageCount);

    // Sends the pages in the printer's range, honouring copies and
    // collation. Returns false when the user cancelled (the printer job is
    // aborted). Throws EngineError when the printer cannot be started. A
    // PDF file (print to file) is written through OutputFile with the PDF
    // rules: it replaces a PDF (or a new path) whole at the end of the job,
    // and a cancelled or failed job leaves the file that was there; a
    // failed write throws EngineError with the system's reason.
    bool send(const Document &document, QPrinter &printer);

    // The whole action: generate the report afresh (handlers run again),
    // show the print dialog, send. Returns false when the user cancelled
    // at any step. `printer`, when given, carries settings in and out
    // (a caller may keep it between jobs); otherwise a default one is used.
    bool print(Report &report, QPrinter *printer = nullptr);

    // Sends `document` to the print queue `queue` (a CUPS destination, through
    // Qt's print support) with `copies` copies, collated, without any dialog
    // or progress window: for unattended runs. Returns the number of pages
    // sent. Throws EngineError when Qt's print support for the system's
    // printers is not there, the print server lists no queue (stopped), the
    // queue is unknown, or the job cannot be started or handed over.
    static int printUnattended(const Document &document, const QString &queue, int copies);

    // The progress dialog while pages are sent (object name "PrintProgress"),
    // for tests that press its cancel button; null outside send().
    QWidget *progressDialog() const;

private:
    bool sendPages(const Document &document, QPrinter &printer, bool interactive);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
