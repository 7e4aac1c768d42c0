// A host without Qt that loads the library per use, as a plant host may:
// load, DBSyncXE, SetEmpresa, R20_GeraPdf, LibExit, unload, and again, all
// in one process. Each cycle must find a freshly started library.
//   reload_host LIBRARY SERVER USER CYCLES PDF_PREFIX  (password: R20_PASSWORD)
// Prints "cycle N: P page(s)" per cycle; exit 1 on the first error.
#include "host/r20_exports.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: reload_host LIBRARY SERVER USER CYCLES PDF_PREFIX\n");
        return 2;
    }
    const char *password = std::getenv("R20_PASSWORD");
    const std::string text = std::string("SERVER NAME=") + argv[2] + "\r\nUSER NAME=" + argv[3]
                             + "\r\nPASSWORD=" + (password ? password : "") + "\r\nDEFAULT COMPANY=1\r\n";
    const int cycles = std::atoi(argv[4]);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, dlerror());
            return 1;
        }
        auto dbSync = reinterpret_cast<R20_DBSyncXE>(dlsym(h, "DBSyncXE"));
        auto setEmpresa = reinterpret_cast<R20_SetEmpresa>(dlsym(h, "SetEmpresa"));
        auto geraPdf = reinterpret_cast<R20_GeraPdfFn>(dlsym(h, "R20_GeraPdf"));
        auto libExit = reinterpret_cast<R20_LibExit>(dlsym(h, "LibExit"));
        if (!dbSync || !setEmpresa || !geraPdf || !libExit) {
            std::fprintf(stderr, "cycle %d: an export is missing\n", cycle);
            return 1;
        }
        const std::string pdf = std::string(argv[5]) + std::to_string(cycle) + ".pdf";
        try {
            dbSync(0, 0, text.c_str());
            setEmpresa(1);
            const int pages = geraPdf("FILTRAR_DATA_PRODUCAO=0\n", pdf.c_str());
            std::printf("cycle %d: %d page(s)\n", cycle, pages);
            std::fflush(stdout);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, e.what());
            libExit();
            dlclose(h);
            return 1;
        }
        libExit();
        if (dlclose(h) != 0) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, dlerror());
            return 1;
        }
    }
    return 0;
}
