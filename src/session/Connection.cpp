#include "Connection.h"

#include "Dialect.h"
#include "Errors.h"

namespace r20 {

namespace {
int g_serial = 0;
// Current action; 0 is never one, so a connection's first use always checks.
quint64 g_action = 1;
} // namespace

Connection::Connection(const QString &objectName, QObject *parent)
    : QObject(parent), m_objectName(objectName)
{
    setObjectName(objectName);
}

Connection::~Connection() { close(); }

QString Connection::param(const QString &name) const
{
    for (const auto &p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

bool Connection::hasParam(const QString &name) const
{
    for (const auto &p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Connection::setParam(const QString &name, const QString &value)
{
    if (value.isEmpty()) {
        removeParam(name);
        return;
    }
    for (auto &p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

void Connection::removeParam(const QString &name)
{
    m_params.removeIf([&](const QPair<QString, QString> &p) {
        return p.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void Connection::open()
{
    if (connected())
        return;
    // What a lost session left behind: a new open starts from scratch.
    close();
    if (beforeConnect)
        beforeConnect(*this);
    auto dialect = Dialect::forServerName(database());
    openSession(*dialect);
    m_dialect = std::move(dialect);
    m_checkedInAction = g_action;
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::openSession(const Dialect &dialect)
{
    // A new name per session: a query that outlived a lost session keeps the
    // old, closed one and can never run on the new session by accident.
    const QString name = QStringLiteral("r20.%1.%2").arg(m_objectName).arg(++g_serial);
    dialect.open(name, database(), userName(), password());
    m_connectionName = name;
}

void Connection::closeSession()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void Connection::close()
{
    m_broken = false;
    if (!m_dialect)
        return;
    m_dialect.reset();
    closeSession();
}

void Connection::beginAction() { ++g_action; }

void Connection::reopenIfLost()
{
    if (!m_dialect || m_reopening || m_checkedInAction == g_action)
        return;
    m_checkedInAction = g_action;
    if (!m_broken) {
        if (!m_dialect->sessionLost(QSqlDatabase::database(m_connectionName, false)))
            return;
        m_broken = true;
    }
    closeSession();
    if (beforeConnect)
        beforeConnect(*this);
    // The same dialect object: queries of the failed action may still point
    // at it until their owners let them go.
    openSession(*m_dialect);
    m_broken = false;
    m_reopening = true;
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        m_reopening = false;
        closeSession();
        m_broken = true;
        throw;
    }
    m_reopening = false;
}

QSqlDatabase Connection::sqlDatabase() const
{
    if (m_broken)
        throw GeneralError(QStringLiteral(
                               "%1: the connection to the database server was lost and could not be reopened")
                               .arg(objectName()));
    if (!connected())
        throw GeneralError(QStringLiteral("%1: the connection is not open").arg(objectName()));
    return QSqlDatabase::database(m_connectionName, false);
}

const Dialect &Connection::dialect() const
{
    if (!m_dialect)
        throw GeneralError(QStringLiteral("%1: the connection is not open").arg(objectName()));
    return *m_dialect;
}

} // namespace r20
