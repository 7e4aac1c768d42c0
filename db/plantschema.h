// The plant database objects, described once and written for either backend.
#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace r20db {

// Plant schemas in the order they are created.
QStringList plantSchemas(); // VALTO, VALTO_PCP, VALTO_PEC, VALTO_VEN, VALTO_MAT, VALTO_FIS

// "SCHEMA.TABLE" of every plant base table (no staging, no marker), in
// creation order: parents before children.
QStringList plantTables();

// Creates an empty plant on an open connection (from openForWriting):
// schemas (PostgreSQL), tables, keys, indexes, DUAL, routines, views, the
// role VALTO_USER with its grants (PostgreSQL) and the marker that says
// r20-plant made this database. The database must hold no plant yet: call
// clearPlant() first. Throws PlantError.
void createPlantSchema(QSqlDatabase &db);

enum class PlantState {
    Empty,    // nothing in it (new file, empty database)
    OwnPlant, // a plant that r20-plant created (marker present)
    Foreign   // anything else: never replaced without force
};

PlantState inspectPlant(QSqlDatabase &db);

// Removes the plant objects (PostgreSQL: the six schemas; SQLite: every
// table, index and view of the file). Refuses (PlantError) a Foreign
// database unless force is set.
void clearPlant(QSqlDatabase &db, bool force);

// PostgreSQL: creates or updates a login role that may SET ROLE valto_user
// (NOINHERIT member: without SET ROLE it reads nothing). The password is
// sent once, never logged by us. Throws PlantError; on SQLite it does
// nothing (SQLite has no users).
void createLoginUser(QSqlDatabase &adminDb, const QString &name, const QString &password);

// Grants a company to a user (VALTO_FIS.EMPRESA_USUARIO). A user with no
// grant may use every company.
void grantCompany(QSqlDatabase &db, const QString &user, int codigoEmpresa);

} // namespace r20db
