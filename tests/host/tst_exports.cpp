// The library through its binary boundary: dlopen'ed by this (Qt) test
// process, and by r20-host, a host that links no Qt at all.
#include "tests/session/TestPlant.h"

#include "host/r20_exports.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // The library's session connection: Qt's connection registry is one per
    // process, so the test can look at the session the library opened.
    static QString sessionConnection()
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("r20.DBXConnection.")))
                return name;
        return QString();
    }
    // The session's current company, asked of the database itself (the
    // get-company routine every statement filters by), so the test sees
    // what SetEmpresa changed rather than what the library remembers.
    static QVariant sessionCompany()
    {
        QSqlQuery q(QSqlDatabase::database(sessionConnection(), false));
        if (!q.exec(QStringLiteral("SELECT pkg_valto_get_empresa()")) || !q.next())
            return QVariant();
        return q.value(0);
    }

    static QProcessEnvironment batchEnvironment(const QString &runtimeDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Batch use: no display and no platform chosen; the library must
        // pick the offscreen platform by itself.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        return env;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))
            QSKIP("R20_BINARY_DIR not set: run through CTest");
        QVERIFY(QFile::exists(binDir() + QStringLiteral("/libr20.so")));
    }

    // The box r20-host shows after a failed start-up in dialog mode, as a
    // person sees it: the message's first line as its text, the driver's
    // words after it under the box's details, an error icon, the program's
    // name (not the library's) as its title. On the offscreen platform nobody could close a
    // box: nothing is shown and the call returns. CTest runs this once
    // offscreen and once under Xvfb (tst_exports_errorbox).
    void startUpErrorBox()
    {
        void *h = dlopen(qPrintable(binDir() + QStringLiteral("/libr20.so")), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(h, dlerror());
        auto showError = reinterpret_cast<R20_ShowErrorFn>(dlsym(h, "R20_ShowError"));
        auto libExit = reinterpret_cast<R20_LibExit>(dlsym(h, "LibExit"));
        QVERIFY(showError && libExit);
        const QString summary = QStringLiteral("Usuário ou senha inválidos para o banco de dados da planta. "
                                               "Confira o usuário e a senha e tente de novo.");
        const QString driver = QStringLiteral("FATAL:  password authentication failed for user \"demo\"");
        int boxes = 0;
        QString text, detail, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++boxes;
            text = box->text();
            detail = box->detailedText();
            title = box->windowTitle();
            icon = box->icon();
            box->accept();
        });
        look.start(20);
        showError((summary + QLatin1Char('\n') + driver).toUtf8().constData());
        look.stop();
        libExit();
        dlclose(h);
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QCOMPARE(boxes, 0);
            return;
        }
        QCOMPARE(boxes, 1);
        QCOMPARE(text, summary);
        QCOMPARE(detail, driver);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("R20 - Rastreabilidade"));
    }

    // load -> DBSyncXE -> SetEmpresa -> LibExit -> unload, twice, in a host
    // that already has its QApplication. Errors cross the C boundary as
    // exceptions with their message. After LibExit and unload, loading
    // again starts the library afresh with a new session.
    void inProcessCycle()
    {
        R20_MAKE_PLANT(plant, QStringLiteral("sqlite"));
        const QByteArray text = plant->connectionText(QStringLiteral("1"));
        QString firstSession;
        for (int cycle = 1; cycle <= 2; ++cycle) {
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

            // No session yet, in either cycle: the first cycle's is gone.
            QVERIFY(thrown([&] { setEmpresa(1); }).contains(QLatin1String("not open")));
            QCOMPARE(sessionConnection(), QString());
            QCOMPARE(thrown([&] { dbSync(0, 0, text.constData()); }), QString());
            QVERIFY(!sessionConnection().isEmpty());
            QVERIFY(sessionConnection() != firstSession);
            if (cycle == 1)
                firstSession = sessionConnection();
            QCOMPARE(sessionCompany().toInt(), 1);
            // SetEmpresa makes its argument the session's company.
            QCOMPARE(thrown([&] { setEmpresa(2); }), QString());
            QCOMPARE(sessionCompany().toInt(), 2);
            QCOMPARE(thrown([&] { setEmpresa(1); }), QString());
            QCOMPARE(sessionCompany().toInt(), 1);
            // What is no company of the plant is refused; the company stays.
            QVERIFY(thrown([&] { setEmpresa(2.5); }).contains(QLatin1String("not 2.5")));
            QVERIFY(thrown([&] { setEmpresa(3); }).contains(QStringLiteral("empresa 3 não está cadastrada")));
            QCOMPARE(sessionCompany().toInt(), 1);
            // Modeless: the call returns with the form shown; LibExit frees it.
            QCOMPARE(thrown([&] { report(0, 0); }), QString());
            QVERIFY(thrown([&] { geraPdf("PRODUTO=abc", "/tmp/x.pdf"); })
                        .contains(QLatin1String("PRODUTO")));
            QVERIFY(thrown([&] { geraPdf("", "/tmp/r\xff.pdf"); }).contains(QLatin1String("UTF-8")));
            // Nothing the form cannot hold is moved to fit.
            QVERIFY(thrown([&] { geraPdf("DATA_INICIO=13/09/1752", "/tmp/x.pdf"); })
                        .contains(QLatin1String("fora do intervalo aceito (14/09/1752 a 31/12/9999)")));
            QVERIFY(thrown([&] { geraPdf("LINHA=4294967297", "/tmp/x.pdf"); })
                        .contains(QLatin1String("fora do intervalo")));
            QVERIFY(thrown([&] { geraPdf("ORDENS=1,4294967297", "/tmp/x.pdf"); })
                        .contains(QLatin1String("fora do intervalo")));
            // A signature needs its certificate and its role, and a PDF.
            QVERIFY(thrown([&] { geraPdf("ASSINAR=/tmp/m.p12", "/tmp/x.pdf"); })
                        .contains(QStringLiteral("informe os dois")));
            QVERIFY(thrown([&] { geraPdf("ASSINAR=/tmp/m.p12\nASSINAR_COMO=gerente", "/tmp/x.pdf"); })
                        .contains(QStringLiteral("esperado supervisor ou inspetor")));
            QVERIFY(thrown([&] { geraPdf("ASSINAR=/tmp/m.p12\nASSINAR_COMO=inspetor\nXLSX=/tmp/x.xlsx", ""); })
                        .contains(QStringLiteral("nenhum arquivo PDF")));
            QCOMPARE(thrown([&] { libExit(); }), QString());
            QCOMPARE(thrown([&] { libExit(); }), QString());
            QCOMPARE(sessionConnection(), QString());
            QVERIFY(qApp);
            QCOMPARE(dlclose(h), 0);
        }
    }

    // A host without Qt that loads the library per use: the library makes
    // its own QApplication in each cycle and writes the same document.
    void reloadWithoutQt_data() { r20test::addBackendRows(); }
    void reloadWithoutQt()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        R20_MAKE_PLANT(plant, backend);
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = batchEnvironment(dir.path());
        env.insert(QStringLiteral("R20_PASSWORD"), plant->password());
        p.setProcessEnvironment(env);
        p.start(binDir() + QStringLiteral("/reload_host"),
                {binDir() + QStringLiteral("/libr20.so"), plant->serverName(), plant->user(),
                 QStringLiteral("3"), dir.filePath(QStringLiteral("r20-"))});
        QVERIFY(p.waitForFinished(300000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (int cycle = 1; cycle <= 3; ++cycle) {
            QVERIFY2(lines[cycle - 1].startsWith(QStringLiteral("cycle %1: ").arg(cycle)), qPrintable(lines[cycle - 1]));
            QCOMPARE(lines[cycle - 1].section(QLatin1Char(':'), 1), lines[0].section(QLatin1Char(':'), 1));
            QFile pdf(dir.filePath(QStringLiteral("r20-%1.pdf").arg(cycle)));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        // The same document each time: nothing of an earlier life leaks in.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to compare the documents");
        auto text = [&](int cycle) {
            QProcess t;
            t.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), dir.filePath(QStringLiteral("r20-%1.pdf").arg(cycle)), QStringLiteral("-")});
            t.waitForFinished(60000);
            return t.readAllStandardOutput();
        };
        const QByteArray first = text(1);
        QVERIFY(first.contains("R20"));
        QCOMPARE(text(2), first);
        QCOMPARE(text(3), first);
    }

    // The host holds the password: it is not dumpable, so the files of
    // /proc that show its memory and environment belong to root.
    void hostIsNotDumpable()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        // Loading a FIFO as the library blocks until someone writes to it:
        // the host waits there, alive, with its start-up done.
        const QByteArray fifo = dir.filePath(QStringLiteral("libr20.so")).toUtf8();
        QCOMPARE(mkfifo(fifo.constData(), 0666), 0);
        QCOMPARE(chmod(fifo.constData(), 0666), 0);
        const bool root = getuid() == 0;
        if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: /proc would show root either way");
        QProcess p;
        QString program = binDir() + QStringLiteral("/r20-host");
        QStringList args{QStringLiteral("--library"), QString::fromUtf8(fifo), QStringLiteral("--no-report")};
        // As root every file of /proc is root's: run the host as nobody.
        if (root) {
            const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                       QStringLiteral("--clear-groups")};
            // A copy nobody can reach (a build folder may sit in a private
            // home); with --library given the host needs nothing beside it.
            const QString copy = dir.filePath(QStringLiteral("r20-host"));
            QVERIFY(QFile::copy(program, copy));
            args = asNobody + QStringList{copy} + args;
            program = QStringLiteral("setpriv");
        }
        p.start(program, args);
        QVERIFY(p.waitForStarted());
        const QString proc = QStringLiteral("/proc/%1/").arg(p.processId());
        auto comm = [&] {
            QFile f(proc + QStringLiteral("comm"));
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        };
        auto environOwner = [&] {
            struct stat st
            {};
            return stat(QFile::encodeName(proc + QStringLiteral("environ")).constData(), &st) == 0
                       ? long(st.st_uid)
                       : -1L;
        };
        // setpriv itself turns undumpable when it changes user; wait for the
        // host to replace it, then for the host's own setting.
        QTRY_COMPARE_WITH_TIMEOUT(comm(), QByteArray("r20-host"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(environOwner(), 0L, 5000);
        // Release the host: the empty "library" fails to load.
        const int fd = open(fifo.constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        close(fd);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 3);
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
            // A company the plant does not have, named at the start or later.
            *row("unknown default company")
                << QStringList{"--server", "{server}", "--user", "{user}", "--company", "9", "--no-report"} << pw << 1
                << "DBSyncXE failed: A empresa 9 não está cadastrada no banco de dados.";
            *row("unknown company switched to") << base + QStringList{"--set-company", "9", "--no-report"} << pw << 1
                                                << "SetEmpresa failed: A empresa 9 não está cadastrada";
            // A dialog nobody can see would wait for ever.
            *row("dialog without a display") << base << pw << 2 << "no display";
            *row("modeless without a display") << base + QStringList{"--modeless"} << pw << 2 << "no display";
        }
        // What to do first, the driver's words on the next line.
        QTest::newRow("postgresql wrong password")
            << "postgresql" << base + QStringList{"--no-report"} << "errada" << 1
            << "Confira o usuário e digite a senha de novo.\n"
               "Não foi possível conectar a";
        QTest::newRow("postgresql unreachable server")
            << "postgresql"
            << QStringList{"--server", "postgresql:///x?host=/nonexistent&port=1", "--user", "u", "--no-report"}
            << pw << 1 << "não responde. Confira o endereço";
        QTest::newRow("sqlite missing plant file")
            << "sqlite" << QStringList{"--server", "/nonexistent/plant.db", "--user", "u", "--no-report"}
            << pw << 1 << "não encontrado";
        QTest::newRow("library not found") << "sqlite"
                                           << QStringList{"--library", "/nonexistent/libr20.so", "--no-report"}
                                           << pw << 3 << "cannot load";
        QTest::newRow("password on the command line refused")
            << "sqlite" << QStringList{"--password", "x"} << pw << 2 << "never taken from the command line";
        QTest::newRow("unknown option") << "sqlite" << QStringList{"--serv", "x"} << pw << 2 << "unknown option";
        QTest::newRow("password in the server URL refused")
            << "postgresql" << QStringList{"--server", "postgresql://u:Senha=Forte;1@h/db", "--no-report"} << pw << 2
            << "never taken from the command line";
        QTest::newRow("empty --pdf") << "sqlite" << base + QStringList{"--pdf", ""} << pw << 2
                                     << "--pdf needs a file name";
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
        QProcessEnvironment env = batchEnvironment(runtimeDir.path());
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
        // A process without a locale (C) is told once which one the document uses.
        const QString notice = QStringLiteral("R20: o processo não tem idioma (locale C/POSIX): números e datas em "
                                              "pt_BR (escolha outro com --locale ou LANG)\n");
        QVERIFY2(err.count(notice) <= 1, qPrintable(err));
        if (stderrHas.isEmpty())
            QVERIFY2(QString(err).remove(notice).trimmed().isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        QVERIFY2(!err.contains(password), "the password must never be shown");
    }
};

QTEST_MAIN(TstExports)
#include "tst_exports.moc"
