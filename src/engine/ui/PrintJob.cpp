#include "PrintJob.h"

#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/OutputFile.h"
#include "engine/PagePainter.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScopeGuard>

#include <optional>

#include <cups/cups.h>

namespace r20::engine {

struct PrintJob::Private
{
    QWidget *parent = nullptr;
    QPointer<QProgressDialog> progress;
};

PrintJob::PrintJob(QWidget *parent) : d(std::make_unique<Private>()) { d->parent = parent; }
PrintJob::~PrintJob() = default;

QWidget *PrintJob::progressDialog() const { return d->progress; }

void PrintJob::preparePrinter(QPrinter &printer, const Document &document)
{
    printer.setDocName(QStringLiteral("Report"));
    printer.setFullPage(true);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPageLayout(QPageLayout(QPageSize(document.pageSizeMm, QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    if (printer.outputFileName().isEmpty() && printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(defaultPdfPath());
}

bool PrintJob::execPrintDialog(QPrinter &printer, int pageCount)
{
    QPrintDialog dialog(&printer, d->parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setFromTo(1, qMax(1, pageCount));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintJob::send(const Document &document, QPrinter &printer) { return sendPages(document, printer, true); }

int PrintJob::printUnattended(const Document &document, const QString &queue, int copies)
{
    if (queue.trimmed().isEmpty())
        throw EngineError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    if (copies < 1 || copies > 999)
        throw EngineError(QStringLiteral("Número de cópias inválido: %1 (de 1 a 999).").arg(copies));
    // Qt lists no printer when the server is down, when it has none and when
    // its CUPS plugin is missing: ask the server (the one CUPS_SERVER or
    // client.conf names) directly, so the message says which it is.
    const QString server = QString::fromLocal8Bit(cupsServer());
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        throw EngineError(QStringLiteral("O servidor de impressão (CUPS) em %1 não responde: não foi "
                                         "possível imprimir na fila '%2'.")
                              .arg(server, queue));
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList serverQueues;
    for (int i = 0; i < count; ++i)
        serverQueues << QString::fromUtf8(dests[i].name);
    cupsFreeDests(count, dests);
    httpClose(http);
    if (!serverQueues.contains(queue))
        throw EngineError(QStringLiteral("Fila de impressão desconhecida: '%1' (filas do servidor %2: %3).")
                              .arg(queue, server,
                                   serverQueues.isEmpty() ? QStringLiteral("nenhuma")
                                                          : serverQueues.join(QStringLiteral(", "))));

    // Without Qt's CUPS plugin the queue is not there for Qt, and a printer
    // would silently become a PDF writer: nothing would reach the queue.
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    QPrinter printer(info, QPrinter::HighResolution);
    if (info.isNull() || printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != queue)
        throw EngineError(QStringLiteral("O suporte de impressão do Qt para CUPS (plugin "
                                         "libcupsprintersupport) não está disponível: nada pode ser "
                                         "enviado à fila '%1'.")
                              .arg(queue));
    preparePrinter(printer, document);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setCopyCount(copies);
    printer.setCollateCopies(true);
    PrintJob job;
    job.sendPages(document, printer, false);
    return document.pageCount() * copies;
}

bool PrintJob::sendPages(const Document &document, QPrinter &printer, bool interactive)
{
    const int count = document.pageCount();
    int from = 1;
    int to = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = printer.toPage() > 0 ? qMin(count, printer.toPage()) : count;
    }
    if (count == 0 || from > to)
        throw EngineError(QStringLiteral("Não há páginas para imprimir no intervalo %1 a %2.").arg(from).arg(to));

    // Copies are sent by us: not every printer driver (nor PDF output)
    // makes them itself.
    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    // The caller's printer keeps its settings for the next job.
    const auto restore = qScopeGuard([&printer, copies] { printer.setCopyCount(copies); });
    const bool collate = printer.collateCopies();
    std::vector<int> sequence;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int n = from; n <= to; ++n)
                sequence.push_back(n);
    } else {
        for (int n = from; n <= to; ++n)
            for (int c = 0; c < copies; ++c)
                sequence.push_back(n);
    }

    // Printing to a PDF file goes through OutputFile like every other
    // output: the file is replaced whole when the job ends, and stays as it
    // was when the job is cancelled or a write fails.
    std::unique_ptr<OutputFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice *device = &printer;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        file = std::make_unique<OutputFile>(printer.outputFileName(), pdfOutputRules());
        pdf = std::make_unique<QPdfWriter>(file->device());
        pdf->setResolution(printer.resolution());
        pdf->setTitle(printer.docName());
        pdf->setCreator(QStringLiteral("R20"));
        pdf->setPageLayout(printer.pageLayout());
        device = pdf.get();
    }
    QPainter painter;
    if (!painter.begin(device))
        throw EngineError(QStringLiteral("Não foi possível iniciar a impressão."));

    // Unattended, nobody could press Cancel: no window at all.
    std::optional<QProgressDialog> progress;
    if (interactive) {
        progress.emplace(QStringLiteral("Imprimindo..."), QStringLiteral("Cancelar"), 0, int(sequence.size()), d->parent);
        progress->setObjectName(QStringLiteral("PrintProgress"));
        progress->setWindowTitle(QStringLiteral("Impressão"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        d->progress = &*progress;
    }

    const PageTransform transform = PageTransform::forResolution(pdf ? pdf->resolution() : printer.resolution());
    PaintCache cache;
    bool cancelled = false;
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (progress) {
            progress->setValue(int(i));
            progress->setLabelText(QStringLiteral("Imprimindo página %1 de %2...").arg(i + 1).arg(sequence.size()));
            QCoreApplication::processEvents();
            if (progress->wasCanceled()) {
                cancelled = true;
                break;
            }
        }
        if (i > 0)
            device->newPage();
        paintPage(document.page(sequence[i] - 1), painter, transform, &cache);
    }
    d->progress = nullptr;
    if (cancelled) {
        if (!pdf)
            printer.abort();
        painter.end();
        return false; // a PDF file is dropped with `file`
    }
    if (progress)
        progress->setValue(int(sequence.size()));
    // For a print queue this hands the job over: a server gone meanwhile
    // shows here.
    const bool ended = painter.end();
    if (!interactive && (!ended || printer.printerState() == QPrinter::Error))
        throw EngineError(QStringLiteral("O trabalho de impressão não foi aceito pela fila '%1'.")
                              .arg(printer.printerName()));
    if (file)
        file->commit();
    return true;
}

bool PrintJob::print(Report &report, QPrinter *printer)
{
    QProgressDialog generating(QStringLiteral("Gerando página 1..."), QStringLiteral("Cancelar"), 0, 0, d->parent);
    generating.setObjectName(QStringLiteral("GenerateProgress"));
    generating.setWindowModality(Qt::WindowModal);
    generating.setMinimumDuration(500);
    GenerateOptions options;
    options.progress = [&](int pages) {
        generating.setLabelText(QStringLiteral("Gerando página %1...").arg(pages + 1));
        QCoreApplication::processEvents();
    };
    options.cancelRequested = [&] { return generating.wasCanceled(); };
    const std::shared_ptr<const Document> document = report.generate(options);
    generating.close();
    if (document->cancelled)
        return false;

    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    preparePrinter(*printer, *document);
    if (!execPrintDialog(*printer, document->pageCount()))
        return false;
    return send(*document, *printer);
}

} // namespace r20::engine
