/*
 * Supplies the PostgreSQL side of the dialect: two methods work on a live connection, switching
 * its role and reading its state through libpq, while the others only build SQL fragments and
 * never reach the server.
 */
#include "PostgresDialect.h"

#include "Errors.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace r20 {

void PostgresDialect::enableRole(QSqlDatabase &db, const QString &role, const QString &) const
{
    QSqlQuery q(db);
    // A role name is an identifier, never a bound value; quote it so that no
    // text can change the statement.
    QString ident = role.toLower();
    // Lower-cased above because quotes stop PostgreSQL from folding the name itself: VALTO_USER
    // runs as SET ROLE "valto_user".
    ident.replace(QLatin1Char('"'), QLatin1String("\"\""));
    if (!q.exec(QStringLiteral("SET ROLE \"%1\"").arg(ident)))
        throw DatabaseError(q.lastError().databaseText().isEmpty() ? q.lastError().text()
                                                                   : q.lastError().databaseText(),
                            q.lastError().nativeErrorCode());
}

bool PostgresDialect::sessionLost(const QSqlDatabase &db) const
{
    if (!db.isValid() || !db.driver())
        return true;
    const QVariant handle = db.driver()->handle();
    // The raw pointer is read only when the handle's type name shows it to be a PGconn*; for
    // another driver Qt's open flag decides.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return !db.isOpen();
    const PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

QString PostgresDialect::dateLiteral(const QDate &date) const
{
    return QStringLiteral("DATE '%1'").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
}

QString PostgresDialect::textExpression(const QString &expression) const
{
    return QStringLiteral("CAST(%1 AS text)").arg(expression);
}

QString PostgresDialect::likeCondition(const QString &expression, const QString &placeholder) const
{
    return QStringLiteral("%1 LIKE %2 ESCAPE ''").arg(expression, placeholder);
}

} // namespace r20
