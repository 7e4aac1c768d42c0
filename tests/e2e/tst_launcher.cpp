// r20-host started as the desktop menu starts it: no arguments, no terminal,
// no R20_PASSWORD, the connection in r20.conf's [launcher] section. CTest
// runs it under xvfb-run; xdotool finds the windows by their titles and
// types into them as a person would, and the clipboard shows what the login
// dialog's fields hold.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/hostrun.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Every wait: a window to appear, a field to be copied, the program to end.
constexpr int kWaitMs = 30000;

const QString kLoginTitle = QStringLiteral("R20 - Rastreabilidade");
const QString kReportTitle = QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)");
// xdotool's patterns are regular expressions, matched against every window.
const QString kLoginPattern = QStringLiteral("^R20 - Rastreabilidade$");
const QString kReportPattern = QStringLiteral("^R20 - Rastreabilidade - Sintese de Produ");

// r20-host as the menu entry runs it. A test that fails half-way must not
// leave it waiting on a dialog: it is killed with its object.
class LauncherProcess
{
public:
    explicit LauncherProcess(const QString &configHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("R20_PASSWORD"));
        // A desktop session names no Qt platform; the display is the Xvfb's.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        m_process.setProcessEnvironment(env);
        m_process.setStandardInputFile(QProcess::nullDevice());
        // A session of its own: no controlling terminal to ask the password on.
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start(r20test::hostProgram(), {});
        m_process.waitForStarted(kWaitMs);
    }
    ~LauncherProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    LauncherProcess(const LauncherProcess &) = delete;
    LauncherProcess &operator=(const LauncherProcess &) = delete;

    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString stderrText() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

struct Xdo
{
    bool ok = false;
    QString out;
};

// One xdotool command, cut after kWaitMs, or as soon as `host` ends: a
// window it never shows is not waited for.
Xdo xdotool(const QStringList &args, LauncherProcess *host = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Window names are UTF-8 ("Produção").
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    const QDeadlineTimer deadline(kWaitMs);
    while (!p.waitForFinished(100)) {
        if (deadline.hasExpired() || p.state() == QProcess::NotRunning || (host && !host->running())) {
            p.kill();
            p.waitForFinished();
            return {};
        }
    }
    Xdo r;
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return r;
}

// The visible window whose name matches `pattern` (an empty id when none
// appears while `host` runs).
QString waitForWindow(const QString &pattern, LauncherProcess &host)
{
    const Xdo found = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), pattern},
                              &host);
    return found.ok ? found.out.section(QLatin1Char('\n'), 0, 0) : QString();
}

QString windowName(const QString &window)
{
    return xdotool({QStringLiteral("getwindowname"), window}).out;
}

// Typing goes to the window with the input focus, as the keyboard's does.
bool focusAndType(const QString &window, const QStringList &keys)
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).ok
           && xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys).ok;
}

// The clipboard's text once it is `expected` (the copy is typed, then made
// by r20-host in its own time), else what it holds after kWaitMs.
QString clipboardOnceIs(const QString &expected)
{
    const QDeadlineTimer deadline(kWaitMs);
    QString text = QGuiApplication::clipboard()->text();
    while (text != expected && !deadline.hasExpired()) {
        QTest::qWait(50);
        text = QGuiApplication::clipboard()->text();
    }
    return text;
}

// r20.conf as staff would write it, in `configHome`/r20.
bool writeLauncherConfig(const QString &configHome, const QString &server, const QString &user,
                         const QString &company)
{
    if (!QDir(configHome).mkpath(QStringLiteral("r20")))
        return false;
    QFile file(configHome + QStringLiteral("/r20/r20.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = QStringLiteral("[launcher]\nserver=%1\nuser=%2\ncompany=%3\n").arg(server, user, company);
    return file.write(text.toUtf8()) > 0 && file.flush();
}

} // namespace

class TstLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        R20_REQUIRE_HOST("xdotool");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display: CTest runs this test under xvfb-run");
    }

    // The login dialog comes with r20.conf's server, user and company; the
    // password typed and Enter open the session and the report dialog;
    // "Sair" closes it and r20-host ends with 0.
    void logsInFromTheMenu_data() { r20test::addBackendRows(); }
    void logsInFromTheMenu()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture plant(backend, r20db::DemoOptions{1, 20, r20test::kHostToday});
        QVERIFY2(plant.ok(), qPrintable(plant.error()));
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString company = QStringLiteral("1");
        QVERIFY(writeLauncherConfig(config.path(), plant.serverName(), plant.user(), company));

        LauncherProcess host(config.path());
        const QString login = waitForWindow(kLoginPattern, host);
        QVERIFY2(!login.isEmpty(), qPrintable(QStringLiteral("no login dialog; r20-host: ") + host.stderrText()));
        QCOMPARE(windowName(login), kLoginTitle);

        // The password has the focus; back through company, user and
        // server, each field copied whole as Tab selects it.
        QVERIFY(focusAndType(login, {QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
                                     QStringLiteral("shift+Tab"), QStringLiteral("ctrl+c")}));
        QCOMPARE(clipboardOnceIs(plant.serverName()), plant.serverName());
        QVERIFY(focusAndType(login, {QStringLiteral("Tab"), QStringLiteral("ctrl+c")}));
        QCOMPARE(clipboardOnceIs(plant.user()), plant.user());
        QVERIFY(focusAndType(login, {QStringLiteral("Tab"), QStringLiteral("ctrl+c")}));
        QCOMPARE(clipboardOnceIs(company), company);
        QVERIFY(focusAndType(login, {QStringLiteral("Tab")}));
        // The SQLite demo plant has no password: only Enter then.
        if (!plant.password().isEmpty())
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), plant.password()}).ok);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).ok);

        const QString report = waitForWindow(kReportPattern, host);
        QVERIFY2(!report.isEmpty(), qPrintable(QStringLiteral("no report dialog; r20-host: ") + host.stderrText()));
        QCOMPARE(windowName(report), kReportTitle);
        // Esc does not close the module's forms; their "Sair" button does.
        QVERIFY(focusAndType(report, {QStringLiteral("alt+s")}));

        QVERIFY2(host.process().waitForFinished(kWaitMs), "r20-host still runs after Sair");
        const QString err = host.stderrText();
        QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.process().exitCode() == 0, qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("failed")), qPrintable(err));
    }

    // "Cancelar" in the login dialog: no session, no report dialog, and
    // r20-host ends with 0, as a user's choice not to go on.
    void cancelsTheLogin()
    {
        r20test::DemoPlantFixture plant(QStringLiteral("sqlite"), r20db::DemoOptions{1, 20, r20test::kHostToday});
        QVERIFY2(plant.ok(), qPrintable(plant.error()));
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QVERIFY(writeLauncherConfig(config.path(), plant.serverName(), plant.user(), QStringLiteral("1")));

        LauncherProcess host(config.path());
        const QString login = waitForWindow(kLoginPattern, host);
        QVERIFY2(!login.isEmpty(), qPrintable(QStringLiteral("no login dialog; r20-host: ") + host.stderrText()));
        QVERIFY(focusAndType(login, {QStringLiteral("alt+c")}));

        // Until it ends, no report dialog shows up.
        const QDeadlineTimer deadline(kWaitMs);
        while (host.running() && !deadline.hasExpired()) {
            const Xdo report = xdotool(
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), kReportPattern});
            QVERIFY2(!report.ok, "a report dialog after Cancelar");
            host.process().waitForFinished(100);
        }
        QVERIFY2(!host.running(), "r20-host still runs after Cancelar");
        const QString err = host.stderrText();
        QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(host.process().exitCode() == 0, qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("failed")), qPrintable(err));
    }
};

QTEST_MAIN(TstLauncher)
#include "tst_launcher.moc"
