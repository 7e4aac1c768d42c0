// A fixed-date demo plant per backend with the library's session connected
// to it and the search dialogs created, as the report form finds them at run
// time; plus the staging rows and queries the tests compare against.
#pragma once

#include "backends.h"
#include "demoplantfixture.h"

#include "Connection.h"
#include "Dialect.h"
#include "Global_Library.h"
#include "Query.h"
#include "SearchDialogs.h"
#include "plantcatalog.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace r20test {

// The last day of the demo plant's 30 days of production.
inline QDate reportToday() { return QDate(2026, 12, 15); }

class ReportSession
{
public:
    explicit ReportSession(const QString &backend)
        : m_plant(backend, r20db::DemoOptions{1, 20, reportToday()})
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
            r20::createSearchDialogs();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
    }
    ~ReportSession()
    {
        r20::destroySearchDialogs();
        Global_Library = nullptr;
        m_library.reset();
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool isSqlite() const { return m_plant.isSqlite(); }
    const DemoPlantFixture &plant() const { return m_plant; }

    // A statement on the plant's writer connection; `table` names in it are
    // written {VALTO_PEC.PARAMETROS} and replaced by their physical names.
    void adminExec(QString sql) const
    {
        static const QRegularExpression name(QStringLiteral("\\{([A-Z_]+\\.[A-Z_]+)\\}"));
        for (auto m = name.globalMatch(sql); m.hasNext();) {
            const QString qualified = m.next().captured(1);
            sql.replace(QLatin1Char('{') + qualified + QLatin1Char('}'),
                        r20db::physicalName(*r20db::findTable(qualified), isSqlite()));
        }
        QSqlQuery q(m_plant.adminDb());
        if (!q.exec(sql))
            throw r20db::PlantError(q.lastError().text());
    }
    QString dateLiteral(const QDate &d) const
    {
        return Global_Library->DBXConnection->dialect().dateLiteral(d);
    }

    // Every value of the first column of a statement on the session.
    QVariantList column(const QString &sql) const
    {
        r20::Query q(*Global_Library->DBXConnection);
        q.setSql(sql);
        q.exec();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }
    QList<int> ints(const QString &sql) const
    {
        QList<int> out;
        for (const QVariant &v : column(sql))
            out << v.toInt();
        return out;
    }
    // The numbers (or texts) staged under a key, in order.
    QList<int> stagedNumbers(int key) const
    {
        return ints(QStringLiteral("SELECT NUMERO FROM VALTO.CLAUSULA_IN WHERE CHAVE = %1 "
                                   "ORDER BY NUMERO").arg(key));
    }
    QStringList stagedTexts(int key) const
    {
        QStringList out;
        for (const QVariant &v : column(QStringLiteral(
                 "SELECT CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = %1 ORDER BY CARACTER")
                                            .arg(key)))
            out << v.toString();
        return out;
    }

private:
    DemoPlantFixture m_plant;
    std::unique_ptr<TGlobal_Library> m_library;
    QString m_error;
};

#define R20_REPORT_SESSION(var, backend)                                                          \
    R20_REQUIRE_BACKEND(backend);                                                                 \
    r20test::ReportSession var(backend);                                                          \
    QVERIFY2(var.ok(), qPrintable(var.error()))

} // namespace r20test
