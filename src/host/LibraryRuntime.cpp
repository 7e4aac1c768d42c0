#include "LibraryRuntime.h"

#include "ConnectionText.h"
#include "ProcessEnvironment.h"
#include "integration/UMapeamentoDadosParaJSON.h"
#include "lookup/SearchDialogs.h"
#include "reports/ReportEntry.h"
#include "session/Connection.h"
#include "session/DeferredInit.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/LibraryOwned.h"
#include "session/TaggedValue.h"

#include "common/DisplayProbe.h"

#include <QApplication>
#include <QThread>

#include <string>

#include <unistd.h>

namespace r20::runtime {
namespace {

State g_state = State::Loaded;
QApplication *g_ownApplication = nullptr;
// Why the library's own application object has no display: set when it runs
// offscreen because the display named does not answer (or none is named).
QString g_noDisplay;

// QApplication keeps references to these for its whole life.
int g_argc = 1;
char g_arg0[] = "libr20";
char *g_argv[] = {g_arg0, nullptr};

void ensureApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Forms need widgets, and Qt aborts the process when a widget is made
        // without a QApplication: refuse such a host with a clear error.
        if (!qobject_cast<QApplication *>(app))
            throw GeneralError(QStringLiteral(
                "The host's Qt application object is not a QApplication: the library "
                "cannot show its forms in this process"));
        return;
    }
    // Qt aborts the process when the display it connects to does not
    // answer (or none is named): a batch needs no display, so the library
    // then runs on the offscreen platform, and only the dialog is refused.
    // A platform the host chose is left to it.
    const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    g_noDisplay.clear();
    if (!chosen) {
        std::string tried;
        if (!displayAnswers(tried)) {
            g_noDisplay = tried.empty() ? QStringLiteral("nenhum display foi informado (DISPLAY e WAYLAND_DISPLAY vazios)")
                                        : QStringLiteral("o display \"%1\" não responde").arg(QString::fromLocal8Bit(tried.c_str()));
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            // Wayland alone: without its plugin Qt would try X and abort.
            qputenv("QT_QPA_PLATFORM", "wayland;offscreen");
        }
    }
    prepareRuntimeDir();
    g_ownApplication = new QApplication(g_argc, g_argv);
    if (!chosen && g_noDisplay.isEmpty() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        g_noDisplay = QStringLiteral("o display \"%1\" não pôde ser usado").arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!chosen)
        qunsetenv("QT_QPA_PLATFORM"); // child processes choose for themselves
}

// A deep copy: its buffer is shared with nothing that gets wiped.
QString ownCopy(const QString &s) { return QString(s.constData(), s.size()); }

} // namespace

State state() { return g_state; }

void checkCallingThread()
{
    // The process's main thread, or the thread of the host's own Qt
    // application: the only thread Qt lets own the application object.
    // Served on a thread that ends before the process does, Qt's data of
    // its main thread would be freed under it and the process corrupted at
    // exit.
    const QCoreApplication *app = QCoreApplication::instance();
    const bool served = app ? app->thread() == QThread::currentThread() : ::gettid() == ::getpid();
    if (!served)
        throw GeneralError(QStringLiteral(
            "Chamada recusada: a biblioteca R20 só atende a thread principal do programa (ou a da sua aplicação "
            "Qt, quando ele tem uma); esta chamada veio de outra thread e não mudou nada."));
}

void moduleInitialisation() { InicializaMapeamentos(); }

void moduleFinalisation() { FinalizaMapeamentos(); }

void ensureStarted()
{
    // After LibExit the library starts afresh: the host may unload it and
    // load it again (it stays resident, so loading runs nothing), or call
    // DBSyncXE again for a new session.
    if (g_state == State::Started)
        return;
    ensureApplication();
    applyProcessSettings();
    r20::deferred::runInits();
    Global_Library = new TGlobal_Library();
    // F_PesquisaGlobal7, then F_PesquisaGlobal7Report, hidden; the
    // application object frees them should LibExit never come.
    r20::createSearchDialogs(QCoreApplication::instance());
    setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    g_state = State::Started;
}

namespace {

void openSession(ConnectionText text)
{
    Connection &c = *Global_Library->DBXConnection;
    // The connection keeps copies of its own (the password too: it needs it
    // to connect again); the parsed text is cleared below.
    c.setDatabase(ownCopy(text.value(QStringLiteral("SERVER NAME"))));
    c.setUserName(ownCopy(text.value(QStringLiteral("USER NAME"))));
    c.setPassword(ownCopy(text.value(QStringLiteral("PASSWORD"))));
    c.setParam(QStringLiteral("DEFAULT COMPANY"), ownCopy(text.value(QStringLiteral("DEFAULT COMPANY"))));
    try {
        c.open();
    } catch (...) {
        text.wipe();
        throw;
    }
    text.wipe();
    // The driver's handle needs no password once connected.
    c.sqlDatabase().setPassword(QString());
}

} // namespace

void dbSyncXE(const char *connectionText)
{
    ensureStarted();
    openSession(ConnectionText::fromHostBytes(connectionText));
}

void openSessionUtf8(const char *connectionText)
{
    ensureStarted();
    openSession(ConnectionText::parse(connectionText ? QString::fromUtf8(connectionText) : QString()));
}

void setEmpresa(double codigoEmpresa)
{
    ensureStarted();
    Connection::beginAction();
    Global_Library->SetEmpresa(codigoEmpresa);
}

void openReport(bool modal)
{
    ensureStarted();
    // A window on the offscreen platform is seen by nobody and waits for
    // ever for an answer.
    if (!g_noDisplay.isEmpty())
        throw GeneralError(QStringLiteral("O relatório não pode ser mostrado: %1. Grave um PDF em vez de abrir a tela.")
                               .arg(g_noDisplay));
    Connection::beginAction();
    r20::reports::Ex_F_RRastreabilidadeSinteseDesossaV6(modal);
}

int writeReportPdf(const char *filterText, const char *pdfPath)
{
    ensureStarted();
    Connection::beginAction();
    if (!pdfPath)
        throw GeneralError(QStringLiteral("Nenhum arquivo PDF foi informado."));
    // A name that is not UTF-8 would be written under another name (its
    // broken bytes replaced): refuse it instead.
    const QByteArray pathBytes(pdfPath);
    const QString path = QString::fromUtf8(pathBytes);
    if (path.toUtf8() != pathBytes)
        throw GeneralError(QStringLiteral("Nome do arquivo PDF inválido (não é UTF-8): %1")
                               .arg(QString::fromLatin1(pathBytes.toPercentEncoding("/ "))));
    return r20::reports::geraPdf(filterText ? QString::fromUtf8(filterText) : QString(), path);
}

int printReport(const char *filterText, const char *queue, int copies)
{
    ensureStarted();
    Connection::beginAction();
    if (!queue || !*queue)
        throw GeneralError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    const QByteArray queueBytes(queue);
    const QString name = QString::fromUtf8(queueBytes);
    if (name.toUtf8() != queueBytes)
        throw GeneralError(QStringLiteral("Nome da fila de impressão inválido (não é UTF-8): %1")
                               .arg(QString::fromLatin1(queueBytes.toPercentEncoding())));
    return r20::reports::imprime(filterText ? QString::fromUtf8(filterText) : QString(), name, copies);
}

void libExit()
{
    if (g_state != State::Started) {
        g_state = State::ShutDown;
        return;
    }
    g_state = State::ShutDown;
    // The search dialogs first (F_PesquisaGlobal7, then
    // F_PesquisaGlobal7Report): they use the session, which goes next.
    r20::destroySearchDialogs();
    {
        // The connection's copy of the password (the driver's handle shares
        // its buffer) is overwritten before the session goes.
        Connection &c = *Global_Library->DBXConnection;
        QString password = c.password();
        c.removeParam(QStringLiteral("Password"));
        ConnectionText::wipe(password);
    }
    delete Global_Library;
    Global_Library = nullptr;
    r20::deferred::runFinals();
    // What unloading did to the application object happens here, since the
    // library stays resident after dlclose: the forms it still owns go (the
    // modeless report windows), then the QApplication when the library made
    // it; the host's own is left alone.
    r20::owned::releaseAll();
    releaseProcessSettings();
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

} // namespace r20::runtime
