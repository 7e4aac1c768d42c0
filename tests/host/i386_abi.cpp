// Compiled for 32-bit x86 only (by i386_abi.sh): the exports' calling
// conventions must be the ones r20_exports.h promises the hosts.
#define R20_BUILDING_LIBRARY
#include "host/r20_exports.h"

void DBSyncXE(int32_t, int32_t, const char *) {}
void SetEmpresa(double) {}
void Ex_F_RRastreabilidadeSinteseDesossaV6(int32_t, uint8_t) {}
void LibExit(void) {}

// The host's pointer types must take the exports as they are: a calling
// convention mismatch is a compile error on i386.
R20_DBSyncXE dbSync = &DBSyncXE;
R20_SetEmpresa setEmpresa = &SetEmpresa;
R20_ExReport report = &Ex_F_RRastreabilidadeSinteseDesossaV6;
R20_LibExit libExit = &LibExit;

static_assert(sizeof(void *) == 4, "compile with -m32");
