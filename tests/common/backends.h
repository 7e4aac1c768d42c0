// Shared harness for tests that run once per database backend.
//
// Usage in a QtTest data function:
//     void MyTest::something_data() { r20test::addBackendRows(); ... }
//     void MyTest::something() { QFETCH(QString, backend); ... }
// SQLite rows always run. PostgreSQL rows run when R20_PG_URL names the
// admin URL of a server (scripts/test.sh starts one). In CI (CI=true) a
// missing server is a failure, never a skip.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTest>

namespace r20test {

inline QString postgresAdminUrl()
{
    return qEnvironmentVariable("R20_PG_URL");
}

inline bool inCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Adds the column "backend" ("sqlite" or "postgresql") and one row per
// backend, with the given row-name suffix.
inline void addBackendRows(const char *suffix = "")
{
    QTest::addColumn<QString>("backend");
    QTest::newRow(qPrintable(QStringLiteral("sqlite%1").arg(QLatin1String(suffix))))
        << QStringLiteral("sqlite");
    QTest::newRow(qPrintable(QStringLiteral("postgresql%1").arg(QLatin1String(suffix))))
        << QStringLiteral("postgresql");
}

// Call at the start of a test body for a postgresql row: skips when no
// server is configured outside CI, fails inside CI.
#define R20_REQUIRE_BACKEND(backend)                                                             \
    do {                                                                                         \
        if ((backend) == QLatin1String("postgresql") && r20test::postgresAdminUrl().isEmpty()) { \
            if (r20test::inCi())                                                                 \
                QFAIL("CI=true but R20_PG_URL is not set: PostgreSQL tests must run in CI");     \
            QSKIP("R20_PG_URL not set: no PostgreSQL server for this run");                      \
        }                                                                                        \
    } while (0)

} // namespace r20test
