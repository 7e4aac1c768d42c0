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

    // Sends `document` to the print queue `queue` of the CUPS server the
    // system names (CUPS_SERVER, client.conf) with `copies` copies, collated,
    // without any dialog or progress window: for unattended runs. The pages
    // are written as one PDF (what writePdf would write, repeated per copy)
    // and submitted with IPP; the job counts as sent only when the server
    // answers with a job id and a successful status. Every wait for the
    // server (connecting, each answer) lasts at most `timeoutSeconds`.
    // Returns the number of pages sent. Throws EngineError naming the server
    // (socket path or host:port) and what failed: the server cannot be
    // reached or does not answer in time, the queue is unknown (the message
    // lists the server's queues), or the server refused the job (with
    // CUPS's reason and status, e.g. a queue rejecting jobs).
    static int printUnattended(const Document &document, const QString &queue, int copies,
                               int timeoutSeconds = 30);

    // The progress dialog while pages are sent (object name "PrintProgress"),
    // for tests that press its cancel button; null outside send().
    QWidget *progressDialog() const;

private:
    bool sendPages(const Document &document, QPrinter &printer);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
