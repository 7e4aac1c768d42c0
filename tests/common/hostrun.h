// Running r20-host (or a poppler tool) as a child process for end-to-end
// tests: no display, the system's messages in English, the password in
// R20_PASSWORD; and what those test cases share around it: the program's
// path, a plant's connection options, one demo plant per backend.
//
//   void initTestCase() { R20_REQUIRE_HOST("pdftotext", "pdffonts"); ... }
//   void cleanupTestCase() { plant.clear(); }
//   r20test::DemoPlantFixture &p = plant(backend);
//   run(r20test::hostProgram(), r20test::connectionArgs(p) + args, p.password());
//
// Link the test with r20db.
#pragma once

#include "demoplantfixture.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace r20test {

// The demo plants' today: the same dates, orders and figures on every run.
inline const QDate kHostToday(2026, 12, 15);

struct Run
{
    int exitCode = -1;
    QString out, err;
};

inline QProcessEnvironment hostEnvironment(const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_PASSWORD"), password);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The system's messages in English, whatever the machine's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Under the sanitizer run, LeakSanitizer's scan of a child's thread-local
    // storage crashes its tracer (SIGSEGV in the tracer, exit 1) on some runs
    // of r20-host; the child's leaks are still checked, with glib's
    // per-thread data named in scripts/lsan.supp.
    if (env.contains(QStringLiteral("LSAN_OPTIONS")))
        env.insert(QStringLiteral("LSAN_OPTIONS"), env.value(QStringLiteral("LSAN_OPTIONS")) + QStringLiteral(":use_tls=0"));
    return env;
}

// Exit code -1 when the program crashed or ran past five minutes.
inline Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        r.err = QStringLiteral("timed out: ") + program;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline Run run(const QString &program, const QStringList &args, const QString &password = {})
{
    return run(program, args, hostEnvironment(password));
}

// The r20-host of this build (CTest sets R20_BINARY_DIR).
inline QString hostProgram()
{
    return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/r20-host");
}

// The plant's connection options, company 1.
inline QStringList connectionArgs(const DemoPlantFixture &p)
{
    return {QStringLiteral("--server"), p.serverName(), QStringLiteral("--user"), p.user(),
            QStringLiteral("--company"), QStringLiteral("1")};
}

// One demo plant per backend for a whole test case (scale 1, seed 20,
// kHostToday), made on first use: building one takes seconds. clear() in
// cleanupTestCase drops them while the test's QCoreApplication is alive.
class DemoPlants
{
public:
    DemoPlantFixture &operator()(const QString &backend)
    {
        auto &p = m_plants[backend];
        if (!p)
            p = std::make_unique<DemoPlantFixture>(backend, r20db::DemoOptions{1, 20, kHostToday});
        return *p;
    }
    void clear() { m_plants.clear(); }

private:
    std::map<QString, std::unique_ptr<DemoPlantFixture>> m_plants;
};

} // namespace r20test

// In initTestCase: skips outside CTest (no r20-host to run) and fails when
// one of the named programs is not installed.
#define R20_REQUIRE_HOST(...)                                                                                        \
    do {                                                                                                             \
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))                                                           \
            QSKIP("R20_BINARY_DIR not set: run through CTest");                                                      \
        for (const char *tool : {__VA_ARGS__})                                                                       \
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),                                 \
                     qPrintable(QStringLiteral("%1 is needed (scripts/install-deps.sh)").arg(QLatin1String(tool)))); \
    } while (0)
