// The library's session when its PostgreSQL server goes away and comes back,
// driven through the report form offscreen with real widgets. The test runs
// its own throwaway cluster (scripts/pg.sh in a temporary folder), so that it
// can stop and restart it without disturbing the tests that share the run's
// cluster.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/duringmodal.h"

#include "forms/TCF_Preview7.h"
#include "forms/UiRecorder.h"
#include "host/LibraryRuntime.h"
#include "lookup/SearchDialogs.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/Connection.h"
#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/Query.h"
#include "session/TaggedValue.h"

#include <QDateEdit>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using Form = TF_RRastreabilidadeSinteseDesossaV6;

using r20test::DuringModal;

namespace {

const QDate kToday(2026, 12, 15);

// One click on "&Visualiza": whether the preview was generated, and the
// messages shown.
struct Click
{
    bool generated = false;
    QStringList messages;
};

Click visualiza(Form &f)
{
    r20::UiRecorder ui;
    Click c;
    DuringModal driver(
        [&] {
            if (!CF_Preview7 || !CF_Preview7->Executed())
                return false;
            c.generated = true;
            CF_Preview7->close();
            return true;
        },
        30000);
    f.B_Visualiza->click();
    // What the box says and, under its details, the driver's words.
    for (const r20::MessageRequest &m : ui.messages())
        c.messages << (m.detail.isEmpty() ? m.text : m.text + QLatin1Char('\n') + m.detail);
    return c;
}

// The message of what `f` throws; empty when it returns. Keeps exceptions
// out of the test functions, which an exception would end with the cluster
// left running.
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
        return QString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The library's data module connected to a plant, with the search dialogs,
// as the report form finds them at run time.
class Library
{
public:
    explicit Library(const r20test::DemoPlantFixture &plant)
    {
        m_library = std::make_unique<TGlobal_Library>();
        r20::Connection &c = *m_library->DBXConnection;
        c.setDatabase(plant.serverName());
        c.setUserName(plant.user());
        c.setPassword(plant.password());
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        c.open();
        Global_Library = m_library.get();
        r20::createSearchDialogs();
    }
    ~Library()
    {
        r20::destroySearchDialogs();
        Global_Library = nullptr;
    }
    TGlobal_Library &operator*() { return *m_library; }
    TGlobal_Library *operator->() { return m_library.get(); }

    // The first column of the first row of a statement on the session.
    QString value(const QString &sql)
    {
        r20::Query q(*m_library->DBXConnection);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }

private:
    std::unique_ptr<TGlobal_Library> m_library;
};

} // namespace

class TstLostServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_state;
    bool m_started = false;
    std::unique_ptr<r20test::DemoPlantFixture> m_plant;

    // scripts/pg.sh COMMAND on this test's cluster.
    QString pg(const QString &command)
    {
        QProcess p;
        p.start(QStringLiteral("bash"),
                {qEnvironmentVariable("R20_SOURCE_DIR") + QStringLiteral("/scripts/pg.sh"), command,
                 m_state});
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return QStringLiteral("pg.sh %1: timed out").arg(command);
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("pg.sh %1: %2").arg(command, QString::fromLocal8Bit(p.readAllStandardError()));
        if (command == QLatin1String("start"))
            m_url = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        return QString();
    }
    QString m_url;

    // A statement on the plant as its owner, on a connection opened afresh
    // (a restart ended the fixture's own).
    void adminExec(const QString &sql)
    {
        QSqlDatabase db = m_plant->adminDb();
        db.close();
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

    void stopCluster()
    {
        if (m_started)
            pg(QStringLiteral("start"));
        m_plant.reset();
        if (m_started)
            pg(QStringLiteral("stop"));
        m_started = false;
    }

public:
    // Also when an exception ended the run before cleanupTestCase.
    ~TstLostServer() override { stopCluster(); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("R20_SOURCE_DIR"))
            QSKIP("R20_SOURCE_DIR not set: run through CTest");
        // Like every PostgreSQL test: runs where a server is configured, and
        // always in CI.
        if (r20test::postgresAdminUrl().isEmpty() && !r20test::inCi())
            QSKIP("R20_PG_URL not set: no PostgreSQL for this run");
        QVERIFY(m_dir.isValid());
        // The server runs as the postgres user, who must reach its folder.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ExeGroup | QFile::ExeOther));
        m_state = m_dir.filePath(QStringLiteral("pg"));
        const QString error = pg(QStringLiteral("start"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_started = true;
        // This process's fixtures create their plant on this cluster.
        qputenv("R20_PG_URL", m_url.toUtf8());

        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_plant = std::make_unique<r20test::DemoPlantFixture>(QStringLiteral("postgresql"),
                                                              r20db::DemoOptions{1, 20, kToday});
        QVERIFY2(m_plant->ok(), qPrintable(m_plant->error()));
    }

    void cleanupTestCase() { stopCluster(); }

    // The server stops and comes back with the report form open. The next
    // "&Visualiza" shows the driver's message once; the one after runs on a
    // reopened session that has the role, the language settings, the staging
    // table and the company of the last SetEmpresa (2), not the connection
    // text's (1). A server still down when the next action starts, or a
    // company the new session refuses, is that action's error: the report is
    // never made on a session without its company.
    void reportAfterLostServer_data()
    {
        QTest::addColumn<bool>("stillDown");
        QTest::addColumn<bool>("companyRefused");
        QTest::newRow("restarted before the next click") << false << false;
        QTest::newRow("still down at the next clicks") << true << false;
        QTest::newRow("company refused by the new session") << false << true;
    }
    void reportAfterLostServer()
    {
        QFETCH(bool, stillDown);
        QFETCH(bool, companyRefused);

        Library lib(*m_plant);
        lib->SetEmpresa(2);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.dtDataInicio->setDate(kToday.addDays(-6));
        f.dtDataFim->setDate(kToday);

        Click c = visualiza(f);
        QVERIFY2(c.generated && c.messages.isEmpty(), qPrintable(c.messages.join('\n')));
        const int rows = f.cds_Relatorio().recordCount();
        QVERIFY(rows > 0);

        QString error = pg(QStringLiteral("halt"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (!stillDown) {
            error = pg(QStringLiteral("start"));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        // The lost session: the driver's message, once.
        c = visualiza(f);
        QVERIFY(!c.generated);
        QCOMPARE(c.messages.size(), 1);
        QVERIFY2(c.messages.first().contains(QLatin1String("connection"))
                     && !c.messages.first().contains(QLatin1String("could not be reopened")),
                 qPrintable(c.messages.first()));

        if (stillDown) {
            // Each action tries to reopen and says why it cannot.
            for (int i = 0; i < 2; ++i) {
                c = visualiza(f);
                QVERIFY(!c.generated);
                QCOMPARE(c.messages.size(), 1);
                QVERIFY2(c.messages.first().contains(m_state), qPrintable(c.messages.first()));
                QVERIFY(lib->DBXConnection->broken());
            }
            error = pg(QStringLiteral("start"));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        if (companyRefused) {
            adminExec(QStringLiteral(
                "REVOKE EXECUTE ON FUNCTION valto.pkg_valto_set_empresa(numeric) FROM PUBLIC"));
            c = visualiza(f);
            QVERIFY(!c.generated);
            QCOMPARE(c.messages.size(), 1);
            QVERIFY2(c.messages.first().contains(QLatin1String("pkg_valto_set_empresa")),
                     qPrintable(c.messages.first()));
            QVERIFY(lib->DBXConnection->broken());
            adminExec(QStringLiteral(
                "GRANT EXECUTE ON FUNCTION valto.pkg_valto_set_empresa(numeric) TO PUBLIC"));
        }

        c = visualiza(f);
        QVERIFY2(c.generated && c.messages.isEmpty(), qPrintable(c.messages.join('\n')));
        QCOMPARE(f.cds_Relatorio().recordCount(), rows);
        QVERIFY(lib->DBXConnection->connected());

        // The reopened session as the set-up leaves it.
        r20::Connection::beginAction();
        QCOMPARE(EmpresaAtual().toVariant().toInt(), 2);
        QCOMPARE(lib.value(QStringLiteral("SELECT CURRENT_USER")), QStringLiteral("valto_user"));
        QCOMPARE(lib.value(QStringLiteral("SELECT CURRENT_SETTING('datestyle')")),
                 QStringLiteral("ISO, DMY"));
        QCOMPARE(lib.value(QStringLiteral("SELECT SESSION_USER")), m_plant->user());
    }

    // Within one action the lost session is never replaced: a later statement
    // of the same action fails too, instead of running on a new session that
    // lacks what the action staged. The next action reopens.
    void noNewSessionWithinAnAction()
    {
        Library lib(*m_plant);
        r20::Connection::beginAction();
        LimpaClausulaIn(1);
        InsereClausulaIn(1, TaggedValue::fromInt32(4242));
        QCOMPARE(lib.value(QStringLiteral("SELECT COUNT(*) FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1")),
                 QStringLiteral("1"));

        QString error = pg(QStringLiteral("halt"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = pg(QStringLiteral("start"));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Each with a message (the second meets a connection the driver closed).
        for (int i = 0; i < 2; ++i) {
            const QString error =
                failureOf([&] { lib.value(QStringLiteral("SELECT COUNT(*) FROM VALTO.CLAUSULA_IN")); });
            QVERIFY2(!error.isEmpty(), "a failed statement without a message");
        }
        QVERIFY(!lib->DBXConnection->broken());

        r20::Connection::beginAction();
        QCOMPARE(lib.value(QStringLiteral("SELECT COUNT(*) FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1")),
                 QStringLiteral("0"));
        QCOMPARE(EmpresaAtual().toVariant().toInt(), 1);
    }

    // The host's calls are actions too: after a restart the next export
    // reports the lost session, the one after reopens it with the company
    // of the last SetEmpresa. Last here: LibExit ends the library for the
    // rest of the process.
    void exportsAfterLostServer()
    {
        const QByteArray text = QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n"
                                               "DEFAULT COMPANY=1")
                                    .arg(m_plant->serverName(), m_plant->user(), m_plant->password())
                                    .toLatin1();
        QString error = failureOf([&] { r20::runtime::dbSyncXE(text.constData()); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        struct Exit
        {
            ~Exit() { r20::runtime::libExit(); }
        } exit;
        const QString pdf = m_dir.filePath(QStringLiteral("r20.pdf"));
        const QByteArray filters = QByteArrayLiteral("DATA_INICIO=09/12/2026\nDATA_FIM=15/12/2026");
        int pages = 0;
        auto report = [&] { pages = r20::runtime::writeReportPdf(filters.constData(), pdf.toUtf8().constData()); };
        error = failureOf([&] {
            r20::runtime::setEmpresa(2);
            report();
        });
        QVERIFY2(error.isEmpty() && pages > 0, qPrintable(error));

        error = pg(QStringLiteral("halt"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = pg(QStringLiteral("start"));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        pages = 0;
        error = failureOf(report);
        QVERIFY2(error.contains(QLatin1String("connection")) && pages == 0, qPrintable(error));
        error = failureOf(report);
        QVERIFY2(error.isEmpty() && pages > 0, qPrintable(error));
        int empresa = 0;
        error = failureOf([&] {
            r20::Connection::beginAction();
            empresa = EmpresaAtual().toVariant().toInt();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(empresa, 2);

        // The unattended print is an action too. With no print server
        // listening, a print that got past the session fails on the queue:
        // that shows the session was reopened.
        const QByteArray cupsBefore = qgetenv("CUPS_SERVER");
        const QString noServer = m_dir.filePath(QStringLiteral("stopped.sock"));
        qputenv("CUPS_SERVER", noServer.toUtf8());
        const auto restoreCups = qScopeGuard([&] {
            if (cupsBefore.isNull())
                qunsetenv("CUPS_SERVER");
            else
                qputenv("CUPS_SERVER", cupsBefore);
        });
        auto print = [&] { r20::runtime::printReport(filters.constData(), "r20-queue", 1); };
        QVERIFY2(pg(QStringLiteral("halt")).isEmpty() && pg(QStringLiteral("start")).isEmpty(), "restart");
        error = failureOf(print);
        QVERIFY2(error.contains(QLatin1String("connection")), qPrintable(error));
        error = failureOf(print);
        QVERIFY2(error.contains(noServer) && !error.contains(QLatin1String("connection")), qPrintable(error));

        // SetEmpresa on a lost session: reported, then the next call works.
        QVERIFY2(pg(QStringLiteral("halt")).isEmpty() && pg(QStringLiteral("start")).isEmpty(), "restart");
        error = failureOf([] { r20::runtime::setEmpresa(1); });
        QVERIFY2(error.contains(QLatin1String("connection")), qPrintable(error));
        error = failureOf([&] {
            r20::runtime::setEmpresa(1);
            r20::Connection::beginAction();
            empresa = EmpresaAtual().toVariant().toInt();
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(empresa, 1);
    }
};

QTEST_MAIN(TstLostServer)
#include "tst_lostserver.moc"
