// Everything that differs between the database backends, and nothing else.
// Statements are written once, in the plant's own spelling (routine names
// such as VALTO.PKG_VALTO.GET_EMPRESA, SYSDATE, USER, "BEGIN ...; END;"
// blocks); translate() turns them into what the backend runs.
#pragma once

#include "SqlText.h"
#include "db/plantserver.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <QHash>

#include <memory>

class QSqlDatabase;

namespace r20 {

using Backend = r20db::Backend;

class Dialect
{
public:
    virtual ~Dialect() = default;

    // The dialect of a "SERVER NAME" value, as r20db::backendOf decides it.
    static std::unique_ptr<Dialect> forServerName(const QString &serverName);
    static std::unique_ptr<Dialect> forBackend(Backend backend);

    virtual Backend backend() const = 0;

    // Opens a plant connection under connectionName and prepares it at the
    // database level (SQLite: plant functions, schema attachments, private
    // staging; PostgreSQL: time zone, stale staging rows). Throws
    // DatabaseError with the driver's message; on failure no connection of
    // that name is left behind.
    QSqlDatabase open(const QString &connectionName, const QString &serverName,
                      const QString &user, const QString &password) const;

    // Whether the session on db has ended under us (the server stopped,
    // restarted or dropped the connection). Only a failed exchange with the
    // server reveals it, so this is true from the first statement that failed
    // that way. An embedded database never loses its session.
    virtual bool sessionLost(const QSqlDatabase &db) const;

    // Enables the plant role for the rest of the session. The password is
    // never put into an error message or a log.
    virtual void enableRole(QSqlDatabase &db, const QString &role,
                            const QString &password) const = 0;

    // The statement as this backend runs it: a one-call "BEGIN x(...); END;"
    // block becomes "SELECT x(...)", a DELETE without FROM gets it, and routine names and the pseudo-columns
    // SYSDATE (server clock, whole seconds) and USER (login user) are spelled
    // for the backend. Literals, comments and parameters are left as written.
    QString translate(const QString &sql) const;

    // A statement as the driver takes it: translated, with '?' for each
    // placeholder; `order` names the placeholders in text order (as
    // written: Query matches names with its own case rule) and `names` lists the parameters of the text as written (one
    // per occurrence, as toPositional gives them).
    struct DriverText
    {
        QString sql;
        QStringList order;
        QStringList names;
    };
    // The same text is translated once per connection: data sets re-run
    // one statement per order of the report, lookups repeat theirs.
    DriverText driverText(const QString &sql) const;

    // The value as handed to the driver: dates become the backend's date
    // text (both backends read 'YYYY-MM-DD HH:MM:SS'), everything else
    // passes unchanged.
    virtual QVariant toDriverValue(const QVariant &value) const;

    // A literal that this backend reads as a date (whole day, midnight), for
    // statements that must be handed over as text.
    virtual QString dateLiteral(const QDate &date) const = 0;

    // The backend's spelling of plant routines and pseudo-columns, keyed by
    // the plant's upper-case name (r20db::kPlantRoutines).
    const sqltext::RoutineTable &routines() const;

    // Search conditions over a caller's statement (the lookup dialogs).
    // The expression's value as text, so that any column type (number,
    // date, text) can meet a text parameter, upper() or a pattern.
    virtual QString textExpression(const QString &expression) const = 0;
    // A case-sensitive pattern match of a text expression against the
    // bound parameter `placeholder` (":NAME"), with '%' and '_' as the only
    // wildcards and no escape character. Bind likePattern(pattern) to it.
    virtual QString likeCondition(const QString &expression, const QString &placeholder) const = 0;
    // The value to bind for a LIKE pattern in likeCondition().
    virtual QString likePattern(const QString &pattern) const { return pattern; }

protected:
    virtual QSqlDatabase openConnection(const QString &connectionName, const QString &serverName,
                                        const QString &user, const QString &password) const;

private:
    mutable QHash<QString, DriverText> m_driverTexts;
};

} // namespace r20
