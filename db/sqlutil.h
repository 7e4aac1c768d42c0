// Small helpers for running statements with errors that say what failed.
#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

class QSqlDatabase;

namespace r20db::detail {

// Runs one statement; throws PlantError("<what>: <driver error>") on failure.
void exec(QSqlDatabase &db, const QString &sql, const QString &what = QString());
QSqlQuery execQuery(QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                    const QString &what = QString());
QVariant scalar(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
bool isSqlite(const QSqlDatabase &db);
void begin(QSqlDatabase &db);
void commit(QSqlDatabase &db);
void rollbackQuietly(QSqlDatabase &db);

} // namespace r20db::detail
