#include "LibraryRuntime.h"

#include "ConnectionText.h"
#include "Connection.h"
#include "DeferredInit.h"
#include "Errors.h"
#include "Global_Library.h"
#include "LibraryOwned.h"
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
    g_ownApplication = new QApplication(g_argc, g_argv);
}

void refuseAfterExit()
{
    if (g_state == State::ShutDown)
        throw GeneralError(QStringLiteral(
            "LibExit has already run: the library's session no longer exists"));
}

} // namespace

State state() { return g_state; }

void moduleInitialisation() { InicializaMapeamentos(); }

void moduleFinalisation() { FinalizaMapeamentos(); }

void ensureStarted()
{
    refuseAfterExit();
    if (g_state == State::Started)
        return;
    ensureApplication();
    r20::deferred::runInits();
    Global_Library = new TGlobal_Library();
    // F_PesquisaGlobal7, then F_PesquisaGlobal7Report, hidden; the
    // application object frees them should LibExit never come.
    r20::createSearchDialogs(QCoreApplication::instance());
    setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    g_state = State::Started;
}

void dbSyncXE(const char *connectionText)
{
    ensureStarted();
    const ConnectionText text = ConnectionText::fromHostBytes(connectionText);
    Connection &c = *Global_Library->DBXConnection;
    c.setDatabase(text.value(QStringLiteral("SERVER NAME")));
    c.setUserName(text.value(QStringLiteral("USER NAME")));
    c.setPassword(text.value(QStringLiteral("PASSWORD")));
    c.setParam(QStringLiteral("DEFAULT COMPANY"), text.value(QStringLiteral("DEFAULT COMPANY")));
    c.open();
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
    return r20::reports::geraPdf(filterText ? QString::fromUtf8(filterText) : QString(),
                                 QString::fromUtf8(pdfPath));
}

void libExit()
{
    if (g_state != State::Started) {
        g_state = State::ShutDown;
        return;
    }
    g_state = State::ShutDown;
    // 1. F_PesquisaGlobal7, 2. F_PesquisaGlobal7Report.
    r20::destroySearchDialogs();
    delete Global_Library;
    Global_Library = nullptr;
    r20::deferred::runFinals();
    // What unloading did to the application object happens here, since the
    // library stays resident after dlclose: the forms it still owns go (the
    // modeless report windows), then the QApplication when the library made
    // it; the host's own is left alone.
    r20::owned::releaseAll();
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

} // namespace r20::runtime
