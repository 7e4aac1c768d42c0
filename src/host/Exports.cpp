// The four C exports, and this build's batch PDF export. They catch nothing: errors reach the host as C++
// exceptions (std::exception, what() in UTF-8).
#define R20_BUILDING_LIBRARY
#include "r20_exports.h"

#include "LibraryRuntime.h"

namespace {
// Module initialisation and finalisation, at load and at process end (the
// library stays resident after dlclose).
struct ModuleLifetime {
    ModuleLifetime() { r20::runtime::moduleInitialisation(); }
    ~ModuleLifetime() { r20::runtime::moduleFinalisation(); }
} g_module;
} // namespace

extern "C" {

R20_REGISTER void DBSyncXE(int32_t, int32_t, const char *connectionText)
{
    r20::runtime::dbSyncXE(connectionText);
}

R20_STDCALL void SetEmpresa(double codigoEmpresa) { r20::runtime::setEmpresa(codigoEmpresa); }

R20_REGISTER void Ex_F_RRastreabilidadeSinteseDesossaV6(int32_t, uint8_t modal)
{
    r20::runtime::openReport(modal != 0);
}

void LibExit(void) { r20::runtime::libExit(); }

int R20_GeraPdf(const char *filterText, const char *pdfPath)
{
    return r20::runtime::writeReportPdf(filterText, pdfPath);
}

int R20_Imprime(const char *filterText, const char *queue, int copies)
{
    return r20::runtime::printReport(filterText, queue, copies);
}

} // extern "C"
