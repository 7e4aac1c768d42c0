// Library start-up, the work behind the exports and LibExit, in process.
// The library starts once per process, so CTest runs each backend's cycle
// in a process of its own ("cycle:sqlite", "cycle:postgresql").
#include "tests/session/TestPlant.h"

#include "forms/UiRecorder.h"
#include "host/LibraryRuntime.h"
#include "integration/UMapeamentoDadosParaJSON.h"
#include "lookup/SearchDialogs.h"
#include "lookup/TF_PesquisaGlobal7.h"
#include "lookup/TF_PesquisaGlobal7Report.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/ClientDataSet.h"
#include "session/Connection.h"
#include "session/DatabaseHelpers.h"
#include "session/DeferredInit.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/LibraryOwned.h"
#include "session/Query.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace r20;

// Records, for each widget made while it is installed on the application,
// which start-up object was being built: the search dialogs are the only
// widgets start-up makes, and the globals are set as each construction ends.
class CreationRecorder : public QObject
{
public:
    explicit CreationRecorder(QStringList &trace) : m_trace(trace) { qApp->installEventFilter(this); }
    ~CreationRecorder() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Create || !watched->isWidgetType())
            return false;
        QString what = !Global_Library            ? QStringLiteral("a widget before Global_Library")
                       : !F_PesquisaGlobal7       ? QStringLiteral("F_PesquisaGlobal7")
                       : !F_PesquisaGlobal7Report ? QStringLiteral("F_PesquisaGlobal7Report")
                                                  : QStringLiteral("a widget after both dialogs");
        if (shortDateFormat() == QLatin1String("dd/MM/yyyy"))
            what += QStringLiteral(" after the date format");
        if (m_trace.isEmpty() || m_trace.last() != what)
            m_trace << what;
        return false;
    }

private:
    QStringList &m_trace;
};

class TstRuntime : public QObject
{
    Q_OBJECT

    static QString scalar(const QString &sql)
    {
        Query q(*Global_Library->DBXConnection);
        q.setSql(sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void cycle_data() { r20test::addBackendRows(); }
    void cycle()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);

        // Start-up: the deferred start-up routines before any start-up
        // object, then Global_Library, F_PesquisaGlobal7,
        // F_PesquisaGlobal7Report, and the short date format last.
        QStringList trace;
        auto init = [&](const char *name) {
            return [&trace, name] {
                trace << QStringLiteral("init %1%2").arg(QLatin1String(name), Global_Library || F_PesquisaGlobal7 || F_PesquisaGlobal7Report ? QStringLiteral(" too late") : QString());
            };
        };
        deferred::add(init("A"), [&] { trace << "final A"; });
        deferred::add(init("B"), [&] { trace << "final B"; });
        setShortDateFormat(QStringLiteral("yyyy-MM-dd"));

        runtime::moduleInitialisation();
        QVERIFY(MapeamentoEscalaAbate);
        QCOMPARE(runtime::state(), runtime::State::Loaded);
        {
            CreationRecorder recorder(trace);
            // SetEmpresa before DBSyncXE: the session is not open, and says so.
            QVERIFY_THROWS_EXCEPTION(GeneralError, runtime::setEmpresa(2));
        }
        QCOMPARE(runtime::state(), runtime::State::Started);
        QCOMPARE(trace, (QStringList{"init A", "init B", "F_PesquisaGlobal7", "F_PesquisaGlobal7Report"}));
        QCOMPARE(deferred::pendingInits(), 0);
        QVERIFY(Global_Library);
        // Both search dialogs exist from start-up on, hidden.
        QVERIFY(F_PesquisaGlobal7 && F_PesquisaGlobal7Report);
        QVERIFY(!F_PesquisaGlobal7->isVisible() && !F_PesquisaGlobal7Report->isVisible());
        QPointer<QObject> pesquisa = F_PesquisaGlobal7;
        QPointer<QObject> pesquisaReport = F_PesquisaGlobal7Report;
        QCOMPARE(shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        // The test's own QApplication is reused, never replaced.
        QCOMPARE(QCoreApplication::instance(), qApp);

        // Lower-case names, a password holding '=' (PostgreSQL checks it) and company 2.
        QString password = plant->password();
        if (!plant->isSqlite()) {
            password = QStringLiteral("Senha=Forte;1");
            plant->exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(plant->user(), password));
        }
        const QByteArray text = "server name=" + plant->serverName().toUtf8()
                                + "\nuser name=" + plant->user().toUtf8()
                                + "\r\npassword=" + password.toUtf8()
                                + "\rdefault company=2\r\n";
        runtime::dbSyncXE(text.constData());
        QVERIFY(Global_Library->DBXConnection->connected());
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(2));
        // Once connected the driver's handle holds no password; the
        // connection keeps the one copy it needs to connect again.
        QCOMPARE(Global_Library->DBXConnection->sqlDatabase().password(), QString());
        QCOMPARE(Global_Library->DBXConnection->password(), password);
        runtime::setEmpresa(1);
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(1));
        QCOMPARE(Global_Library->DBXConnection->param(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("select USER from dual")), plant->user());
        if (!plant->isSqlite())
            QCOMPARE(scalar(QStringLiteral("select current_user")), QStringLiteral("valto_user"));
        QVERIFY(qAbs(DataHoraServidor().secsTo(QDateTime::currentDateTime())) < 60);

        // A second DBSyncXE on the open session changes the parameters only:
        // the session is not reconnected and keeps its company.
        QByteArray again = text;
        again.replace("default company=2", "default company=7");
        runtime::dbSyncXE(again.constData());
        QCOMPARE(Global_Library->DBXConnection->param(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("7"));
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(1));

        {
            // Modal with the local clock four hours off: the warning, and the
            // form is gone when the call returns.
            UiRecorder ui;
            ui.setNow(DataHoraServidor().addSecs(4 * 3600));
            runtime::openReport(true);
            QCOMPARE(ui.texts(),
                     QStringList{"Data/hora do servidor é muito diferente do computador local."});
            QVERIFY(!F_RRastreabilidadeSinteseDesossaV6);
            QCOMPARE(owned::aliveCount(), 0);
        }
        // Modeless: shown, owned by the library until LibExit.
        runtime::openReport(false);
        QPointer<QWidget> modeless = F_RRastreabilidadeSinteseDesossaV6;
        QVERIFY(modeless && modeless->isVisible());
        QCOMPARE(owned::aliveCount(), 1);

        // Two modeless windows owned by the library; the user closed one.
        QPointer<QObject> open = new QObject;
        QPointer<QObject> closed = new QObject;
        owned::adopt(open);
        owned::adopt(closed);
        delete closed.data();
        QCOMPARE(owned::aliveCount(), 2);

        // LibExit: F_PesquisaGlobal7, F_PesquisaGlobal7Report, Global_Library,
        // then the deferred shut-down routines in reverse order.
        trace.clear();
        const auto freed = [&](QObject *o, const char *name) {
            connect(o, &QObject::destroyed, this, [&trace, name] { trace << QStringLiteral("%1 freed").arg(QLatin1String(name)); });
        };
        freed(F_PesquisaGlobal7, "F_PesquisaGlobal7");
        freed(F_PesquisaGlobal7Report, "F_PesquisaGlobal7Report");
        freed(Global_Library, "Global_Library");
        runtime::libExit();
        QCOMPARE(runtime::state(), runtime::State::ShutDown);
        QCOMPARE(trace, (QStringList{"F_PesquisaGlobal7 freed", "F_PesquisaGlobal7Report freed",
                                     "Global_Library freed", "final B", "final A"}));
        QVERIFY(!open);
        QVERIFY(!modeless);
        QCOMPARE(owned::aliveCount(), 0);
        // The search dialogs went with LibExit.
        QVERIFY(!F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
        QVERIFY(!pesquisa && !pesquisaReport);
        QVERIFY(!Global_Library);
        runtime::libExit(); // twice: nothing happens
        QCOMPARE(trace.size(), 5);
        QVERIFY(qApp); // the host's application object survives

        // A host that unloads and loads the library again finds it resident:
        // the next DBSyncXE starts it afresh, with a new session.
        setShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        QByteArray company1 = text;
        company1.replace("default company=2", "default company=1");
        runtime::dbSyncXE(company1.constData());
        QCOMPARE(runtime::state(), runtime::State::Started);
        QVERIFY(Global_Library && F_PesquisaGlobal7 && F_PesquisaGlobal7Report);
        QVERIFY(Global_Library->DBXConnection->connected());
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(1));
        QCOMPARE(shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        runtime::setEmpresa(2);
        QCOMPARE(EmpresaAtual(), TaggedValue::fromInt32(2));
        runtime::libExit();
        QVERIFY(!Global_Library && !F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
        QCOMPARE(runtime::state(), runtime::State::ShutDown);
        runtime::moduleFinalisation();
        QVERIFY(!MapeamentoEscalaAbate);
    }
};

QTEST_MAIN(TstRuntime)
#include "tst_runtime.moc"
