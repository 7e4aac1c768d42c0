/* A plant host written in C: loads the installed libr20.so by the soname
 * the pkg-config file names, opens a session on the plant given and writes
 * the R20 document to a PDF. Only the success path: the exports report
 * errors as C++ exceptions, which C cannot catch. */
#include <r20_exports.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void *need(void *handle, const char *name)
{
    void *f = dlsym(handle, name);
    if (!f) {
        fprintf(stderr, "host: no export %s\n", name);
        exit(3);
    }
    return f;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: host LIBRARY PLANT.db FILTERS OUT.pdf\n");
        return 2;
    }
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        fprintf(stderr, "host: %s\n", dlerror());
        return 3;
    }
    R20_DBSyncXE dbSync = (R20_DBSyncXE)need(handle, "DBSyncXE");
    R20_SetEmpresa setEmpresa = (R20_SetEmpresa)need(handle, "SetEmpresa");
    R20_GeraPdfFn geraPdf = (R20_GeraPdfFn)need(handle, "R20_GeraPdf");
    R20_LibExit libExit = (R20_LibExit)need(handle, "LibExit");

    char connection[4096];
    snprintf(connection, sizeof connection,
             "SERVER NAME=%s\r\nUSER NAME=demo\r\nPASSWORD=\r\nDEFAULT COMPANY=1\r\n", argv[2]);
    dbSync(0, 0, connection);
    setEmpresa(1.0);
    const int pages = geraPdf(argv[3], argv[4]);
    libExit();
    dlclose(handle);
    printf("%d\n", pages);
    return pages > 0 ? 0 : 1;
}
