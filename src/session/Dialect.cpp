#include "Dialect.h"

#include "Errors.h"
#include "PostgresDialect.h"
#include "SqliteDialect.h"

#include "db/plantdates.h"
#include "db/planterror.h"
#include "db/plantroutines.h"
#include "db/plantserver.h"
#include "db/plantsession.h"

#include <QSqlDatabase>

namespace r20 {

std::unique_ptr<Dialect> Dialect::forServerName(const QString &serverName)
{
    return forBackend(r20db::backendOf(serverName));
}

std::unique_ptr<Dialect> Dialect::forBackend(Backend backend)
{
    if (backend == Backend::Postgresql)
        return std::make_unique<PostgresDialect>();
    return std::make_unique<SqliteDialect>();
}

QSqlDatabase Dialect::open(const QString &connectionName, const QString &serverName,
                           const QString &user, const QString &password) const
{
    QSqlDatabase db = openConnection(connectionName, serverName, user, password);
    try {
        r20db::prepareSession(db, user);
    } catch (const r20db::PlantError &e) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DatabaseError(e.message(), QString(), r20db::PlantServer::parse(serverName).displayText());
    }
    return db;
}

QSqlDatabase Dialect::openConnection(const QString &connectionName, const QString &serverName,
                                     const QString &user, const QString &password) const
{
    QString shown; // the address the messages name, without a password
    try {
        const r20db::PlantServer server = r20db::PlantServer::parse(serverName);
        shown = server.displayText();
        return server.open(connectionName, user, password);
    } catch (const r20db::PlantError &e) {
        throw DatabaseError(e.message(), QString(), shown);
    }
}

bool Dialect::sessionLost(const QSqlDatabase &) const { return false; }

namespace {

sqltext::RoutineTable routineTable(Backend backend)
{
    sqltext::RoutineTable table;
    for (const r20db::PlantRoutine &r : r20db::kPlantRoutines) {
        const r20db::BackendSpelling &s = r.on(backend);
        table.insert(QString::fromLatin1(r.plantName), {QString::fromLatin1(s.sql), s.bareCall});
    }
    return table;
}

} // namespace

const sqltext::RoutineTable &Dialect::routines() const
{
    static const sqltext::RoutineTable sqlite = routineTable(Backend::Sqlite);
    static const sqltext::RoutineTable postgresql = routineTable(Backend::Postgresql);
    return backend() == Backend::Sqlite ? sqlite : postgresql;
}

QString Dialect::translate(const QString &sql) const
{
    return sqltext::translateRoutines(sqltext::completeDelete(sqltext::unwrapAnonymousBlock(sql)),
                                      routines());
}

Dialect::DriverText Dialect::driverText(const QString &sql) const
{
    auto it = m_driverTexts.constFind(sql);
    if (it != m_driverTexts.cend())
        return *it;
    // Statement texts are few and fixed; search conditions of the lookup
    // dialogs vary with what is typed, so the cache starts afresh past a
    // bound rather than grow for the session's life.
    constexpr qsizetype kMaxTexts = 512;
    if (m_driverTexts.size() >= kMaxTexts)
        m_driverTexts.clear();
    DriverText t;
    sqltext::toPositional(sql, &t.names);
    // Names as written: Query matches them with its own case rule.
    t.sql = sqltext::toPositional(translate(sql), &t.order);
    return *m_driverTexts.insert(sql, t);
}

QVariant Dialect::toDriverValue(const QVariant &value) const
{
    if (value.isNull())
        return value;
    // One text form on both backends: PostgreSQL reads it as timestamp or
    // date from the parameter's context in the session's own zone, which is
    // the client's; SQLite stores and compares dates as this very text.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return r20db::sqliteDateText(value.toDate());
    case QMetaType::QDateTime:
        return r20db::sqliteDateText(value.toDateTime());
    // The drivers bind the 8-bit types as characters and know no 16-bit or
    // float types: hand them over as the wider type of the same value.
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toInt());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::Long:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        // Through its shortest text, so 0.1f binds as 0.1, not 0.100000001.
        return QVariant(QString::number(value.toFloat(), 'g', 7).toDouble());
    default:
        return value;
    }
}

} // namespace r20
