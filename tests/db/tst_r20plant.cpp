// r20-plant as a user runs it: exit codes, one-line errors, the replace guard.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out, err;
};

Run runPlant(const QStringList &args,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/r20-plant"), args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A SQLite database that some other program made.
void makeForeignSqlite(const QString &path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO clientes VALUES (1, 'Açougue Central')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

// Drops a test plant database and its login user.
void dropPlant(const r20db::PlantServer &admin, const QString &dbName, const QString &user)
{
    {
        QSqlDatabase maint = admin.open(QStringLiteral("drop_plant"));
        QSqlQuery q(maint);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
        q.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user));
        maint.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop_plant"));
}

} // namespace

class TestR20Plant : public QObject
{
    Q_OBJECT

private slots:
    void badArgumentsExitWithOneLine_data();
    void badArgumentsExitWithOneLine();
    void helpDocumentsEveryOption();
    void sqliteReplaceGuard();
    void sqliteTemporaryFileIsItsOwn();
    void unwritablePlacesFailCleanly_data();
    void unwritablePlacesFailCleanly();
    void unreachableServerIsOneLine();
    void postgresReplaceGuardAndLoginUser();
    void loginPasswordTravelsAsAVerifier();
};

void TestR20Plant::badArgumentsExitWithOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("nothing") << QStringList{} << "no command";
    QTest::newRow("unknown command")
        << QStringList{"grow", "--sqlite", "x.db"} << "unknown command";
    QTest::newRow("unknown option")
        << QStringList{"demo", "--sqlite", "x.db", "--fast"} << "unknown option";
    QTest::newRow("no target") << QStringList{"demo"} << "exactly one of";
    QTest::newRow("two targets") << QStringList{"demo", "--sqlite", "x.db", "--postgresql",
                                                "postgresql://h/d"}
                                 << "exactly one of";
    QTest::newRow("value missing") << QStringList{"demo", "--sqlite"} << "needs a value";
    // A bad value of a demo option: the message names the option.
    const struct
    {
        const char *row, *option, *value;
    } badValues[] = {{"scale zero", "--scale", "0"},
                     {"scale text", "--scale", "muito"},
                     {"seed negative", "--seed", "-3"},
                     {"today day-first", "--today", "15/12/2026"},
                     {"today impossible", "--today", "2026-02-30"},
                     {"days zero", "--days", "0"},
                     {"days past ten years", "--days", "3661"}};
    for (const auto &bad : badValues)
        QTest::newRow(bad.row) << QStringList{"demo", "--sqlite", "x.db", bad.option, bad.value}
                               << QString::fromLatin1(bad.option);
    QTest::newRow("schema with days")
        << QStringList{"schema", "--sqlite", "x.db", "--days", "90"} << "demo command";
    QTest::newRow("schema with scale")
        << QStringList{"schema", "--sqlite", "x.db", "--scale", "5"} << "demo command";
    QTest::newRow("login user alone")
        << QStringList{"schema", "--sqlite", "x.db", "--login-user", "ana"} << "go together";
    QTest::newRow("password variable unset")
        << QStringList{"schema", "--postgresql", "postgresql://h/d", "--login-user",
                       "ana", "--login-password-env", "R20_SURELY_UNSET_VARIABLE"}
        << "R20_SURELY_UNSET_VARIABLE";
    QTest::newRow("sqlite url for postgresql")
        << QStringList{"schema", "--postgresql", "/tmp/x.db"} << "postgresql://";
}

void TestR20Plant::badArgumentsExitWithOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, messagePart);
    const Run r = runPlant(args);
    QVERIFY2(r.exitCode > 0, qPrintable(QString::number(r.exitCode)));
    QVERIFY2(r.err.startsWith(QLatin1String("r20-plant: ")), qPrintable(r.err));
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(messagePart), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("x.db")));
}

void TestR20Plant::helpDocumentsEveryOption()
{
    const Run r = runPlant({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    for (const char *option : {"demo", "schema", "--sqlite", "--postgresql", "--scale", "--seed",
                               "--today", "--days", "--force", "--login-user", "--login-password-env",
                               "--version"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
}

void TestR20Plant::sqliteReplaceGuard()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planta.db"));

    // Given a database someone else made, r20-plant refuses it and leaves it as it was.
    makeForeignSqlite(path);
    const QByteArray before = fileContent(path);
    Run r = runPlant({QStringLiteral("schema"), QStringLiteral("--sqlite"), path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("--force")), qPrintable(r.err));
    QCOMPARE(fileContent(path), before);

    // With --force it is replaced.
    r = runPlant(
        {QStringLiteral("schema"), QStringLiteral("--sqlite"), path, QStringLiteral("--force")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QLatin1String("VALTO_PCP.LOTE_ENTRADA")));

    // Its own plant is replaced without --force; the summary counts the rows.
    r = runPlant({QStringLiteral("demo"), QStringLiteral("--sqlite"), path,
                  QStringLiteral("--today"), QStringLiteral("2026-12-15")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("total rows")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QLatin1String("period ending 2026-12-15")), qPrintable(r.out));

    // A file that is not a database at all is someone else's too.
    const QString text = dir.filePath(QStringLiteral("notas.txt"));
    {
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("estas notas não são um banco de dados\n");
    }
    r = runPlant({QStringLiteral("demo"), QStringLiteral("--sqlite"), text});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(fileContent(text), QByteArray("estas notas não são um banco de dados\n"));
    // No leftovers of the refused or finished runs beside the files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

// The plant is built under a temporary name that nobody can plant in
// advance: files already in the folder under names a process id would
// give are left alone, and the finished plant gets ordinary permissions
// (or keeps those of the file it replaces), not the temporary file's 0600.
void TestR20Plant::sqliteTemporaryFileIsItsOwn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("planta.db"));
    QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    QVERIFY(lastPid.open(QIODevice::ReadOnly));
    const qint64 last = lastPid.readAll().trimmed().toLongLong();
    QVERIFY(last > 0);
    QStringList planted;
    for (qint64 pid = last + 1; pid <= last + 3000; ++pid) {
        planted << QStringLiteral("%1.r20-plant-%2.tmp").arg(path).arg(pid);
        QFile f(planted.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("de outro programa\n");
    }

    Run r = runPlant({QStringLiteral("schema"), QStringLiteral("--sqlite"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    for (const QString &p : planted)
        QVERIFY2(fileContent(p) == "de outro programa\n", qPrintable(p));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), planted.size() + 1);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);

    // Replacing keeps the plant's own permissions.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    r = runPlant({QStringLiteral("schema"), QStringLiteral("--sqlite"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), planted.size() + 1);
}

void TestR20Plant::unwritablePlacesFailCleanly_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << "/tmp/r20-no-such-folder/sub/planta.db";
    QTest::newRow("a folder") << "/tmp";
    QTest::newRow("read-only filesystem") << "/proc/r20-planta.db";
}

void TestR20Plant::unwritablePlacesFailCleanly()
{
    QFETCH(QString, path);
    const Run r = runPlant({QStringLiteral("demo"), QStringLiteral("--sqlite"), path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.startsWith(QLatin1String("r20-plant: ")), qPrintable(r.err));
}

void TestR20Plant::unreachableServerIsOneLine()
{
    QTemporaryDir dir;
    const QString url =
        QStringLiteral("postgresql://ana:Segredo123@/planta?host=%1&port=1").arg(dir.path());
    const Run r = runPlant({QStringLiteral("demo"), QStringLiteral("--postgresql"), url});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(QStringLiteral("Não foi possível conectar")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("Segredo123")), qPrintable(r.err));
}

void TestR20Plant::postgresReplaceGuardAndLoginUser()
{
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    const r20db::PlantServer admin = r20db::PlantServer::parse(qEnvironmentVariable("R20_PG_URL"));
    const QString tag = QStringLiteral("%1_%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    const QString dbName = QStringLiteral("r20t_cli_") + tag;
    const QString user = QStringLiteral("r20u_cli_") + tag;
    const QString url = admin.withDatabase(dbName).toUrl();

    // A database that does not exist yet is created.
    Run r = runPlant({QStringLiteral("schema"), QStringLiteral("--postgresql"), url});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    {
        // Someone else's table in it does not matter once the plant is ours...
        QSqlDatabase db = admin.withDatabase(dbName).open(QStringLiteral("cli_admin"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE public.clientes (id integer)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli_admin"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_TEST_LOGIN_PW"), QStringLiteral("s3nha 'com' \\aspas"));
    r = runPlant({QStringLiteral("demo"), QStringLiteral("--postgresql"), url,
                  QStringLiteral("--login-user"), user, QStringLiteral("--login-password-env"),
                  QStringLiteral("R20_TEST_LOGIN_PW")},
                 env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(!r.out.contains(QLatin1String("s3nha")));

    // The login user logs in with that password (quotes and backslash included).
    try {
        QSqlDatabase login = admin.withDatabase(dbName).open(QStringLiteral("cli_login"), user,
                                                             QStringLiteral("s3nha 'com' \\aspas"));
        login.close();
    } catch (const r20db::PlantError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli_login"));

    {
        // ...but a database without our marker is refused, and kept.
        QSqlDatabase db = admin.withDatabase(dbName).open(QStringLiteral("cli_admin2"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE valto.r20_plant_info")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli_admin2"));
    r = runPlant({QStringLiteral("schema"), QStringLiteral("--postgresql"), url});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("--force")), qPrintable(r.err));
    r = runPlant(
        {QStringLiteral("schema"), QStringLiteral("--postgresql"), url, QStringLiteral("--force")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        // --force replaced the plant and left the other table where it was.
        QSqlDatabase db = admin.withDatabase(dbName).open(QStringLiteral("cli_admin3"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM public.clientes")));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM valto_pcp.lote_entrada")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cli_admin3"));

    dropPlant(admin, dbName, user);
}

// The login user's password never reaches the server in the clear: the
// statement carries a SCRAM-SHA-256 verifier computed by the client, so a
// server that logs every statement logs no password; the user logs in.
void TestR20Plant::loginPasswordTravelsAsAVerifier()
{
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    const QString adminUrl = qEnvironmentVariable("R20_PG_URL");
    const QString logFile =
        QUrlQuery(QUrl(adminUrl)).queryItemValue(QStringLiteral("host")) + QStringLiteral("/server.log");
    if (!QFileInfo(logFile).isReadable()) {
        if (r20test::inCi())
            QFAIL(qPrintable(QStringLiteral("no server log at %1").arg(logFile)));
        QSKIP("the server's log is not beside its socket (not a scripts/pg.sh cluster)");
    }
    const r20db::PlantServer admin = r20db::PlantServer::parse(adminUrl);
    const QString tag = QStringLiteral("%1_%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    const QString dbName = QStringLiteral("r20t_scram_") + tag;
    const QString user = QStringLiteral("r20u_scram_") + tag;
    const QString password = QStringLiteral("Claro-") + tag + QStringLiteral("-senha");
    const QString url = admin.withDatabase(dbName).toUrl();
    const auto drop = qScopeGuard([&] { dropPlant(admin, dbName, user); });
    Run r = runPlant({QStringLiteral("schema"), QStringLiteral("--postgresql"), url});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        // Every statement of that database goes to the log, whatever the
        // session's log_statement says.
        QSqlDatabase maint = admin.open(QStringLiteral("scram_admin"));
        QSqlQuery q(maint);
        QVERIFY(q.exec(QStringLiteral("ALTER DATABASE %1 SET log_min_duration_statement = 0").arg(dbName)));
        maint.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scram_admin"));
    const qint64 logStart = QFileInfo(logFile).size();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_TEST_LOGIN_PW"), password);
    r = runPlant({QStringLiteral("schema"), QStringLiteral("--postgresql"), url, QStringLiteral("--force"),
                  QStringLiteral("--login-user"), user, QStringLiteral("--login-password-env"),
                  QStringLiteral("R20_TEST_LOGIN_PW")},
                 env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    log.seek(logStart);
    const QString logged = QString::fromUtf8(log.readAll());
    QString roleLine;
    for (const QString &line : logged.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("ROLE")) && line.contains(user) && line.contains(QLatin1String("PASSWORD")))
            roleLine = line;
    QVERIFY2(!roleLine.isEmpty(), "the statement that creates the role was not logged");
    QVERIFY2(roleLine.contains(QLatin1String("'SCRAM-SHA-256$4096:")), qPrintable(roleLine));
    QVERIFY2(!logged.contains(password), "the password reached the server's log");

    {
        QSqlDatabase maint = admin.open(QStringLiteral("scram_check"));
        QSqlQuery q(maint);
        QVERIFY(q.exec(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = '%1'").arg(user)) && q.next());
        QVERIFY(q.value(0).toString().startsWith(QLatin1String("SCRAM-SHA-256$4096:")));
        maint.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scram_check"));
    try {
        QSqlDatabase login = admin.withDatabase(dbName).open(QStringLiteral("scram_login"), user, password);
        login.close();
    } catch (const r20db::PlantError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scram_login"));
}

QTEST_GUILESS_MAIN(TestR20Plant)
#include "tst_r20plant.moc"
