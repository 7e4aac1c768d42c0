// PostgreSQL, the plant server: plant routines are PL/pgSQL functions in the
// schemas valto and valto_pcp, called with SELECT.
#pragma once

#include "Dialect.h"

namespace r20 {

class PostgresDialect final : public Dialect
{
public:
    Backend backend() const override { return Backend::Postgresql; }
    // SET ROLE valto_user. PostgreSQL grants a role by membership of the
    // login user, so the server checks no role password.
    void enableRole(QSqlDatabase &db, const QString &role, const QString &password) const override;
    // libpq's own view of the connection: bad once an exchange failed.
    bool sessionLost(const QSqlDatabase &db) const override;
    QString dateLiteral(const QDate &date) const override;
    QString textExpression(const QString &expression) const override;
    // LIKE with ESCAPE '': a backslash typed by the user is an ordinary
    // character, as in SQLite's GLOB.
    QString likeCondition(const QString &expression, const QString &placeholder) const override;
};

} // namespace r20
