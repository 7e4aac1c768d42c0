// SQLite, the embedded plant: plant routines are functions registered on the
// connection (global names, no schema); schemas are attached databases.
#pragma once

#include "Dialect.h"

namespace r20 {

class SqliteDialect final : public Dialect
{
public:
    Backend backend() const override { return Backend::Sqlite; }
    // SQLite has no roles: the role is accepted as enabled.
    void enableRole(QSqlDatabase &db, const QString &role, const QString &password) const override;
    QString dateLiteral(const QDate &date) const override;
    const sqltext::RoutineTable &routines() const override;
};

} // namespace r20
