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
    QVariant toDriverValue(const QVariant &value) const override;
    QString textExpression(const QString &expression) const override;
    // GLOB, because LIKE ignores ASCII letter case here (case_sensitive_like
    // is a connection-wide switch that other statements must not inherit).
    QString likeCondition(const QString &expression, const QString &placeholder) const override;
    // The LIKE pattern as a GLOB pattern: % -> *, _ -> ?, and GLOB's own
    // wildcards *, ? and [ made literal.
    QString likePattern(const QString &pattern) const override;
};

} // namespace r20
