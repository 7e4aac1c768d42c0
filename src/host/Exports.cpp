// The four C exports, and this build's batch PDF export. They catch nothing: errors reach the host as C++
// exceptions (std::exception, what() in UTF-8). The C-safe set below catches everything at the
// boundary and keeps the message instead.
#define R20_BUILDING_LIBRARY
#include "r20_exports.h"

#include "LibraryRuntime.h"

#include <exception>
#include <string>

namespace {
// Module initialisation and finalisation, at load and at process end (the
// library stays resident after dlclose).
struct ModuleLifetime
{
    ModuleLifetime() { r20::runtime::moduleInitialisation(); }
    ~ModuleLifetime() { r20::runtime::moduleFinalisation(); }
} g_module;

// The message of the thread's last failed call of the C-safe set.
thread_local std::string t_lastError;

// Runs one step of the C-safe set: whatever it throws becomes R20_ERROR and
// a message, and nothing escapes towards a caller that cannot catch it.
template <typename Step>
int safely(Step step) noexcept
{
    try {
        step();
        t_lastError.clear();
        return R20_OK;
    } catch (const std::exception &e) {
        try {
            t_lastError = e.what();
            if (t_lastError.empty())
                t_lastError = "erro sem mensagem";
        } catch (...) {
            t_lastError.clear();
        }
    } catch (...) {
        try {
            t_lastError = "erro desconhecido";
        } catch (...) {
            t_lastError.clear();
        }
    }
    return R20_ERROR;
}

} // namespace

extern "C" {

R20_REGISTER void DBSyncXE(int32_t, int32_t, const char *connectionText)
{
    r20::runtime::checkCallingThread();
    r20::runtime::dbSyncXE(connectionText);
}

R20_STDCALL void SetEmpresa(double codigoEmpresa)
{
    r20::runtime::checkCallingThread();
    r20::runtime::setEmpresa(codigoEmpresa);
}

R20_REGISTER void Ex_F_RRastreabilidadeSinteseDesossaV6(int32_t, uint8_t modal)
{
    r20::runtime::checkCallingThread();
    r20::runtime::openReport(modal != 0);
}

void LibExit(void)
{
    r20::runtime::checkCallingThread();
    r20::runtime::libExit();
}

int R20_GeraPdf(const char *filterText, const char *pdfPath)
{
    r20::runtime::checkCallingThread();
    return r20::runtime::writeReportPdf(filterText, pdfPath);
}

int R20_OpenSession(const char *connectionTextUtf8)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        r20::runtime::openSessionUtf8(connectionTextUtf8);
    });
}

int R20_SetCompany(double codigoEmpresa)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        r20::runtime::setEmpresa(codigoEmpresa);
    });
}

int R20_WritePdf(const char *filterText, const char *pdfPath, int *pages)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        const int written = r20::runtime::writeReportPdf(filterText, pdfPath);
        if (pages)
            *pages = written;
    });
}

int R20_Exit(void)
{
    return safely([] {
        r20::runtime::checkCallingThread();
        r20::runtime::libExit();
    });
}

int R20_Print(const char *filterText, const char *queue, int copies, int *pages)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        const int sent = r20::runtime::printReport(filterText, queue, copies);
        if (pages)
            *pages = sent;
    });
}

const char *R20_LastError(void) { return t_lastError.c_str(); }

int R20_Imprime(const char *filterText, const char *queue, int copies)
{
    r20::runtime::checkCallingThread();
    return r20::runtime::printReport(filterText, queue, copies);
}

} // extern "C"
