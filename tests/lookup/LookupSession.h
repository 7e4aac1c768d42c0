// A demo plant per backend with the library's session connected to it, as
// the search dialogs find it at run time (Global_Library->DBXConnection),
// plus helpers to drive a modal dialog from inside its exec().
#pragma once

#include "backends.h"
#include "demoplantfixture.h"

#include "Connection.h"
#include "Global_Library.h"
#include "plantcatalog.h"

#include <QDialog>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <functional>
#include <memory>

namespace r20test {

class LookupSession
{
public:
    explicit LookupSession(const QString &backend) : m_plant(backend)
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
            m_error = QString::fromUtf8(e.what());
        }
    }
    ~LookupSession()
    {
        Global_Library = nullptr;
        m_library.reset();
    }

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool isSqlite() const { return m_plant.isSqlite(); }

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
    // First value of a query on the writer connection.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(m_plant.adminDb());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    QString table(const QString &qualified) const
    {
        return r20db::physicalName(*r20db::findTable(qualified), isSqlite());
    }

private:
    DemoPlantFixture m_plant;
    std::unique_ptr<TGlobal_Library> m_library;
    QString m_error;
};

#define R20_LOOKUP_SESSION(var, backend)                                                          \
    R20_REQUIRE_BACKEND(backend);                                                                 \
    r20test::LookupSession var(backend);                                                          \
    QVERIFY2(var.ok(), qPrintable(var.error()))

// Runs `whileShown` once the dialog's exec() has started (after its show
// handler), then leaves the dialog to whatever `whileShown` did. A dialog
// still open after `timeoutMs` is cancelled so a failing test cannot hang.
inline void whenShown(QDialog *dialog, std::function<void()> whileShown, int timeoutMs = 20000)
{
    QPointer<QDialog> d(dialog);
    QTimer::singleShot(0, dialog, [d, whileShown] {
        if (d && d->isVisible())
            whileShown();
    });
    QTimer::singleShot(timeoutMs, dialog, [d] {
        if (d && d->isVisible()) {
            qWarning("dialog still open at the time-out: cancelled");
            d->reject();
        }
    });
}

} // namespace r20test
