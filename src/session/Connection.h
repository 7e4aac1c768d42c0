// A database connection with named parameters and connect events: the
// session connection DBXConnection and its unopened sibling are two of
// these. The backend follows the "Database" parameter (the "SERVER NAME"
// the host gave): see Dialect::forServerName.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace r20 {

class Dialect;

class Connection : public QObject
{
    Q_OBJECT
public:
    using Params = QList<QPair<QString, QString>>;
    using Handler = std::function<void(Connection &sender)>;

    explicit Connection(const QString &objectName, QObject *parent = nullptr);
    ~Connection() override;

    // Parameters are name/value pairs; names compare without regard to case.
    // The server, user and password are the parameters "Database",
    // "User_Name" and "Password".
    QString param(const QString &name) const;
    bool hasParam(const QString &name) const;
    // Sets or adds a parameter; an empty value removes it.
    void setParam(const QString &name, const QString &value);
    void removeParam(const QString &name);
    const Params &params() const { return m_params; }
    void setParams(const Params &params) { m_params = params; }

    QString database() const { return param(QStringLiteral("Database")); }
    void setDatabase(const QString &v) { setParam(QStringLiteral("Database"), v); }
    QString userName() const { return param(QStringLiteral("User_Name")); }
    void setUserName(const QString &v) { setParam(QStringLiteral("User_Name"), v); }
    QString password() const { return param(QStringLiteral("Password")); }
    void setPassword(const QString &v) { setParam(QStringLiteral("Password"), v); }

    // Runs beforeConnect, opens, then runs afterConnect. Opening an open
    // connection does nothing (the parameters changed meanwhile wait for
    // the next open). Any failure, including one in afterConnect, closes the
    // connection again and reaches the caller: a connection is never left
    // open half set up.
    void open();
    void close();
    bool connected() const { return m_dialect != nullptr && !m_broken; }

    // A lost server. A statement that fails because the server went away
    // fails with the driver's message, and so does every later statement of
    // the same action: a session is never swapped under a running action,
    // whose staged rows and settings live in the old one. The first use of
    // the connection in the next action (see beginAction) finds the session
    // gone and reopens it with the same parameters; afterConnect runs again
    // and reopening() tells it so. A failed reopen reaches that action's
    // caller, leaves the connection broken and closed, and the next action
    // tries again. close() and a successful open() end the broken state.
    bool broken() const { return m_broken; }
    bool reopening() const { return m_reopening; }
    // Marks the start of a user or host action (a click, an export call):
    // the next use of each connection checks its session first.
    static void beginAction();
    // Called by whoever runs statements, before the first one of its own:
    // reopens a lost session when this is the connection's first use in the
    // current action. Throws what open() throws.
    void reopenIfLost();

    // Both throw GeneralError when the connection is not open (or is
    // broken and not yet reopened, for sqlDatabase).
    QSqlDatabase sqlDatabase() const;
    const Dialect &dialect() const;

    Handler beforeConnect;
    Handler afterConnect;

private:
    void openSession(const Dialect &dialect);
    void closeSession();

    QString m_objectName;
    QString m_connectionName;
    Params m_params;
    std::unique_ptr<Dialect> m_dialect;
    bool m_broken = false;
    bool m_reopening = false;
    quint64 m_checkedInAction = 0;
};

} // namespace r20
