// The shared demo-plant fixture with the few conveniences these tests use:
// table names for the admin connection, statements on it, and the
// connection text a host would pass.
#pragma once

#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"

#include "db/plantcatalog.h"

#include <memory>

namespace r20test {

class TestPlant
{
public:
    // Throws r20db::PlantError when the plant cannot be made.
    explicit TestPlant(const QString &backend) : m_plant(backend)
    {
        if (!m_plant.ok())
            throw r20db::PlantError(m_plant.error());
    }

    bool isSqlite() const { return m_plant.isSqlite(); }
    // The "SERVER NAME" of the plant (no credentials in it).
    QString serverName() const { return m_plant.serverName(); }
    QString user() const { return m_plant.user(); }
    QString password() const { return m_plant.password(); }
    // A connection allowed to change the plant (tests set up odd rows with it).
    QSqlDatabase admin() const { return m_plant.adminDb(); }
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

    // The connection text a host would pass, for this plant and company
    // (a null company leaves "DEFAULT COMPANY" out).
    QByteArray connectionText(const QString &company = QStringLiteral("1")) const
    {
        QByteArray t = "SERVER NAME=" + serverName().toUtf8() + "\r\nUSER NAME=" + user().toUtf8()
                       + "\r\nPASSWORD=" + password().toUtf8() + "\r\n";
        if (!company.isNull())
            t += "DEFAULT COMPANY=" + company.toLatin1() + "\r\n";
        return t;
    }

private:
    DemoPlantFixture m_plant;
};

// Builds the plant for a test row or fails the test with the reason.
#define R20_MAKE_PLANT(var, backend)                                       \
    std::unique_ptr<r20test::TestPlant> var;                               \
    try {                                                                  \
        var = std::make_unique<r20test::TestPlant>(backend);               \
    } catch (const std::exception &e) {                                    \
        QFAIL(qPrintable(QStringLiteral("cannot build the test plant: %1") \
                             .arg(QString::fromUtf8(e.what()))));          \
    }

} // namespace r20test
