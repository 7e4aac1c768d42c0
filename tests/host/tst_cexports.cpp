// The C-safe set from the hosts it is for: a program compiled as C and
// Python's ctypes, each in its own process on a fresh demo plant per
// backend, called from one thread and from several (the library serves the
// main thread and refuses the others). Each client runs its own checks
// (errors first, then a good run) and must end normally; the PDF it wrote is
// read back with pdftotext, and the print job it sent (R20_Print) must reach
// a throwaway CUPS server's PDF queue (scripts/cups.sh).
#include "tests/common/backends.h"
#include "tests/common/cupsserver.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/hostrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

class TstCExports : public QObject
{
    Q_OBJECT

    std::map<QString, std::unique_ptr<r20test::DemoPlantFixture>> m_plants;
    QTemporaryDir m_dir;
    r20test::CupsServer m_cups;

    r20test::DemoPlantFixture &plant(const QString &backend)
    {
        auto &p = m_plants[backend];
        if (!p)
            p = std::make_unique<r20test::DemoPlantFixture>(
                backend, r20db::DemoOptions{1, 20, QDate(2026, 12, 15)});
        return *p;
    }
    static QString binary(const char *name)
    {
        return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/") + QLatin1String(name);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR") || qEnvironmentVariableIsEmpty("R20_SOURCE_DIR"))
            QSKIP("R20_BINARY_DIR and R20_SOURCE_DIR not set: run through CTest");
        for (const char *tool : {"python3", "pdftotext"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is needed (scripts/install-deps.sh)")
                                    .arg(QLatin1String(tool))));

        QVERIFY(m_dir.isValid());
        QString why;
        const auto started = m_cups.start(m_dir.path(), why);
        QVERIFY2(started != r20test::CupsServer::Start::Fault, qPrintable(why));
        if (started == r20test::CupsServer::Start::Unavailable)
            qWarning("%s; the clients' print checks are left out", qPrintable(why));
    }
    void cleanupTestCase()
    {
        m_plants.clear();
        m_cups.stop();
    }

    void clientSurvivesErrorsAndWrites_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("client");
        for (const char *be : {"sqlite", "postgresql"})
            for (const char *client : {"c", "python", "c threads, one after another", "c threads at once",
                                       "python threads, one after another", "python threads at once"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(be), QLatin1String(client))))
                    << QString::fromLatin1(be) << QString::fromLatin1(client);
    }
    void clientSurvivesErrorsAndWrites()
    {
        QFETCH(QString, backend);
        QFETCH(QString, client);
        R20_REQUIRE_BACKEND(backend);
#ifdef R20_SANITIZED_BUILD
        if (client.startsWith(QLatin1String("python")))
            QSKIP("python3 cannot load a library built with AddressSanitizer; the C client runs here");
#endif
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QTemporaryDir out;
        QVERIFY(out.isValid());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("R20_TEST_CONNECTION"),
                   QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=1\n")
                       .arg(p.serverName(), p.user(), p.password()));
        env.insert(QStringLiteral("R20_TEST_FILTERS"),
                   QStringLiteral("DATA_INICIO=15/11/2026\nDATA_FIM=15/12/2026"));
        env.insert(QStringLiteral("R20_TEST_OUT"), out.path());
        env.insert(QStringLiteral("R20_LIBRARY"), binary("libr20.so"));
        if (!m_cups.queue.isEmpty()) {
            env.insert(QStringLiteral("R20_TEST_QUEUE"), m_cups.queue);
            env.insert(QStringLiteral("CUPS_SERVER"), m_cups.socket);
        }
        const QStringList jobsBefore = m_cups.jobs();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        const QString scripts = qEnvironmentVariable("R20_SOURCE_DIR") + QStringLiteral("/tests/host/");
        const QStringList mode{client.endsWith(QLatin1String("at once")) ? QStringLiteral("concurrent")
                                                                         : QStringLiteral("sequential")};
        if (client == QLatin1String("c"))
            run.start(binary("r20_c_host"), {});
        else if (client == QLatin1String("python"))
            run.start(QStringLiteral("python3"), {scripts + QStringLiteral("ctypes_host.py")});
        else if (client.startsWith(QLatin1String("c threads")))
            run.start(binary("r20_thread_host"), mode);
        else
            run.start(QStringLiteral("python3"), QStringList{scripts + QStringLiteral("ctypes_threads.py")} + mode);
        QVERIFY2(run.waitForFinished(300000), "the client did not finish");
        const QString log = QString::fromUtf8(run.readAll());
        // A crash or an abort ("terminate called...") ends the process
        // abnormally; a failed check ends it with status 1.
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral(" passed, 0 failed")), qPrintable(log));

        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {out.filePath(QStringLiteral("r20.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QCOMPARE(text.exitCode(), 0);
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Data Produção: 15/11/2026 A 15/12/2026")));

        // The thread clients do not print.
        if (m_cups.queue.isEmpty() || client.contains(QLatin1String("threads")))
            return;
        // The job the client's good print sent reaches the queue (cups-pdf
        // writes it when the filters are through).
        QElapsedTimer t;
        t.start();
        while (m_cups.jobs().size() <= jobsBefore.size() && t.elapsed() < 60000)
            QTest::qWait(200);
        QVERIFY2(m_cups.jobs().size() > jobsBefore.size(), "no print job reached the PDF queue within a minute");
    }
};

QTEST_GUILESS_MAIN(TstCExports)
#include "tst_cexports.moc"
