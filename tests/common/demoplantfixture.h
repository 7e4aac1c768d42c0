// A fresh plant per test and backend, for any test that needs plant data.
//
//   void MyTest::something_data() { r20test::addBackendRows(); }
//   void MyTest::something()
//   {
//       QFETCH(QString, backend);
//       R20_REQUIRE_BACKEND(backend);
//       r20test::DemoPlantFixture plant(backend);            // scale-1 demo plant
//       QVERIFY2(plant.ok(), qPrintable(plant.error()));
//       plant.serverName(); plant.user(); plant.password(); // the connection text values
//       QSqlDatabase db = plant.openSession("conn");          // prepared, role set, company 1
//   }
//
// SQLite: a file in a QTemporaryDir, removed with the fixture. PostgreSQL:
// a uniquely named database created through R20_PG_URL (the admin URL) and
// a login user with a random password (NOINHERIT member of valto_user);
// both dropped with the fixture. Link the test with r20db.
#pragma once

#include "db/demoplant.h"
#include "db/plantdates.h"
#include "db/planterror.h"
#include "db/plantroutines.h"
#include "db/plantschema.h"
#include "db/plantserver.h"
#include "db/plantsession.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace r20test {

class DemoPlantFixture
{
public:
    // demoData false gives an empty plant (schema only). Options default to
    // scale 1, seed 20 and today's date; pass today for stable figures.
    explicit DemoPlantFixture(const QString &backend, const r20db::DemoOptions &options = {},
                              bool demoData = true)
        : m_backend(backend)
    {
        static int counter = 0;
        const QString tag = QStringLiteral("%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++counter)
                                .arg(QRandomGenerator::global()->bounded(1000000));
        m_adminConnection = QStringLiteral("r20test_admin_%1").arg(tag);
        try {
            if (backend == QLatin1String("sqlite")) {
                m_dir = std::make_unique<QTemporaryDir>();
                if (!m_dir->isValid())
                    throw r20db::PlantError(QStringLiteral("no temporary folder"));
                m_serverName = m_dir->filePath(QStringLiteral("plant.db"));
                m_user = QStringLiteral("demo");
                QSqlDatabase db =
                    r20db::PlantServer::parse(m_serverName).openForWriting(m_adminConnection);
                build(db, options, demoData);
            } else {
                const r20db::PlantServer admin =
                    r20db::PlantServer::parse(qEnvironmentVariable("R20_PG_URL"));
                m_database = QStringLiteral("r20t_%1").arg(tag);
                m_user = QStringLiteral("r20u_%1").arg(tag);
                m_password = QStringLiteral("pw-%1-%2")
                                 .arg(QRandomGenerator::global()->generate64(), 0, 36)
                                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
                {
                    QSqlDatabase maint =
                        admin.openForWriting(m_adminConnection + QStringLiteral("_maint"));
                    QSqlQuery q(maint);
                    if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(m_database)))
                        throw r20db::PlantError(q.lastError().text());
                    maint.close();
                }
                QSqlDatabase::removeDatabase(m_adminConnection + QStringLiteral("_maint"));
                m_created = true;
                m_adminServer = admin.withDatabase(m_database);
                QSqlDatabase db = m_adminServer.openForWriting(m_adminConnection);
                build(db, options, demoData);
                r20db::createLoginUser(db, m_user, m_password);
                r20db::PlantServer login = m_adminServer;
                login.user.clear();
                login.password.clear();
                m_serverName = login.toUrl();
            }
            m_ok = true;
        } catch (const r20db::PlantError &e) {
            m_error = e.message();
        }
    }

    ~DemoPlantFixture()
    {
        for (const QString &name : std::as_const(m_sessions))
            QSqlDatabase::removeDatabase(name);
        if (QSqlDatabase::contains(m_adminConnection)) {
            QSqlDatabase::database(m_adminConnection, false).close();
            QSqlDatabase::removeDatabase(m_adminConnection);
        }
        if (m_backend == QLatin1String("postgresql") && m_created) {
            const QString name = m_adminConnection + QStringLiteral("_drop");
            try {
                const r20db::PlantServer admin =
                    r20db::PlantServer::parse(qEnvironmentVariable("R20_PG_URL"));
                QSqlDatabase maint = admin.openForWriting(name);
                QSqlQuery q(maint);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
                q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_user));
                maint.close();
            } catch (const r20db::PlantError &) {
                // The cluster is gone already; nothing left to drop.
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    DemoPlantFixture(const DemoPlantFixture &) = delete;
    DemoPlantFixture &operator=(const DemoPlantFixture &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString backend() const { return m_backend; }
    bool isSqlite() const { return m_backend == QLatin1String("sqlite"); }
    r20db::Backend plantBackend() const
    {
        return isSqlite() ? r20db::Backend::Sqlite : r20db::Backend::Postgresql;
    }

    // The connection text values: "SERVER NAME", "USER NAME", "PASSWORD".
    QString serverName() const { return m_serverName; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // The writer's connection (SQLite: the plant file as main, no aliases;
    // PostgreSQL: the plant database as the cluster's superuser), for a
    // test's own fixture rows. Table names: see r20db::physicalName.
    QSqlDatabase adminDb() const { return QSqlDatabase::database(m_adminConnection); }

    // A session as the library sets one up: opened as the login user,
    // prepared, role valto_user (PostgreSQL), language settings and the
    // given current company. Throws r20db::PlantError.
    QSqlDatabase openSession(const QString &connectionName, int company = 1)
    {
        QSqlDatabase db =
            r20db::PlantServer::parse(m_serverName).open(connectionName, m_user, m_password);
        m_sessions << connectionName;
        r20db::prepareSession(db, m_user);
        QSqlQuery q(db);
        QStringList setup;
        if (!isSqlite())
            setup << QStringLiteral("SET ROLE valto_user");
        setup << QStringLiteral("SELECT %1()").arg(r20db::routineName(plantBackend(), "VALTO.SET_NLS_PARAMETERS"))
              << QStringLiteral("SELECT %1(%2)")
                     .arg(r20db::routineName(plantBackend(), "VALTO.PKG_VALTO.SET_EMPRESA"))
                     .arg(company);
        for (const QString &sql : setup)
            if (!q.exec(sql))
                throw r20db::PlantError(sql + QStringLiteral(": ") + q.lastError().text());
        return db;
    }

private:
    void build(QSqlDatabase &db, const r20db::DemoOptions &options, bool demoData)
    {
        r20db::createPlantSchema(db);
        if (demoData)
            r20db::generateDemoPlant(db, options);
    }

    QString m_backend;
    bool m_ok = false;
    bool m_created = false;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_serverName, m_user, m_password, m_database, m_adminConnection;
    r20db::PlantServer m_adminServer;
    QStringList m_sessions;
};

} // namespace r20test
