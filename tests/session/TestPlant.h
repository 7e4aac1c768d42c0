// A fresh demo plant for one test, per backend, with a login user, built
// with the database layer's own schema and generator.
//   SQLite: a plant file in a temporary folder.
//   PostgreSQL: a new database on the server of R20_PG_URL, dropped again
//   at the end, and the login role r20_tester (member of valto_user).
#pragma once

#include "backends.h"

#include "demoplant.h"
#include "plantcatalog.h"
#include "planterror.h"
#include "plantschema.h"
#include "plantserver.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace r20test {

class TestPlant
{
public:
    // The password holds '=' and ';' on purpose: the connection text must
    // keep everything after the first '='.
    static constexpr const char *User = "r20_tester";
    static constexpr const char *Password = "Senha=Forte;1";

    // Throws r20db::PlantError when the plant cannot be made.
    explicit TestPlant(const QString &backend) : m_backend(backend)
    {
        static int serial = 0;
        ++serial;
        m_admin = QStringLiteral("r20test.admin.%1").arg(serial);
        if (backend == QLatin1String("sqlite")) {
            m_server = m_dir.path() + QStringLiteral("/plant.db");
            QSqlDatabase db =
                r20db::PlantServer::parse(m_server).openForWriting(m_admin);
            r20db::createPlantSchema(db);
            r20db::generateDemoPlant(db, r20db::DemoOptions{});
            return;
        }
        const r20db::PlantServer server = r20db::PlantServer::parse(postgresAdminUrl());
        m_pgDatabase = QStringLiteral("r20_session_%1_%2").arg(QCoreApplication::applicationPid()).arg(serial);
        {
            QSqlDatabase root = server.openForWriting(m_admin + QStringLiteral(".root"));
            QSqlQuery q(root);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase)))
                throw r20db::PlantError(q.lastError().text());
        }
        QSqlDatabase::removeDatabase(m_admin + QStringLiteral(".root"));
        const r20db::PlantServer plant = server.withDatabase(m_pgDatabase);
        QSqlDatabase db = plant.openForWriting(m_admin);
        r20db::createPlantSchema(db);
        r20db::generateDemoPlant(db, r20db::DemoOptions{});
        r20db::createLoginUser(db, QLatin1String(User), QLatin1String(Password));
        r20db::PlantServer login = plant;
        login.user.clear();
        login.password.clear();
        m_server = login.toUrl();
    }

    ~TestPlant()
    {
        QSqlDatabase::database(m_admin, false).close();
        QSqlDatabase::removeDatabase(m_admin);
        if (m_pgDatabase.isEmpty())
            return;
        const QString root = m_admin + QStringLiteral(".drop");
        try {
            QSqlDatabase db = r20db::PlantServer::parse(postgresAdminUrl()).openForWriting(root);
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        } catch (const r20db::PlantError &) {
        }
        QSqlDatabase::removeDatabase(root);
    }

    bool isSqlite() const { return m_backend == QLatin1String("sqlite"); }
    // The "SERVER NAME" of the plant (no credentials in it).
    const QString &serverName() const { return m_server; }
    // A connection allowed to change the plant (tests set up odd rows with it).
    QSqlDatabase admin() const { return QSqlDatabase::database(m_admin, false); }
    // The physical name of a plant table for the admin connection.
    QString table(const QString &qualified) const
    {
        return r20db::physicalName(*r20db::findTable(qualified), isSqlite());
    }
    // Runs a statement on the admin connection; throws on failure.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(admin());
        if (values.isEmpty()) { // PostgreSQL cannot prepare DDL
            if (!q.exec(sql))
                throw r20db::PlantError(q.lastError().text());
            return;
        }
        if (!q.prepare(sql))
            throw r20db::PlantError(q.lastError().text());
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw r20db::PlantError(q.lastError().text());
    }

    // The connection text a host would pass, for this plant and company.
    QByteArray connectionText(const QString &company = QStringLiteral("1")) const
    {
        QByteArray t = "SERVER NAME=" + m_server.toUtf8() + "\r\nUSER NAME=" + User
                       + "\r\nPASSWORD=" + Password + "\r\n";
        if (!company.isNull())
            t += "DEFAULT COMPANY=" + company.toLatin1() + "\r\n";
        return t;
    }

private:
    QString m_backend;
    QTemporaryDir m_dir;
    QString m_server;
    QString m_admin;
    QString m_pgDatabase;
};

// Builds the plant for a test row or fails the test with the reason.
#define R20_MAKE_PLANT(var, backend)                                                              \
    std::unique_ptr<r20test::TestPlant> var;                                                      \
    try {                                                                                         \
        var = std::make_unique<r20test::TestPlant>(backend);                                      \
    } catch (const std::exception &e) {                                                           \
        QFAIL(qPrintable(QStringLiteral("cannot build the test plant: %1")                      \
                             .arg(QString::fromUtf8(e.what()))));                                 \
    }

} // namespace r20test
