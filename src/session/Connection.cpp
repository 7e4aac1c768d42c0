#include "Connection.h"

#include "Dialect.h"
#include "Errors.h"

namespace r20 {

namespace {
int g_serial = 0;
}

Connection::Connection(const QString &objectName, QObject *parent)
    : QObject(parent),
      m_connectionName(QStringLiteral("r20.%1.%2").arg(objectName).arg(++g_serial))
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
    if (beforeConnect)
        beforeConnect(*this);
    auto dialect = Dialect::forServerName(database());
    dialect->open(m_connectionName, database(), userName(), password());
    m_dialect = std::move(dialect);
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close()
{
    if (!m_dialect)
        return;
    m_dialect.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Connection::sqlDatabase() const
{
    if (!connected())
        throw GeneralError(QStringLiteral("%1: the connection is not open").arg(objectName()));
    return QSqlDatabase::database(m_connectionName, false);
}

const Dialect &Connection::dialect() const
{
    if (!connected())
        throw GeneralError(QStringLiteral("%1: the connection is not open").arg(objectName()));
    return *m_dialect;
}

} // namespace r20
