/*
 * Creates the plant's schema, recognises a database that holds it, clears it, and sets up login
 * roles and company rights. A marker row ties these together: createPlantSchema writes it in the
 * same transaction as the tables, inspectPlant looks for it, and clearPlant refuses to touch a
 * database without it unless forced. Creation expects an empty database, since its statements have
 * no IF NOT EXISTS, so clearPlant goes first when one is rebuilt. Changes to the schema and to
 * roles run in a transaction that is rolled back on error before the exception is passed on.
 */
#include "plantschema.h"

#include "pgroutines.h"
#include "plantcatalog.h"
#include "planterror.h"
#include "sqlutil.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <cstring>

namespace r20db {

using namespace detail;

namespace {

// Written by createPlantSchema and compared by inspectPlant. Changing either text makes every
// existing plant count as Foreign.
const char kMarkerKey[] = "criado_por";
const char kMarkerValue[] = "r20-plant";

// On PostgreSQL the marker lives in the schema valto, so it disappears with that schema in
// clearPlant. inspectPlant spells this name out again in its to_regclass query; the two must
// change together.
QString markerTable(bool sqlite)
{
    return sqlite ? QStringLiteral("R20_PLANT_INFO") : QStringLiteral("valto.r20_plant_info");
}

// Splits the routine script at its "--;" separator lines.
QStringList pgScript()
{
    // The script has its own separator because function bodies contain semicolons. It must stand
    // alone on its line: "--; " with a trailing space does not split.
    QStringList out;
    const QString text = QString::fromUtf8(kPgRoutines);
    for (const QString &part : text.split(QStringLiteral("\n--;\n"))) {
        // Drop leading comment lines so that every statement starts with SQL.
        QStringList lines = part.split(QLatin1Char('\n'));
        // Only comments that start in the first column are dropped, and only before the first SQL
        // line; later ones stay in the statement. "-- note", an empty line and "CREATE ..." leave
        // just "CREATE ...".
        while (!lines.isEmpty() && (lines.first().trimmed().isEmpty() || lines.first().startsWith(QLatin1String("--"))))
            lines.removeFirst();
        const QString statement = lines.join(QLatin1Char('\n')).trimmed();
        // A part made up of comments alone leaves nothing to run.
        if (!statement.isEmpty())
            out << statement;
    }
    return out;
}

// Quoting keeps the letter case on PostgreSQL, where an unquoted Ana would become ana.
QString quoteIdentifier(QSqlDatabase &db, const QString &name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

// E'' literal: backslash and quote escaped, whatever standard_conforming_strings says.
QString pgLiteral(const QString &text)
{
    // For example, a\b'c becomes E'a\\b''c'.
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("E'") + out + QLatin1Char('\'');
}

} // namespace

// The same six names are written out in the SQL of inspectPlant and clearPlant, so a new schema
// has to be added in all three places.
QStringList plantSchemas()
{
    return {QStringLiteral("VALTO"), QStringLiteral("VALTO_PCP"), QStringLiteral("VALTO_PEC"),
            QStringLiteral("VALTO_VEN"), QStringLiteral("VALTO_MAT"), QStringLiteral("VALTO_FIS")};
}

QStringList plantTables()
{
    QStringList out;
    for (const auto &t : plantCatalog())
        out << t.qualifiedName();
    return out;
}

// The order matters on PostgreSQL: schemas before the tables in them, and the marker after the
// schema valto. Both backends can roll back DDL, so a failure at any step leaves neither half a
// schema nor a marker.
void createPlantSchema(QSqlDatabase &db)
{
    const bool sqlite = isSqlite(db);
    begin(db);
    try {
        if (!sqlite) {
            for (const QString &s : plantSchemas())
                exec(db, QStringLiteral("CREATE SCHEMA %1").arg(s.toLower()));
        }
        for (const auto &t : plantCatalog())
            for (const QString &ddl : tableDdl(t, sqlite))
                exec(db, ddl, QStringLiteral("CREATE %1").arg(t.qualifiedName()));
        if (sqlite) {
            // DUAL needs exactly one row: a SELECT of an expression from it returns one result per
            // row.
            exec(db, QStringLiteral("CREATE TABLE DUAL (DUMMY TEXT)"));
            exec(db, QStringLiteral("INSERT INTO DUAL VALUES ('X')"));
        } else {
            for (const QString &statement : pgScript())
                exec(db, statement);
        }
        exec(db, QStringLiteral(
                     "CREATE TABLE %1 (CHAVE VARCHAR(40) NOT NULL PRIMARY KEY, VALOR VARCHAR(400))")
                     .arg(markerTable(sqlite)));
        execQuery(
            db,
            QStringLiteral("INSERT INTO %1 (CHAVE, VALOR) VALUES (?, ?)").arg(markerTable(sqlite)),
            {QString::fromLatin1(kMarkerKey), QString::fromLatin1(kMarkerValue)});
        // The creation time is stored in UTC as ISO text, for information; inspectPlant does not
        // read it.
        execQuery(
            db,
            QStringLiteral("INSERT INTO %1 (CHAVE, VALOR) VALUES (?, ?)").arg(markerTable(sqlite)),
            {QStringLiteral("criado_em"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        commit(db);
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}

// Changes nothing. OwnPlant requires the marker table and the expected value in it; whatever is
// neither that nor empty counts as Foreign, so doubt leads to the answer that protects the data.
PlantState inspectPlant(QSqlDatabase &db)
{
    const bool sqlite = isSqlite(db);
    if (sqlite) {
        QSqlQuery q(db);
        // A file that is not a database fails here: treat it as someone else's.
        if (!q.exec(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')")))
            return PlantState::Foreign;
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        if (names.isEmpty())
            return PlantState::Empty;
        if (!names.contains(markerTable(true), Qt::CaseInsensitive))
            return PlantState::Foreign;
    } else {
        // to_regclass returns NULL for a missing table, where selecting from it would raise an
        // error.
        const QVariant marker =
            scalar(db, QStringLiteral("SELECT to_regclass('valto.r20_plant_info') IS NOT NULL"));
        if (!marker.toBool()) {
            // pg_class holds tables, views, indexes and sequences, so one of these in any schema
            // outside the excluded system ones makes the database not empty.
            const qint64 userObjects =
                scalar(
                    db,
                    QStringLiteral(
                        "SELECT count(*) FROM pg_catalog.pg_class c "
                        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') "
                        "AND n.nspname NOT LIKE 'pg_temp%' AND n.nspname NOT LIKE "
                        "'pg_toast_temp%'"))
                    .toLongLong();
            // A schema without tables has no rows in pg_class but would still make CREATE SCHEMA
            // fail. With an empty valto left over, the counts are 0 and 1, and the result is
            // Foreign.
            const qint64 ourSchemas =
                scalar(db, QStringLiteral(
                               "SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname IN "
                               "('valto', 'valto_pcp', 'valto_pec', 'valto_ven', 'valto_mat', "
                               "'valto_fis')"))
                    .toLongLong();
            return userObjects == 0 && ourSchemas == 0 ? PlantState::Empty : PlantState::Foreign;
        }
    }
    // The table's name alone proves nothing, so the value is read too. A failing query, for
    // instance on a table with other columns, also means Foreign.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT VALOR FROM %1 WHERE CHAVE = '%2'")
                    .arg(markerTable(sqlite), QLatin1String(kMarkerKey))))
        return PlantState::Foreign;
    return q.next() && q.value(0).toString() == QLatin1String(kMarkerValue) ? PlantState::OwnPlant
                                                                            : PlantState::Foreign;
}

// Nothing is changed before the refusal. When forced, SQLite loses all its tables and views,
// whoever made them, while PostgreSQL loses only the plant's schemas and the two objects named
// below; other schemas stay.
void clearPlant(QSqlDatabase &db, bool force)
{
    const PlantState state = inspectPlant(db);
    if (state == PlantState::Empty)
        return;
    if (state == PlantState::Foreign && !force)
        throw PlantError(
            QStringLiteral("O banco de dados já contém dados que não foram criados pelo r20-plant; "
                           "use --force para substituí-los."));
    const bool sqlite = isSqlite(db);
    begin(db);
    try {
        if (sqlite) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral(
                    "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') "
                    "AND name NOT LIKE 'sqlite_%'")))
                throw PlantError(QStringLiteral("O arquivo não é um banco de dados SQLite."));
            // The names are collected and the query finished before the first DROP, because SQLite
            // refuses to drop a table while a SELECT is still open on the connection. Indexes go
            // with their tables.
            QList<QPair<QString, QString>> objects;
            while (q.next())
                objects.append({q.value(0).toString(), q.value(1).toString()});
            q.finish();
            for (const auto &o : objects)
                exec(db, QStringLiteral("DROP %1 IF EXISTS %2")
                             .arg(o.first == QLatin1String("view") ? QStringLiteral("VIEW")
                                                                   : QStringLiteral("TABLE"),
                                  quoteIdentifier(db, o.second)));
        } else {
            // The cascade lists every object it drops: keep that off the terminal.
            exec(db, QStringLiteral("SET LOCAL client_min_messages = warning"));
            exec(db, QStringLiteral(
                         "DROP SCHEMA IF EXISTS valto, valto_pcp, valto_pec, valto_ven, valto_mat, "
                         "valto_fis CASCADE"));
            // These two objects are in the schema public, which the cascade above does not reach.
            exec(db, QStringLiteral("DROP TABLE IF EXISTS public.dual"));
            exec(db, QStringLiteral("DROP FUNCTION IF EXISTS public.trunc(timestamp)"));
        }
        commit(db);
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}

namespace {

// The SCRAM-SHA-256 verifier of a password, computed here by libpq on the
// admin connection: the statement that creates the role carries only the
// verifier, so a server that logs statements never logs the password.
QString scramVerifier(QSqlDatabase &db, const QString &user, const QString &password)
{
    // The driver's handle is a QVariant holding the PGconn pointer itself, so its data is read as
    // a pointer to that pointer. The type name is checked first, since the cast would accept
    // anything.
    const QVariant handle = db.driver()->handle();
    PGconn *conn = nullptr;
    // Qt names the handle's type after libpq's struct tag.
    if (handle.isValid()
        && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
        conn = *static_cast<PGconn *const *>(handle.constData());
    if (!conn)
        throw PlantError(QStringLiteral("Conexão PostgreSQL indisponível para calcular a senha."));
    // A separate UTF-8 copy, so that its bytes can be overwritten as soon as libpq has used them.
    // Naming the algorithm in the call keeps the result independent of the server's
    // password_encryption setting.
    QByteArray secret = password.toUtf8();
    char *verifier =
        PQencryptPasswordConn(conn, secret.constData(), user.toUtf8().constData(), "scram-sha-256");
    std::memset(secret.data(), 0, size_t(secret.size()));
    if (!verifier)
        throw PlantError(QStringLiteral("Não foi possível calcular o verificador SCRAM da senha: %1")
                             .arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    // libpq allocated the verifier, so it is copied out and then released with PQfreemem, not with
    // free or delete.
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

} // namespace

// Does nothing on SQLite, which has no roles. Otherwise it can be repeated: an existing role gets
// the new password and the LOGIN and NOINHERIT attributes.
void createLoginUser(QSqlDatabase &adminDb, const QString &name, const QString &password)
{
    if (isSqlite(adminDb))
        return;
    if (name.trimmed().isEmpty())
        throw PlantError(QStringLiteral("Nome do usuário vazio."));
    if (password.isEmpty())
        throw PlantError(QStringLiteral("Senha vazia para o usuário %1.").arg(name));
    const QString role = quoteIdentifier(adminDb, name);
    // PostgreSQL has no CREATE ROLE IF NOT EXISTS, so the catalog decides between CREATE and
    // ALTER. The plain name is bound here and the quoted one used in the statements; both respect
    // letter case.
    const bool exists =
        scalar(adminDb,
               QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ?"), {name})
            .toInt()
        > 0;
    begin(adminDb);
    try {
        // The statement carries only the verifier; still keep it out of the
        // server log where the admin may change that (a verifier can be
        // attacked offline); without the right we still go on.
        {
            QSqlQuery q(adminDb);
            // A failed statement aborts the whole PostgreSQL transaction. Going back to the
            // savepoint lets the role still be created when SET LOCAL is refused; when accepted,
            // the setting ends with the transaction.
            q.exec(QStringLiteral("SAVEPOINT r20_log"));
            if (!q.exec(QStringLiteral("SET LOCAL log_statement = 'none'")))
                q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT r20_log"));
        }
        // CREATE ROLE takes no bound parameters, so the verifier has to be written as a literal.
        const QString secret = pgLiteral(scramVerifier(adminDb, name, password));
        // NOINHERIT: the user reads the plant only after SET ROLE valto_user.
        exec(adminDb,
             QStringLiteral("%1 ROLE %2 LOGIN NOINHERIT PASSWORD %3")
                 .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), role, secret),
             QStringLiteral("%1 ROLE %2")
                 .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), name));
        // The role valto_user must already exist. If the grant fails, the new role or password is
        // rolled back with it.
        exec(adminDb, QStringLiteral("GRANT valto_user TO %1").arg(role));
        commit(adminDb);
    } catch (...) {
        rollbackQuietly(adminDb);
        throw;
    }
}

void grantCompany(QSqlDatabase &db, const QString &user, int codigoEmpresa)
{
    // The result is used without a null check, which relies on buildCatalog listing this table;
    // renaming it there means renaming it here.
    const TableDef *t = findTable(QStringLiteral("VALTO_FIS.EMPRESA_USUARIO"));
    // Granting the same pair twice violates the primary key and fails. By the catalog's rule a
    // first row narrows the user's rights, from every company to this one.
    execQuery(db,
              QStringLiteral("INSERT INTO %1 (USUARIO, CODIGO_EMPRESA) VALUES (?, ?)")
                  .arg(physicalName(*t, isSqlite(db))),
              {user, codigoEmpresa});
}

} // namespace r20db
