// How the plant's routines and pseudo-columns are written on each backend.
// Statements name them as the plant does (VALTO.PKG_VALTO.GET_EMPRESA,
// SYSDATE); SQLite has them as connection functions without a schema
// (plantsession.h), PostgreSQL as functions in the schemas valto and
// valto_pcp (pgroutines.sql).
#pragma once

#include "plantserver.h"

#include <QString>

#include <string_view>

namespace r20db {

// One backend's spelling. When `bareCall` is set, a name written without
// '(' is called with "()" (functions without arguments are written without
// parentheses in the plant's statements).
struct BackendSpelling
{
    const char *sql;
    bool bareCall;
};

struct PlantRoutine
{
    const char *plantName; // qualified, upper case
    BackendSpelling sqlite;
    BackendSpelling postgresql;

    constexpr const BackendSpelling &on(Backend backend) const
    {
        return backend == Backend::Sqlite ? sqlite : postgresql;
    }
};

inline constexpr PlantRoutine kPlantRoutines[] = {
    {"VALTO.SET_NLS_PARAMETERS", {"set_nls_parameters", true}, {"valto.set_nls_parameters", true}},
    {"VALTO.PKG_VALTO.SET_EMPRESA",
     {"pkg_valto_set_empresa", true},
     {"valto.pkg_valto_set_empresa", true}},
    {"VALTO.PKG_VALTO.GET_EMPRESA",
     {"pkg_valto_get_empresa", true},
     {"valto.pkg_valto_get_empresa", true}},
    {"VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE",
     {"pkg_parametros_formata_cod_rastreabilidade", true},
     {"valto_pcp.pkg_parametros_formata_cod_rastreabilidade", true}},
    {"VALTO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE",
     {"pkg_parametros_reformata_cod_rastreabilidade", true},
     {"valto_pcp.pkg_parametros_reformata_cod_rastreabilidade", true}},
    // The server clock to the second, in the session's zone (the client's).
    {"SYSDATE", {"sysdate", true}, {"LOCALTIMESTAMP(0)", false}},
    // USER would name the role after SET ROLE; the report prints the login user.
    {"USER", {"session_user", true}, {"SESSION_USER", false}},
};

// The entry of a plant routine (plantName as in kPlantRoutines); null for a
// name the table does not hold.
constexpr const PlantRoutine *findPlantRoutine(std::string_view plantName)
{
    for (const PlantRoutine &r : kPlantRoutines)
        if (plantName == r.plantName)
            return &r;
    return nullptr;
}

// The SQLite function that stands for a plant routine, checked while
// compiling (an unknown name does not build).
consteval const char *sqliteFunctionName(std::string_view plantName)
{
    return findPlantRoutine(plantName)->sqlite.sql;
}

// The backend's name of a plant routine; an empty text for a name the table
// does not hold.
inline QString routineName(Backend backend, std::string_view plantName)
{
    const PlantRoutine *r = findPlantRoutine(plantName);
    return r ? QString::fromLatin1(r->on(backend).sql) : QString();
}

} // namespace r20db
