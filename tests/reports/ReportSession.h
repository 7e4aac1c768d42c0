// A fixed-date demo plant per backend with the library's session connected
// to it and the search dialogs created, as the report form finds them at run
// time; plus the staging rows and queries the tests compare against.
#pragma once

#include "tests/common/backends.h"
#include "tests/common/librarysession.h"

#include "lookup/SearchDialogs.h"
#include "session/Dialect.h"
#include "session/Query.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace r20test {

// The last day of the demo plant's 30 days of production.
inline QDate reportToday() { return QDate(2026, 12, 15); }

class ReportSession : public LibrarySession
{
public:
    explicit ReportSession(const QString &backend)
        : LibrarySession(backend, r20db::DemoOptions{1, 20, reportToday()})
    {
        if (!ok())
            return;
        try {
            r20::createSearchDialogs();
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
        }
    }
    ~ReportSession() { r20::destroySearchDialogs(); }

    // A statement on the plant's writer connection; `table` names in it are
    // written {VALTO_PEC.PARAMETROS} and replaced by their physical names.
    void adminExec(QString sql) const
    {
        static const QRegularExpression name(QStringLiteral("\\{([A-Z_]+\\.[A-Z_]+)\\}"));
        for (auto m = name.globalMatch(sql); m.hasNext();) {
            const QString qualified = m.next().captured(1);
            sql.replace(QLatin1Char('{') + qualified + QLatin1Char('}'),
                        table(qualified));
        }
        exec(sql);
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
                                   "ORDER BY NUMERO")
                        .arg(key));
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
};

#define R20_REPORT_SESSION(var, backend) \
    R20_REQUIRE_BACKEND(backend);        \
    r20test::ReportSession var(backend); \
    QVERIFY2(var.ok(), qPrintable(var.error()))

} // namespace r20test
