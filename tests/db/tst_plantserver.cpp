// The "SERVER NAME" text: which backend it selects and what it connects to.
#include "db/plantdates.h"
#include "db/planterror.h"
#include "db/plantserver.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>

using r20db::PlantServer;

class TestPlantServer : public QObject
{
    Q_OBJECT

private slots:
    void parsesSpecifications_data();
    void parsesSpecifications();
    void rejectsMalformedSpecifications_data();
    void rejectsMalformedSpecifications();
    void displayTextNeverShowsThePassword();
    void redactsPasswords_data();
    void redactsPasswords();
    void errorsNeverShowThePassword_data();
    void errorsNeverShowThePassword();
    void urlRoundTrips_data();
    void urlRoundTrips();
    void missingSqliteFileIsAnErrorNotANewFile();
    void sqliteDateForms_data();
    void sqliteDateForms();
};

void TestPlantServer::parsesSpecifications_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("path"); // SQLite file
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain path") << "/var/lib/r20/plant.db" << false << "/var/lib/r20/plant.db"
                                << "" << -1 << ""
                                << ""
                                << "";
    QTest::newRow("relative path") << "plant.db" << false << "plant.db"
                                   << "" << -1 << ""
                                   << ""
                                   << "";
    QTest::newRow("sqlite prefix stripped") << "sqlite:/tmp/x.db" << false << "/tmp/x.db"
                                            << "" << -1 << ""
                                            << ""
                                            << "";
    QTest::newRow("sqlite prefix, any case") << "SQLite:plant.db" << false << "plant.db"
                                             << "" << -1 << ""
                                             << ""
                                             << "";
    // The prefix names a file whatever follows it, even an address.
    QTest::newRow("sqlite prefix before an address")
        << "sqlite:postgresql://h/d" << false << "postgresql://h/d"
        << "" << -1 << ""
        << ""
        << "";
    QTest::newRow("address in blanks") << "  postgres://h/d\t" << true << ""
                                       << "h" << -1 << "d"
                                       << ""
                                       << "";
    // A Windows-looking path is still a file name, not a URL.
    QTest::newRow("drive letter") << "C:/plantas/valto.db" << false << "C:/plantas/valto.db"
                                  << "" << -1 << ""
                                  << ""
                                  << "";
    QTest::newRow("surrounding blanks") << "  /tmp/a b.db  " << false << "/tmp/a b.db"
                                        << "" << -1 << ""
                                        << ""
                                        << "";
    QTest::newRow("tcp full") << "postgresql://ana:s3cr@db.planta.local:5433/valto" << true << ""
                              << "db.planta.local" << 5433 << "valto"
                              << "ana"
                              << "s3cr";
    QTest::newRow("no credentials") << "postgresql://db/valto" << true << ""
                                    << "db" << -1 << "valto"
                                    << ""
                                    << "";
    QTest::newRow("socket folder in query")
        << "postgresql://postgres@/postgres?host=/tmp/r20-pg&port=55432" << true << ""
        << "/tmp/r20-pg" << 55432 << "postgres"
        << "postgres"
        << "";
    // Percent-encoding: '@' and ':' inside the password, a space in the user.
    QTest::newRow("percent-encoded")
        << "postgresql://jo%C3%A3o%20s:p%40ss%3Aw@h/plant%C3%A1" << true << ""
        << "h" << -1 << QString::fromUtf8("plantá") << QString::fromUtf8("joão s") << "p@ss:w";
    QTest::newRow("short scheme") << "postgres://h:6000/d" << true << ""
                                  << "h" << 6000 << "d"
                                  << ""
                                  << "";
    QTest::newRow("scheme case") << "PostgreSQL://h/d" << true << ""
                                 << "h" << -1 << "d"
                                 << ""
                                 << "";
}

void TestPlantServer::parsesSpecifications()
{
    QFETCH(QString, serverText);
    QFETCH(bool, postgres);
    const PlantServer s = PlantServer::parse(serverText);
    QCOMPARE(s.isPostgresql(), postgres);
    // The one decision every layer reads (the session's dialect too).
    QCOMPARE(r20db::backendOf(serverText) == r20db::Backend::Postgresql, postgres);
    QTEST(s.sqlitePath, "path");
    QTEST(s.host, "host");
    QTEST(s.port, "port");
    QTEST(s.database, "database");
    QTEST(s.user, "user");
    QTEST(s.password, "password");
}

void TestPlantServer::rejectsMalformedSpecifications_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("empty") << ""
                           << "não informado";
    QTest::newRow("blank") << "   "
                           << "não informado";
    QTest::newRow("prefix only") << "sqlite:"
                                 << "vazio";
    QTest::newRow("no database") << "postgresql://h/"
                                 << "sem nome de banco";
    QTest::newRow("no database, socket") << "postgresql:///?host=/tmp"
                                         << "sem nome de banco";
    QTest::newRow("bad query port") << "postgresql://h/d?port=abc"
                                    << "porta";
    QTest::newRow("port out of range") << "postgresql://h/d?port=70000"
                                       << "porta";
}

void TestPlantServer::rejectsMalformedSpecifications()
{
    QFETCH(QString, serverText);
    QFETCH(QString, messagePart);
    try {
        PlantServer::parse(serverText);
        QFAIL("no error");
    } catch (const r20db::PlantError &e) {
        QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
    }
}

void TestPlantServer::displayTextNeverShowsThePassword()
{
    const PlantServer s =
        PlantServer::parse(QStringLiteral("postgresql://ana:Sup3rS3creto@h:5433/valto"));
    QVERIFY(!s.displayText().contains(QLatin1String("Sup3rS3creto")));
    QCOMPARE(s.displayText(), QStringLiteral("postgresql://ana@h:5433/valto"));
    // Errors quote the address the same way.
    try {
        PlantServer::parse(QStringLiteral("postgresql://ana:Sup3rS3creto@h/d?port=x"));
        QFAIL("no error");
    } catch (const r20db::PlantError &e) {
        QVERIFY2(!e.message().contains(QLatin1String("Sup3rS3creto")), qPrintable(e.message()));
    }
}

void TestPlantServer::redactsPasswords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user-info") << "postgresql://ana:s3cr@h/valto"
                               << "postgresql://ana:***@h/valto";
    QTest::newRow("password with '/', '?' and '@'")
        << "postgresql://ana:a/b?c@d@h/valto"
        << "postgresql://ana:***@h/valto";
    QTest::newRow("query item") << "postgresql:///valto?host=/tmp&password=s3cr&port=5"
                                << "postgresql:///valto?host=/tmp&password=***&port=5";
    QTest::newRow("query item first, in capitals") << "postgres://h/v?PASSWORD=s3cr"
                                                   << "postgres://h/v?PASSWORD=***";
    QTest::newRow("percent-encoded item name") << "postgresql://h/v?x&pass%77ord=s3cr#f"
                                               << "postgresql://h/v?x&pass%77ord=***#f";
    QTest::newRow("inside a message") << "Falhou: postgresql://a:s3cr@h/v; tente de novo"
                                      << "Falhou: postgresql://a:***@h/v; tente de novo";
    QTest::newRow("two URLs") << "x://a:1@h y://b:2@k"
                              << "x://a:***@h y://b:***@k";
    QTest::newRow("user without password") << "postgresql://ana@h/valto"
                                           << "postgresql://ana@h/valto";
    QTest::newRow("file name with ':' and '@'") << "/tmp/a:b@c.db"
                                                << "/tmp/a:b@c.db";
    QTest::newRow("other items") << "postgresql://h/v?passwordless=1&user=u"
                                 << "postgresql://h/v?passwordless=1&user=u";
    // Texts not recognised as an address: the password goes all the same.
    QTest::newRow("one slash") << "postgresql:/alice:pw@/plant"
                               << "postgresql:/alice:***@/plant";
    QTest::newRow("no slash") << "postgresql:alice:pw@h/plant"
                              << "postgresql:alice:***@h/plant";
    QTest::newRow("key=value form") << "host=/tmp password=pw dbname=plant"
                                    << "host=/tmp password=*** dbname=plant";
    QTest::newRow("key=value, blanks and quotes") << "host=h PASSWORD = 'p w\\' x' port=1"
                                                  << "host=h PASSWORD = *** port=1";
    QTest::newRow("leading blank") << " postgresql://a:pw@h/db"
                                   << " postgresql://a:***@h/db";
    // A path is no address: a name before the ':' holds a '/' or is one letter.
    QTest::newRow("path after a scheme") << "sqlite:/tmp/a:b@c.db"
                                         << "sqlite:/tmp/a:b@c.db";
    QTest::newRow("other keys") << "host=/tmp port=5432 passfile=/x"
                                << "host=/tmp port=5432 passfile=/x";
}

void TestPlantServer::redactsPasswords()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(r20db::redactPasswords(text), shown);
}

// Malformed server texts are quoted in the error: never with the password.
void TestPlantServer::errorsNeverShowThePassword_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::newRow("bad percent escape, query password") << "postgresql://h/valto?password=s3cr&x=%zz";
    QTest::newRow("bad percent escape, user-info password") << "postgresql://ana:s3cr@h/valto?x=%zz";
    QTest::newRow("bad port, query password") << "postgresql://h/valto?password=s3cr&port=x";
    QTest::newRow("no database, query password") << "postgresql://h/?password=s3cr";
    // A mistyped scheme makes the text a SQLite file name.
    QTest::newRow("mistyped scheme") << "postgresq://ana:s3cr@h/valto";
    QTest::newRow("mistyped scheme, query") << "postgresq://h/valto?password=s3cr";
    QTest::newRow("one slash") << "postgresql:/alice:s3cr@/plant";
    QTest::newRow("no slash") << "postgresql:alice:s3cr@h/plant";
    QTest::newRow("key=value form") << "host=/tmp password=s3cr dbname=plant";
}

void TestPlantServer::errorsNeverShowThePassword()
{
    QFETCH(QString, serverText);
    try {
        PlantServer::parse(serverText).open(QStringLiteral("redacted"));
        QFAIL("no error");
    } catch (const r20db::PlantError &e) {
        QVERIFY2(!e.message().contains(QLatin1String("s3cr")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("***")) || e.message().contains(QLatin1String("porta"))
                     || e.message().contains(QLatin1String("banco")),
                 qPrintable(e.message()));
    }
}

void TestPlantServer::urlRoundTrips_data()
{
    QTest::addColumn<QString>("serverText");
    QTest::newRow("socket folder, encoded user") << "postgresql://jo%C3%A3o:p%40ss@/plant?host=/tmp/sock&port=55432";
    QTest::newRow("host name in the query") << "postgresql:///plant?host=db.plant-1.lan&port=5433";
    // Hosts that the authority part cannot hold go back into the query.
    QTest::newRow("IPv6 address") << "postgresql://u@[::1]:5433/plant";
    QTest::newRow("blank in the host") << "postgresql:///plant?host=my%20host";
    QTest::newRow("control character in the host") << "postgresql:///plant?host=%7Ftmp";
    QTest::newRow("password without a user") << "postgresql:///plant?host=/tmp&password=s%40cret";
    QTest::newRow("host that the URL form reads as an address") << "postgresql:///plant?host=55432";
    QTest::newRow("at sign in the host") << "postgresql://u:p@/plant?host=a%40b";
}

void TestPlantServer::urlRoundTrips()
{
    QFETCH(QString, serverText);
    const PlantServer s = PlantServer::parse(serverText);
    const PlantServer again = PlantServer::parse(s.toUrl());
    QCOMPARE(again.user, s.user);
    QCOMPARE(again.password, s.password);
    QCOMPARE(again.host, s.host);
    QCOMPARE(again.port, s.port);
    QCOMPARE(again.database, s.database);
    QCOMPARE(PlantServer::parse(s.withDatabase(QStringLiteral("outra")).toUrl()).database,
             QStringLiteral("outra"));
}

void TestPlantServer::missingSqliteFileIsAnErrorNotANewFile()
{
    const QString path = QStringLiteral("/tmp/r20-no-such-folder-%1/plant.db")
                             .arg(QCoreApplication::applicationPid());
    try {
        PlantServer::parse(path).open(QStringLiteral("missing"));
        QFAIL("no error");
    } catch (const r20db::PlantError &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("missing")));
}

void TestPlantServer::sqliteDateForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("stored form") << "2026-12-15 13:45:09"
                                 << QDateTime(QDate(2026, 12, 15), QTime(13, 45, 9));
    QTest::newRow("date only") << "2026-12-15" << QDateTime(QDate(2026, 12, 15), QTime(0, 0));
    // Qt's own ISO form, fractions dropped.
    QTest::newRow("iso with T") << "2026-12-15T07:08:09.250"
                                << QDateTime(QDate(2026, 12, 15), QTime(7, 8, 9));
    QTest::newRow("no such day") << "2026-02-30 00:00:00" << QDateTime();
    QTest::newRow("day first") << "15/12/2026" << QDateTime();
    QTest::newRow("garbage") << "ontem" << QDateTime();
}

void TestPlantServer::sqliteDateForms()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(r20db::parseSqliteDate(text), expected);
    if (expected.isValid())
        QCOMPARE(r20db::sqliteDateText(expected).size(), 19);
}

QTEST_GUILESS_MAIN(TestPlantServer)
#include "tst_plantserver.moc"
