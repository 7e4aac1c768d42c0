// The library through its binary boundary: dlopen'ed by this (Qt) test
// process, and by r20-host, a host that links no Qt at all.
#include "../session/TestPlant.h"

#include "r20_exports.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <exception>

class TstExports : public QObject
{
    Q_OBJECT

    static QString binDir() { return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin"); }

    // The message of what a call threw, or empty when it did not throw.
    template <typename Call>
    static QString thrown(Call call)
    {
        try {
            call();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))
            QSKIP("R20_BINARY_DIR not set: run through CTest");
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/libr20.so")));
    }

    // load -> DBSyncXE -> SetEmpresa -> LibExit -> unload in a host that
    // already has its QApplication. Errors cross the C boundary as
    // exceptions with their message.
    void inProcessCycle()
    {
        R20_MAKE_PLANT(plant, QStringLiteral("sqlite"));
        void *h = dlopen(qPrintable(binDir() + QStringLiteral("/libr20.so")), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        auto dbSync = reinterpret_cast<R20_DBSyncXE>(dlsym(h, "DBSyncXE"));
        auto setEmpresa = reinterpret_cast<R20_SetEmpresa>(dlsym(h, "SetEmpresa"));
        auto report = reinterpret_cast<R20_ExReport>(dlsym(h, "Ex_F_RRastreabilidadeSinteseDesossaV6"));
        auto libExit = reinterpret_cast<R20_LibExit>(dlsym(h, "LibExit"));
        auto geraPdf = reinterpret_cast<R20_GeraPdfFn>(dlsym(h, "R20_GeraPdf"));
        QVERIFY(dbSync && setEmpresa && report && libExit && geraPdf);
        // Nothing but the four exports and the batch PDF export is visible.
        QVERIFY(!dlsym(h, "Global_Library"));
        QVERIFY(!dlsym(h, "_Z21CarregaLogotipoEmpresav"));

        QVERIFY(thrown([&] { setEmpresa(1); }).contains(QLatin1String("not open")));
        const QByteArray text = plant->connectionText(QStringLiteral("1"));
        QCOMPARE(thrown([&] { dbSync(0, 0, text.constData()); }), QString());
        QCOMPARE(thrown([&] { setEmpresa(2); }), QString());
        // Modeless: the call returns with the form shown; LibExit frees it.
        QCOMPARE(thrown([&] { report(0, 0); }), QString());
        QVERIFY(thrown([&] { geraPdf("PRODUTO=abc", "/tmp/x.pdf"); })
                    .contains(QLatin1String("PRODUTO")));
        QCOMPARE(thrown([&] { libExit(); }), QString());
        QCOMPARE(thrown([&] { libExit(); }), QString());
        QVERIFY(thrown([&] { setEmpresa(1); }).contains(QLatin1String("LibExit")));
        QVERIFY(qApp);
        QCOMPARE(dlclose(h), 0);
    }

    void hostProgram_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        const QString pw; // null: the plant's own password
        // {server} and {user} are filled in from the plant.
        const QStringList base{"--server", "{server}", "--user", "{user}", "--company", "1"};
        for (const char *be : {"sqlite", "postgresql"}) {
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("connect, switch company, exit") << base + QStringList{"--set-company", "2", "--no-report"}
                                                  << pw << 0 << "";
            *row("report modeless") << base + QStringList{"--modeless"} << pw << 0 << "";
        }
        QTest::newRow("postgresql wrong password")
            << "postgresql" << base + QStringList{"--no-report"} << "errada" << 1
            << "password authentication failed";
        QTest::newRow("postgresql unreachable server")
            << "postgresql"
            << QStringList{"--server", "postgresql:///x?host=/nonexistent&port=1", "--user", "u", "--no-report"}
            << pw << 1 << "DBSyncXE failed";
        QTest::newRow("sqlite missing plant file")
            << "sqlite" << QStringList{"--server", "/nonexistent/plant.db", "--user", "u", "--no-report"}
            << pw << 1 << "não encontrado";
        QTest::newRow("library not found") << "sqlite"
                                           << QStringList{"--library", "/nonexistent/libr20.so", "--no-report"}
                                           << pw << 3 << "cannot load";
        QTest::newRow("password on the command line refused")
            << "sqlite" << QStringList{"--password", "x"} << pw << 2 << "never taken from the command line";
        QTest::newRow("unknown option") << "sqlite" << QStringList{"--serv", "x"} << pw << 2 << "unknown option";
    }
    void hostProgram()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        for (QString &a : args) {
            a.replace(QLatin1String("{server}"), plant->serverName());
            a.replace(QLatin1String("{user}"), plant->user());
        }
        QTemporaryDir runtimeDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Batch use: no display and no platform chosen; the library must
        // pick the offscreen platform by itself.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        if (password.isNull())
            password = plant->password();
        if (password.isEmpty()) // SQLite checks none; still it must not show
            password = QStringLiteral("Senha=Forte;1");
        env.insert(QStringLiteral("R20_PASSWORD"), password);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(binDir() + QStringLiteral("/r20-host"));
        p.setArguments(args);
        p.start();
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit); // never a crash
        QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
        if (stderrHas.isEmpty())
            QVERIFY2(err.trimmed().isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        QVERIFY2(!err.contains(password), "the password must never be shown");
    }
};

QTEST_MAIN(TstExports)
#include "tst_exports.moc"
