// A demo plant per backend with the library's session connected to it
// (Global_Library->DBXConnection, company 1), as forms and dialogs find it
// at run time. Link the test with r20_session and r20db.
//
//   r20test::LibrarySession s(backend);
//   QVERIFY2(s.ok(), qPrintable(s.error()));
#pragma once

#include "demoplantfixture.h"

#include "db/plantcatalog.h"
#include "session/Connection.h"
#include "session/Global_Library.h"

#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace r20test {

class LibrarySession
{
public:
    explicit LibrarySession(const QString &backend, const r20db::DemoOptions &options = {})
        : m_plant(backend, options)
    {
        if (!m_plant.ok()) {
            m_error = m_plant.error();
            return;
        }
        try {
            m_library = std::make_unique<TGlobal_Library>();
            r20::Connection &c = *m_library->DBXConnection;
            c.setDatabase(m_plant.serverName());
            c.setUserName(m_plant.user());
            c.setPassword(m_plant.password());
            c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
            c.open();
            Global_Library = m_library.get();
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
        }
    }
    ~LibrarySession()
    {
        Global_Library = nullptr;
        m_library.reset();
    }
    LibrarySession(const LibrarySession &) = delete;
    LibrarySession &operator=(const LibrarySession &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool isSqlite() const { return m_plant.isSqlite(); }
    const DemoPlantFixture &plant() const { return m_plant; }

    // Runs a statement on the plant's writer connection; throws on failure.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(m_plant.adminDb());
        bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
        if (ok && !values.isEmpty()) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok)
            throw r20db::PlantError(q.lastError().text());
    }
    // The physical name of a plant table for the writer connection.
    QString table(const QString &qualified) const
    {
        return r20db::physicalName(*r20db::findTable(qualified), isSqlite());
    }

protected:
    // For derived sessions whose own set-up fails after the base's.
    void fail(const QString &error) { m_error = error; }

private:
    DemoPlantFixture m_plant;
    std::unique_ptr<TGlobal_Library> m_library;
    QString m_error;
};

} // namespace r20test
