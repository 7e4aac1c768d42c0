#include "PrintJob.h"

#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/OutputFile.h"
#include "engine/PagePainter.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"

#include "common/TempFileCleanup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <vector>

#include <cups/cups.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace r20::engine {

namespace {

constexpr const char *kJobName = "Report";
// The resolution print to file and the unattended job paint at (that of a
// high-resolution QPrinter).
constexpr int kJobResolution = 1200;

// Copies are sent by us: not every printer driver (nor PDF output) makes
// them itself.
std::vector<int> pageSequence(int from, int to, int copies, bool collate)
{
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
    return sequence;
}

QPageLayout pageLayout(const Document &document)
{
    return QPageLayout(QPageSize(document.pageSizeMm, QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The unattended job's file, painted as print to file paints it (same
// resolution, layout and document name), through OutputFile: a write the
// disk refuses is an error here, before anything is sent.
void writeJobPdf(const Document &document, const std::vector<int> &sequence, const QString &path)
{
    OutputFile file(path, pdfOutputRules());
    QPdfWriter pdf(file.device());
    pdf.setResolution(kJobResolution);
    pdf.setTitle(kJobName);
    pdf.setCreator(QStringLiteral("R20"));
    pdf.setPageLayout(pageLayout(document));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw EngineError(QStringLiteral("Não foi possível iniciar a impressão."));
    const PageTransform transform = PageTransform::forResolution(kJobResolution);
    PaintCache cache;
    for (size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        paintPage(document.page(sequence[i] - 1), painter, transform, &cache);
    }
    if (!painter.end())
        throw EngineError(QStringLiteral("Não foi possível gravar o trabalho de impressão \"%1\".")
                              .arg(QDir::toNativeSeparators(path)));
    file.commit();
}

// The print server as a user would name it in CUPS_SERVER: a socket's path,
// or host:port with the port always shown (libcups keeps the port apart).
QString serverName()
{
    const QString host = QString::fromLocal8Bit(cupsServer());
    if (host.startsWith(QLatin1Char('/')))
        return host;
    const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    return QStringLiteral("%1:%2").arg(ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host).arg(ippPort());
}

// Why a connection to the print server fails, as the system says it:
// libcups reports every failed connection as "host is down", which does not
// tell a missing socket from a refused port or a silent address.
int connectionError(int timeoutMs)
{
    http_addrlist_t *addresses =
        httpAddrGetList(cupsServer(), AF_UNSPEC, QByteArray::number(ippPort()).constData());
    if (!addresses)
        return EHOSTDOWN;
    int error = EHOSTDOWN;
    for (http_addrlist_t *a = addresses; a; a = a->next) {
        const int fd = ::socket(a->addr.addr.sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = ::connect(fd, &a->addr.addr, socklen_t(httpAddrLength(&a->addr))) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            socklen_t size = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        ::close(fd);
        if (error == 0)
            break;
    }
    httpAddrFreeList(addresses);
    return error;
}

using IppMessage = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// One connection to the print server for one unattended job, every wait on
// it bounded by the timeout. Each failure throws EngineError naming the
// server and what failed.
class CupsServer
{
public:
    CupsServer(const QString &queue, int timeoutSeconds)
        : m_name(serverName()), m_queue(queue), m_timeout(timeoutSeconds)
    {
        // A zero wait only looks the address up; the connection is made
        // below, where its failure can be told apart.
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!m_http)
            throw unreachable(QStringLiteral("endereço desconhecido"));
        httpSetTimeout(m_http, m_timeout, nullptr, nullptr);
        if (httpReconnect2(m_http, m_timeout * 1000, nullptr) != 0) {
            const int error = connectionError(m_timeout * 1000);
            const QString reason = connectionFailure(error ? error : httpError(m_http));
            // No destructor runs for an object whose constructor throws.
            httpClose(m_http);
            m_http = nullptr;
            throw unreachable(reason);
        }
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", m_queue.toUtf8().constData());
        m_uri = uri;
        char scheme[32], user[256], host[256], resource[HTTP_MAX_URI];
        int port = 0;
        httpSeparateURI(HTTP_URI_CODING_NONE, uri, scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                        &port, resource, sizeof resource);
        m_resource = resource;
    }
    ~CupsServer() { httpClose(m_http); }
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // The queue must be one the server has. Returns the queue's state
    // message (why it rejects jobs, when it does), for a refusal's message.
    QString checkQueue()
    {
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        addTarget(request);
        static const char *const wanted[] = {"printer-name", "printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        const IppMessage response = send(request, m_resource, -1, false);
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            throw unknownQueue();
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
            throw refused(QString());
        ipp_attribute_t *message =
            ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
        return message ? QString::fromUtf8(ippGetString(message, 0, nullptr)) : QString();
    }

    // Sends the PDF in `job` as one Print-Job: the server takes the job
    // with its document whole or not at all.
    void submit(QFile &job, const QString &stateMessage)
    {
        ipp_t *request = ippNewRequest(IPP_OP_PRINT_JOB);
        addTarget(request);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, kJobName);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "sides", nullptr, "one-sided");
        const IppMessage response = send(request, m_resource, job.handle(), true);
        const ipp_status_t status = ippGetStatusCode(response.get());
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            throw unknownQueue();
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
            throw refused(stateMessage);
        // A job the server gave no number is a job nobody can follow or
        // cancel: not one to report as sent.
        if (ippGetInteger(ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER), 0) <= 0)
            throw EngineError(QStringLiteral("O servidor de impressão (CUPS) em %1 não informou o número do "
                                             "trabalho enviado à fila '%2': não se sabe se será impresso.")
                                  .arg(m_name, m_queue));
    }

private:
    void addTarget(ipp_t *request) const
    {
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, m_uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    }

    // The server's answer, whatever its IPP status; no answer (or an HTTP
    // refusal) throws. `job`: whether a job was on its way, which the
    // message must not claim was lost or kept.
    IppMessage send(ipp_t *request, const QByteArray &resource, int fd, bool job)
    {
        QElapsedTimer waited;
        waited.start();
        IppMessage response(cupsDoIORequest(m_http, request, resource.constData(), fd, -1), &ippDelete);
        if (response)
            return response;
        const int error = httpError(m_http);
        const ipp_status_t status = cupsLastError();
        QString what;
        if (error == ETIMEDOUT || (error == 0 && waited.elapsed() >= qint64(m_timeout) * 1000))
            what = silence();
        else if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED
                 || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED)
            throw refused(QString());
        else
            what = error ? connectionFailure(error) : QString::fromUtf8(cupsLastErrorString());
        if (!job)
            throw unreachable(what);
        throw EngineError(QStringLiteral("O servidor de impressão (CUPS) em %1 não responde: %2. O trabalho "
                                         "para a fila '%3' não foi confirmado.")
                              .arg(m_name, what, m_queue));
    }

    QString silence() const
    {
        return QStringLiteral("nenhuma resposta em %1 s (R20_PRINT_TIMEOUT)").arg(m_timeout);
    }

    QString connectionFailure(int error) const
    {
        switch (error) {
        case ETIMEDOUT:
            return silence();
        case ECONNREFUSED:
            return QStringLiteral("conexão recusada");
        case ENOENT:
            return QStringLiteral("o socket não existe");
        case EHOSTUNREACH:
        case ENETUNREACH:
            return QStringLiteral("endereço inalcançável");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
        }
    }

    EngineError unreachable(const QString &what) const
    {
        return EngineError(QStringLiteral("O servidor de impressão (CUPS) em %1 não responde: %2. Nada foi "
                                          "enviado à fila '%3'.")
                               .arg(m_name, what, m_queue));
    }

    EngineError unknownQueue()
    {
        ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        QStringList queues;
        if (const IppMessage response(cupsDoRequest(m_http, request, "/"), &ippDelete); response) {
            for (ipp_attribute_t *a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a;
                 a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME))
                queues << QString::fromUtf8(ippGetString(a, 0, nullptr));
        }
        queues.sort();
        return EngineError(QStringLiteral("Fila de impressão desconhecida: '%1' (filas do servidor %2: %3).")
                               .arg(m_queue, m_name,
                                    queues.isEmpty() ? QStringLiteral("nenhuma") : queues.join(QStringLiteral(", "))));
    }

    // CUPS's own words for the refusal (the status message and the status
    // keyword), and the queue's state message when it says why.
    EngineError refused(const QString &stateMessage) const
    {
        QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
        const QString keyword = QString::fromUtf8(ippErrorString(cupsLastError()));
        if (reason.isEmpty() || reason == keyword)
            reason = keyword;
        else
            reason += QStringLiteral(" (%1)").arg(keyword);
        if (!stateMessage.trimmed().isEmpty())
            reason += QStringLiteral("; estado da fila: %1").arg(stateMessage.trimmed());
        return EngineError(QStringLiteral("A fila de impressão '%1' do servidor (CUPS) em %2 recusou o trabalho: "
                                          "%3. Nada foi impresso.")
                               .arg(m_queue, m_name, reason));
    }

    QString m_name;
    QString m_queue;
    int m_timeout;
    http_t *m_http = nullptr;
    QByteArray m_uri;
    QByteArray m_resource;
};

} // namespace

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
    printer.setDocName(QLatin1String(kJobName));
    printer.setFullPage(true);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPageLayout(pageLayout(document));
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

bool PrintJob::send(const Document &document, QPrinter &printer) { return sendPages(document, printer); }

int PrintJob::printUnattended(const Document &document, const QString &queue, int copies, int timeoutSeconds)
{
    if (queue.trimmed().isEmpty())
        throw EngineError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    if (copies < 1 || copies > 999)
        throw EngineError(QStringLiteral("Número de cópias inválido: %1 (de 1 a 999).").arg(copies));
    if (document.pageCount() == 0)
        throw EngineError(QStringLiteral("Não há páginas para imprimir."));

    CupsServer server(queue, qMax(1, timeoutSeconds));
    const QString stateMessage = server.checkQueue();

    // The job is the PDF this run would write, copies included: what
    // reaches the queue is what the file shows.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/r20-print-XXXXXX"));
    if (!dir.isValid())
        throw EngineError(QStringLiteral("Não foi possível criar a pasta temporária do trabalho de impressão: %1.")
                              .arg(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    // A TERM, INT or HUP meanwhile removes them as the end of this scope does.
    const QByteArray dirName = QFile::encodeName(dir.path()), jobName = QFile::encodeName(path);
    const TempFileGuard dirGuard(dirName.constData(), TempFileCleanup::Folder);
    const TempFileGuard jobGuard(jobName.constData());
    writeJobPdf(document, pageSequence(1, document.pageCount(), copies, true), path);
    QFile job(path);
    if (!job.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("Não foi possível ler o trabalho de impressão \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), job.errorString()));
    server.submit(job, stateMessage);
    return document.pageCount() * copies;
}

bool PrintJob::sendPages(const Document &document, QPrinter &printer)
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

    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    // The caller's printer keeps its settings for the next job.
    const auto restore = qScopeGuard([&printer, copies] { printer.setCopyCount(copies); });
    const std::vector<int> sequence = pageSequence(from, to, copies, printer.collateCopies());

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

    QProgressDialog progress(QStringLiteral("Imprimindo..."), QStringLiteral("Cancelar"), 0, int(sequence.size()),
                             d->parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(QStringLiteral("Impressão"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    d->progress = &progress;

    const PageTransform transform = PageTransform::forResolution(pdf ? pdf->resolution() : printer.resolution());
    PaintCache cache;
    bool cancelled = false;
    for (size_t i = 0; i < sequence.size(); ++i) {
        progress.setValue(int(i));
        progress.setLabelText(QStringLiteral("Imprimindo página %1 de %2...").arg(i + 1).arg(sequence.size()));
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            cancelled = true;
            break;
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
    progress.setValue(int(sequence.size()));
    painter.end();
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
