// Session preparation: call right after opening a plant connection and
// before any role, language or company statement.
//
// SQLite (the plant file is the connection's "main" database):
//   * registers on the connection, with per-connection state:
//       set_nls_parameters()                      no-op, returns NULL
//       pkg_valto_set_empresa(n)                   makes n the current company, returns NULL
//       pkg_valto_get_empresa()                    current company (NULL before the first set)
//       pkg_parametros_formata_cod_rastreabilidade(company, sif, date)
//       pkg_parametros_reformata_cod_rastreabilidade(company, stored_text)
//       upper(t), lower(t)                         accent-aware (replace the ASCII built-ins)
//       to_char(number, 'fm90.90')                 two decimals, '#' for what does not fit; only that format
//       trunc(date)                                date text at midnight; trunc(number) truncates
//       sysdate()                                  local clock, whole seconds, date text
//       session_user()                             the login user given to prepareSession
//   * attaches the plant file again as VALTO_PCP, VALTO_PEC, VALTO_VEN,
//     VALTO_MAT and VALTO_FIS (read-only use: write through "main" only);
//   * attaches a private in-memory database as VALTO holding
//       CLAUSULA_IN(CHAVE INTEGER, NUMERO NUMERIC, CARACTER TEXT, DATA TEXT)
//       empresas_permitidas(codigo_empresa INTEGER)  -- copied now
//
// PostgreSQL:
//   * sets the session time zone to this process's local zone, so that
//     localtimestamp(0) is the client's wall clock;
//   * clears staging rows left by an earlier backend that had this
//     backend's pid, and rows of backends that no longer exist.
//   The routines live in the database (schemas valto and valto_pcp):
//       valto.set_nls_parameters()                 DateStyle ISO, DMY: 'dd/mm/yyyy' texts read as dates
//       valto.pkg_valto_set_empresa(numeric)       state in the setting valto.empresa
//       valto.pkg_valto_get_empresa()              numeric, NULL before the first set
//       valto_pcp.pkg_parametros_formata_cod_rastreabilidade(numeric, text, timestamp)
//       valto_pcp.pkg_parametros_reformata_cod_rastreabilidade(numeric, text)
//       public.trunc(timestamp)                    midnight of the day (beside pg_catalog's numeric trunc)
//   The session user is session_user (USER names the role after SET ROLE),
//   the server clock localtimestamp(0), and public.dual exists. Login users
//   are NOINHERIT members of valto_user: they read the plant only after
//   SET ROLE valto_user (no password on PostgreSQL).
//   The statements' own spellings are the dialect's to translate
//   (r20::Dialect::translate): a one-call "BEGIN ...; END;" block, DELETE
//   without FROM, the dotted routine names above, SYSDATE and USER. Nothing
//   else is rewritten: joins, COALESCE and casts are written as both
//   backends run them. to_char(x, 'fm90.90') is PostgreSQL's own: same
//   text as SQLite for values that fit; a value of 100 or more gives
//   '##.##' there, '######' on SQLite.
//
// Dates on SQLite are stored, bound and compared as ONE text form,
// 'YYYY-MM-DD HH:MM:SS' (19 characters, midnight for date-only values), so
// that text order is date order. Bind QDate/QDateTime through
// sqliteDateText() (plantdates.h), never with Qt's default ISO form.
//
// Permitted companies: a user listed in VALTO_FIS.EMPRESA_USUARIO (compared
// without regard to case) may use the companies listed for them; a user
// not listed there may use every company of VALTO_FIS.EMPRESA.
//
// Traceability code (both backends, same text):
//   FORMATA(company, sif, date) = <sif>.<yymmdd>.<company, at least two digits>
//     e.g. (1, '2154', 2026-12-01) -> '2154.261201.01'; sif is trimmed;
//     NULL when any argument is NULL or the sif is blank.
//   REFORMATA(company, stored) turns the label text kept on production
//     items, '<sif>;<dd/mm/yyyy>' (blanks allowed around both parts), into
//     FORMATA(company, sif, date); a stored text already in the canonical
//     form is returned as it stands; any other text is returned trimmed.
#pragma once

#include <QString>

class QSqlDatabase;

namespace r20db {

struct PlantServer;

// Throws PlantError when a statement fails. sessionUser is the login user
// (SQLite: printed as the session user and used for the permitted
// companies; PostgreSQL: ignored, the server knows its session user).
void prepareSession(QSqlDatabase &db, const QString &sessionUser);

// SQLite only: registers the functions above on a connection without
// attaching anything (used by prepareSession and by tests of the routines).
void registerSqliteFunctions(QSqlDatabase &db, const QString &sessionUser);

} // namespace r20db
