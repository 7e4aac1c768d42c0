/*
 * Runs SQL on Qt connections and turns driver failures into PlantError, so callers need not test
 * return values. The message starts with the caller's label or, without one, the beginning of the
 * statement. Statements with values go through execQuery, which prepares and binds them; exec
 * sends its text unprepared.
 */
#include "sqlutil.h"

#include "planterror.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

namespace r20db::detail {

static QString firstLine(const QString &sql)
{
    return sql.simplified().left(80);
}

static QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.simplified();
}

QSqlQuery execQuery(QSqlDatabase &db, const QString &sql, const QVariantList &values,
                    const QString &what)
{
    QSqlQuery q(db);
    // Must be set before the query runs; callers can then only step forward through the rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw PlantError(QStringLiteral("%1: %2").arg(what.isEmpty() ? firstLine(sql) : what,
                                                      errorText(q.lastError())));
    // Positions count from 0: the first value fills the first placeholder.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw PlantError(QStringLiteral("%1: %2").arg(what.isEmpty() ? firstLine(sql) : what,
                                                      errorText(q.lastError())));
    return q;
}

void exec(QSqlDatabase &db, const QString &sql, const QString &what)
{
    // Unprepared: DDL, DO blocks and dollar-quoted bodies go through as written.
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw PlantError(QStringLiteral("%1: %2").arg(what.isEmpty() ? firstLine(sql) : what,
                                                      errorText(q.lastError())));
}

QVariant scalar(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = execQuery(db, sql, values);
    // No row gives an invalid QVariant; an SQL NULL gives a null one.
    return q.next() ? q.value(0) : QVariant();
}

bool isSqlite(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite;
}

void begin(QSqlDatabase &db)
{
    if (!db.transaction())
        throw PlantError(QStringLiteral("BEGIN: %1").arg(errorText(db.lastError())));
}

void commit(QSqlDatabase &db)
{
    if (!db.commit())
        throw PlantError(QStringLiteral("COMMIT: %1").arg(errorText(db.lastError())));
}

void rollbackQuietly(QSqlDatabase &db)
{
    // Unlike begin and commit it does not throw, so it can run while another error is being
    // handled.
    db.rollback();
}

} // namespace r20db::detail
