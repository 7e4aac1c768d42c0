#include "LibraryRuntime.h"

#include "Connection.h"
#include "ConnectionText.h"
#include "DeferredInit.h"
#include "Errors.h"
#include "Global_Library.h"
#include "LibraryOwned.h"
#include "ProcessEnvironment.h"
#include "ReportEntry.h"
#include "SearchDialogs.h"
#include "TaggedValue.h"
#include "UMapeamentoDadosParaJSON.h"

#include <QApplication>

namespace r20::runtime {
namespace {

State g_state = State::Loaded;
QApplication *g_ownApplication = nullptr;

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
    // Without a display the default (xcb) platform aborts the process:
    // batch runs get the offscreen platform instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareRuntimeDir();
    g_ownApplication = new QApplication(g_argc, g_argv);
}

// A deep copy: its buffer is shared with nothing that gets wiped.
QString ownCopy(const QString &s) { return QString(s.constData(), s.size()); }

} // namespace

State state() { return g_state; }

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
