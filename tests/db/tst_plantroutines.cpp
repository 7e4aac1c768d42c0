// The plant routines as a session calls them, on each backend from the same
// statements (only the schema prefix of the routine names differs).
#include "db/plantroutines.h"
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"

#include <QSqlQuery>
#include <QTest>

#include <map>

namespace {

// Runs one SELECT on the session and returns its first column.
QVariant selectOne(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    // QVERIFY can't be used here because it returns without a value, so failures are thrown as
    // PlantError and carry the statement text with the driver's message.
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw r20db::PlantError(sql + QStringLiteral(": ") + q.lastError().text());
    // Positions count from 0 and follow the order of the question marks in the statement, so the
    // caller's list must be in that order too.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    // A statement that yields no row counts as a failure, just like one the server rejects. A row
    // whose first column is NULL is a success and comes back as a null QVariant, which callers
    // test with isNull().
    if (!q.exec() || !q.next())
        throw r20db::PlantError(sql + QStringLiteral(": ") + q.lastError().text());
    return q.value(0);
}

// The name the backend's session calls a plant routine by.
QString routine(const QString &backend, const char *plantName)
{
    // A name other than "sqlite" is taken as PostgreSQL, so the string must match the spelling
    // used in the backend rows exactly.
    return r20db::routineName(backend == QLatin1String("sqlite") ? r20db::Backend::Sqlite
                                                                 : r20db::Backend::Postgresql,
                              plantName);
}

// One row per backend and case: "<backend>: <case>".
template <typename F>
void perBackend(F addCases)
{
    // The callback runs once for each backend, and the name it gets serves both as the "backend"
    // column and as the prefix that keeps the row names of the two backends apart.
    for (const char *b : {"sqlite", "postgresql"})
        addCases(QString::fromLatin1(b));
}

} // namespace

// Drives the plant routines through plain SELECT statements, with a data row per backend where
// both must agree. traceabilityCodes and toCharFm9090 run many rows that change nothing, so they
// share a plant through sharedSession(). The other tests build their own plant, because several
// set session state, alter the database or add grants, and that must not leak into another test.
// The three tests without a _data function are tied to one backend.
class TestPlantRoutines : public QObject
{
    Q_OBJECT

public:
    // One empty plant per backend, shared by the tests that only read.
    QSqlDatabase sharedSession(const QString &backend)
    {
        // operator[] inserts a null pointer on the first request for a backend. The reference
        // matters: the assignment below has to land in the map, not in a local copy.
        auto &plant = m_plants[backend];
        if (!plant)
            plant =
                std::make_unique<r20test::DemoPlantFixture>(backend, r20db::DemoOptions{}, false);
        // A fixture that failed to start stays in the map, so later rows throw its error again
        // instead of building the plant once more.
        if (!plant->ok())
            throw r20db::PlantError(plant->error());
        // The name carries the backend because Qt keeps connections in one process-wide registry:
        // two plants under one name would replace each other's connection.
        const QString name = QStringLiteral("shared_") + backend;
        // From the second row of a backend on, the registered connection is reused. Session state
        // therefore carries over from row to row, which is fine only while the tests using it just
        // read.
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        return plant->openSession(name);
    }

private:
    // Keyed by backend name and filled on first use, so a backend that no test asks for costs
    // nothing.
    std::map<QString, std::unique_ptr<r20test::DemoPlantFixture>> m_plants;

private slots:
    // Qt Test calls this once after the last test function, which ends the shared plants within
    // the run rather than when the test object is destroyed.
    void cleanupTestCase() { m_plants.clear(); }
    void traceabilityCodes_data();
    void traceabilityCodes();
    void currentCompany_data() { r20test::addBackendRows(); }
    void currentCompany();
    void toCharFm9090_data();
    void toCharFm9090();
    void accentAwareCase_data() { r20test::addBackendRows(); }
    void accentAwareCase();
    void truncDropsTheTime_data() { r20test::addBackendRows(); }
    void truncDropsTheTime();
    void clockSessionUserAndDual_data() { r20test::addBackendRows(); }
    void clockSessionUserAndDual();
    void serverInAnotherZoneReadsLocalClock();
    void dayFirstDateTextsAfterNls();
    void permittedCompanies_data() { r20test::addBackendRows(); }
    void permittedCompanies();
    void loginUserReadsNothingWithoutTheRole();
    void emptySchemaLoads_data() { r20test::addBackendRows(); }
    void emptySchemaLoads();
    void sqliteRefusesDatesInAnotherForm();
};

// The expected code is the trimmed sif, the date as yymmdd and the company padded to two digits,
// joined by dots: sif 2154, 2026-12-01 and company 1 give 2154.261201.01. The reformata rows build
// the same code from a stored "sif;d/m/yyyy" text, and give back text that doesn't fit that
// pattern, trimmed.
void TestPlantRoutines::traceabilityCodes_data()
{
    // The cells of a row are streamed in the order of these columns, and their types must match
    // exactly. Columns that may hold NULL are QVariant, which is why their cells are wrapped
    // explicitly.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("function"); // formata or reformata
    QTest::addColumn<QVariant>("company");
    QTest::addColumn<QVariant>("arg"); // sif (formata) or stored text (reformata)
    QTest::addColumn<QString>("date"); // formata only, 'YYYY-MM-DD'
    QTest::addColumn<QVariant>("expected");

    perBackend([](const QString &b) {
        // Returns a pointer because a lambda with a deduced return type would copy the QTestData
        // that newRow() hands out by reference, and cells streamed into a copy would not reach the
        // table.
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(b + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("formata") << b << "formata" << QVariant(1) << QVariant("2154") << "2026-12-01"
                        << QVariant("2154.261201.01");
        *row("formata trims the sif") << b << "formata" << QVariant(2) << QVariant(" 3301 ")
                                      << "2026-01-09" << QVariant("3301.260109.02");
        // A company code wider than two digits is kept whole.
        *row("formata wide company") << b << "formata" << QVariant(123) << QVariant("77")
                                     << "1999-07-04" << QVariant("77.990704.123");
        *row("formata blank sif") << b << "formata" << QVariant(1) << QVariant("  ") << "2026-12-01"
                                  << QVariant();
        *row("formata null sif") << b << "formata" << QVariant(1) << QVariant() << "2026-12-01"
                                 << QVariant();
        *row("formata null date") << b << "formata" << QVariant(1) << QVariant("2154") << ""
                                  << QVariant();
        *row("reformata label") << b << "reformata" << QVariant(1) << QVariant("2154;01/12/2026")
                                << "" << QVariant("2154.261201.01");
        *row("reformata label with blanks")
            << b << "reformata" << QVariant(2) << QVariant(" 3301 ; 9/1/2026 ") << ""
            << QVariant("3301.260109.02");
        *row("reformata canonical stays")
            << b << "reformata" << QVariant(1) << QVariant("2154.261201.01") << ""
            << QVariant("2154.261201.01");
        *row("reformata free text trimmed")
            << b << "reformata" << QVariant(1) << QVariant("  LOTE MANUAL 17 ") << ""
            << QVariant("LOTE MANUAL 17");
        // Not a real day: the text comes back rather than an error in the middle of a report.
        *row("reformata impossible date")
            << b << "reformata" << QVariant(1) << QVariant("2154;31/02/2026") << ""
            << QVariant("2154;31/02/2026");
        *row("reformata empty sif") << b << "reformata" << QVariant(1) << QVariant(";01/12/2026")
                                    << "" << QVariant(";01/12/2026");
        // The empty text is blank: NULL.
        *row("reformata empty") << b << "reformata" << QVariant(1) << QVariant("") << ""
                                << QVariant();
        *row("reformata null") << b << "reformata" << QVariant(1) << QVariant() << "" << QVariant();
    });
}

// One body serves both routines: the "function" column picks the statement, and the result is then
// checked in the same way.
void TestPlantRoutines::traceabilityCodes()
{
    QFETCH(QString, backend);
    QFETCH(QString, function);
    QFETCH(QVariant, company);
    QFETCH(QVariant, arg);
    QFETCH(QString, date);
    QFETCH(QVariant, expected);
    R20_REQUIRE_BACKEND(backend);
    QSqlDatabase db = sharedSession(backend);
    const bool sqlite = backend == QLatin1String("sqlite");
    QVariant result;
    // The two backends take the date differently: SQLite as 'YYYY-MM-DD 00:00:00' text, PostgreSQL
    // as a QDateTime at midnight. An empty date cell becomes a NULL argument for either.
    if (function == QLatin1String("formata")) {
        const QVariant when =
            date.isEmpty() ? QVariant()
            : sqlite       ? QVariant(date + QStringLiteral(" 00:00:00"))
                           : QVariant(QDateTime(QDate::fromString(date, Qt::ISODate), QTime(0, 0)));
        const QString f = routine(backend, "VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE");
        // The casts give the parameters a definite type, which PostgreSQL needs to find the
        // function by its argument types. SQLite has no such lookup, so its date stays a bare
        // placeholder.
        result = selectOne(
            db,
            QStringLiteral("SELECT %1(?, CAST(? AS VARCHAR(40)), %2) FROM DUAL")
                .arg(f, sqlite ? QStringLiteral("?") : QStringLiteral("CAST(? AS TIMESTAMP)")),
            {company, arg, when});
    } else {
        // This routine takes no date argument, since the date is part of the stored text; the
        // "date" cell is not used on this path.
        const QString f = routine(backend, "VALTO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE");
        result =
            selectOne(db, QStringLiteral("SELECT %1(?, CAST(? AS VARCHAR(40))) FROM DUAL").arg(f),
                      {company, arg});
    }
    // Nullness is compared first because a null QVariant turns into an empty string, so comparing
    // texts alone could not tell NULL from ''.
    QCOMPARE(result.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(result.toString(), expected.toString());
}

// Sets the company in one session and reads it back there and in a second session on the same
// plant, to show that the value is held per session and not in the database.
void TestPlantRoutines::currentCompany()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    {
        // Both sessions are opened by hand under names of their own. The enclosing block makes the
        // handles go out of scope before the connections are removed below.
        QSqlDatabase a = r20db::PlantServer::parse(plant.serverName())
                             .open(QStringLiteral("company_a"), plant.user(), plant.password());
        r20db::prepareSession(a, plant.user());
        const QString get =
            routine(backend, "VALTO.PKG_VALTO.GET_EMPRESA");
        const QString set =
            routine(backend, "VALTO.PKG_VALTO.SET_EMPRESA");
        // Before any company is set the session has none.
        QVERIFY(selectOne(a, QStringLiteral("SELECT %1() FROM DUAL").arg(get)).isNull());
        // Bound as a floating-point number, as the library binds it; read back as an integer.
        selectOne(a, QStringLiteral("SELECT %1(?) FROM DUAL").arg(set), {15.0});
        // The first value is 15 and the next is 2, so the second read also proves that setting a
        // company replaces the earlier one.
        QCOMPARE(selectOne(a, QStringLiteral("SELECT %1() FROM DUAL").arg(get)).toInt(), 15);
        selectOne(a, QStringLiteral("SELECT %1(?) FROM DUAL").arg(set), {2.0});
        QCOMPARE(selectOne(a, QStringLiteral("SELECT %1() FROM DUAL").arg(get)).toInt(), 2);
        // The company belongs to the session: a second session starts without one.
        QSqlDatabase b = r20db::PlantServer::parse(plant.serverName())
                             .open(QStringLiteral("company_b"), plant.user(), plant.password());
        r20db::prepareSession(b, plant.user());
        QVERIFY(selectOne(b, QStringLiteral("SELECT %1() FROM DUAL").arg(get)).isNull());
        // Session a is read again after b was opened and prepared: starting another session must
        // not reset a company already chosen.
        QCOMPARE(selectOne(a, QStringLiteral("SELECT %1() FROM DUAL").arg(get)).toInt(), 2);
        a.close();
        b.close();
    }
    // removeDatabase() must come after the last QSqlDatabase handle is gone; otherwise Qt warns
    // that the connection is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("company_a"));
    QSqlDatabase::removeDatabase(QStringLiteral("company_b"));
}

// The statement rounds to two decimals before it formats, so the limit depends on the rounded
// value: 99.994 becomes 99.99 and fits, while 99.995 becomes 100.00 and needs a third integer
// digit. The overflow text differs by backend, so those two rows choose their expectation by name.
void TestPlantRoutines::toCharFm9090_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    perBackend([](const QString &b) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(b + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("two decimals kept") << b << 1.5 << "1.50";
        *row("zero has its units digit") << b << 0.0 << "0.00";
        *row("below one") << b << 0.5 << "0.50";
        *row("rounds half up") << b << 12.345 << "12.35";
        *row("largest that fits") << b << 99.994 << "99.99";
        *row("negative") << b << -1.5 << "-1.50";
        *row("whole number") << b << 5.0 << "5.00";
        // Rounds up to 100: no longer fits two integer digits.
        *row("rounds into overflow")
            << b << 99.995 << (b == QLatin1String("sqlite") ? "######" : "##.##");
        *row("one hundred") << b << 100.0 << (b == QLatin1String("sqlite") ? "######" : "##.##");
    });
}

void TestPlantRoutines::toCharFm9090()
{
    QFETCH(QString, backend);
    QFETCH(double, value);
    QFETCH(QString, expected);
    R20_REQUIRE_BACKEND(backend);
    // This reuses the shared plant because the statement reads no plant table and leaves nothing
    // behind.
    QSqlDatabase db = sharedSession(backend);
    // The statement of the report: round first, then the format.
    const QVariant text = selectOne(
        db, QStringLiteral("SELECT to_char(round(CAST(? AS NUMERIC), 2), 'fm90.90') FROM DUAL"),
        {value});
    // Compared as text, since the trailing zeros and the units digit are the point: "1.5" and
    // "1.50" would be equal as numbers.
    QCOMPARE(text.toString(), expected);
}

// SQLite's built-in upper() changes ASCII letters only and would turn "ação" into "AçãO", so these
// checks pass only if the session folds accented letters as well.
void TestPlantRoutines::accentAwareCase()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("case"));
    QCOMPARE(selectOne(db, QStringLiteral("SELECT upper(CAST(? AS VARCHAR(40))) FROM DUAL"),
                       {QString::fromUtf8("ação")})
                 .toString(),
             QString::fromUtf8("AÇÃO"));
    QCOMPARE(selectOne(db, QStringLiteral("SELECT lower(CAST(? AS VARCHAR(40))) FROM DUAL"),
                       {QString::fromUtf8("CONTRAFILÉ ÀS ÚLTIMAS")})
                 .toString(),
             QString::fromUtf8("contrafilé às últimas"));
    // A NULL must stay NULL and not become an empty text. The cast gives the bare NULL a character
    // type.
    QVERIFY(
        selectOne(db, QStringLiteral("SELECT upper(CAST(NULL AS VARCHAR(1))) FROM DUAL")).isNull());
    // The search dialog compares upper(column) with upper(typed text).
    QCOMPARE(
        selectOne(db,
                  QStringLiteral(
                      "SELECT count(*) FROM VALTO_PEC.DESTINO_ABATE WHERE upper(DESCRICAO) LIKE ?"),
                  {QString::fromUtf8("%ÃO%")})
            .toInt(),
        0);
}

// A single name, trunc, has to serve dates and numbers. The date case must keep the day and zero
// the time; the numeric case uses -7.9 because cutting toward zero gives -7 where rounding down
// would give -8.
void TestPlantRoutines::truncDropsTheTime()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("trunc"));
    const bool sqlite = plant.isSqlite();
    // SQLite keeps dates as text in the form 'YYYY-MM-DD HH:MM:SS', so the same moment is bound as
    // a string there and as a QDateTime on PostgreSQL.
    const QVariant moment = sqlite ? QVariant(QStringLiteral("2026-12-15 13:45:10"))
                                   : QVariant(QDateTime(QDate(2026, 12, 15), QTime(13, 45, 10)));
    // On PostgreSQL the cast selects the timestamp form of trunc over the numeric one.
    const QVariant day =
        selectOne(db,
                  sqlite ? QStringLiteral("SELECT trunc(?) FROM DUAL")
                         : QStringLiteral("SELECT trunc(CAST(? AS TIMESTAMP(0))) FROM DUAL"),
                  {moment});
    // The SQLite result keeps its midnight time part, so truncated dates have the same length and
    // sort and compare as text with stored ones.
    if (sqlite)
        QCOMPARE(day.toString(), QStringLiteral("2026-12-15 00:00:00"));
    else
        QCOMPARE(day.toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    // The numeric trunc still works beside it.
    QCOMPARE(selectOne(db, QStringLiteral("SELECT trunc(CAST(? AS NUMERIC)) FROM DUAL"), {-7.9})
                 .toDouble(),
             -7.0);
    if (sqlite) {
        QSqlQuery q(db);
        // Only the one format the report uses; anything else is a clear error, not a guess.
        QVERIFY(!q.exec(QStringLiteral("SELECT to_char(1.5, '999')")));
        // Matching the message shows that the call failed for the intended reason; an unknown
        // function would make exec() fail too.
        QVERIFY2(q.lastError().text().contains(QStringLiteral("formato não suportado")),
                 qPrintable(q.lastError().text()));
        // A day-first text is refused even though it names a real day, because trunc accepts the
        // stored year-first form.
        QVERIFY(!q.exec(QStringLiteral("SELECT trunc('15/12/2026')")));
        QVERIFY2(q.lastError().text().contains(QStringLiteral("data inválida")),
                 qPrintable(q.lastError().text()));
    }
}

void TestPlantRoutines::clockSessionUserAndDual()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("clock"));
    const bool sqlite = plant.isSqlite();
    // The two-second margins absorb the loss of fractions: a clock cut to whole seconds reads
    // 10:00:00.9 as 10:00:00, before the call, and PostgreSQL's localtimestamp(0) may round up
    // past it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QVariant now =
        selectOne(db, sqlite ? QStringLiteral("SELECT sysdate() FROM DUAL")
                             : QStringLiteral("SELECT localtimestamp(0) FROM DUAL"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(2);
    // SQLite returns the clock as text, which is parsed into a QDateTime so that one range check
    // covers both backends.
    const QDateTime server = sqlite ? r20db::parseSqliteDate(now.toString()) : now.toDateTime();
    // 19 characters is the length of 'YYYY-MM-DD HH:MM:SS', with no fraction and no zone.
    if (sqlite)
        QCOMPARE(now.toString().size(), 19);
    QVERIFY2(server >= before && server <= after, qPrintable(server.toString(Qt::ISODate)));
    QCOMPARE(server.time().msec(), 0);
    // The login user, also after SET ROLE.
    QCOMPARE(selectOne(db, sqlite ? QStringLiteral("SELECT session_user() FROM DUAL")
                                  : QStringLiteral("SELECT session_user FROM DUAL"))
                 .toString(),
             plant.user());
    // DUAL must hold exactly one row. selectOne() reads just the first, so a surplus row would go
    // unnoticed in the other checks but would double the results of a statement that joins it.
    QCOMPARE(selectOne(db, QStringLiteral("SELECT count(*) FROM DUAL")).toInt(), 1);
}

// The session must report the client's local time whatever the server's own zone is. Run on a
// machine at UTC, a session left in the server's zone would be 14 hours, or 50400 seconds, off.
void TestPlantRoutines::serverInAnotherZoneReadsLocalClock()
{
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    // A server whose own zone is far from ours (UTC+14).
    QSqlDatabase admin = plant.adminDb();
    QSqlQuery q(admin);
    // ALTER DATABASE takes a name, not an expression or a parameter, so the current name is read
    // first and written into the statement.
    QVERIFY(q.exec(QStringLiteral("SELECT current_database()")) && q.next());
    QVERIFY(q.exec(QStringLiteral("ALTER DATABASE %1 SET timezone = 'Pacific/Kiritimati'")
                       .arg(q.value(0).toString())));
    // The session has to be opened after the ALTER, because a database-level setting applies to
    // new sessions and leaves existing ones as they were.
    QSqlDatabase db = plant.openSession(QStringLiteral("zone"));
    const QDateTime server =
        selectOne(db, QStringLiteral("SELECT localtimestamp(0) FROM DUAL")).toDateTime();
    // Taken as an absolute value, so a server clock ahead of or behind the client counts alike;
    // five seconds leaves room for rounding and the round trip.
    const qint64 drift = qAbs(server.secsTo(QDateTime::currentDateTime()));
    QVERIFY2(
        drift <= 5,
        qPrintable(
            QStringLiteral("server %1, drift %2 s").arg(server.toString(Qt::ISODate)).arg(drift)));
}

void TestPlantRoutines::dayFirstDateTextsAfterNls()
{
    // The order search writes its dates as 'dd/mm/yyyy' texts into the statement.
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("nls"));
    // 05/12 is a valid date in both readings, so a session with month-first order would raise no
    // error but return 12 May, and the comparison catches that.
    QCOMPARE(selectOne(db, QStringLiteral("SELECT CAST('05/12/2026' AS TIMESTAMP(0)) FROM DUAL"))
                 .toDateTime(),
             QDateTime(QDate(2026, 12, 5), QTime(0, 0)));
}

// Follows empresas_permitidas from its default, where a user without grants sees both companies,
// to a single grant that narrows it to company 2.
void TestPlantRoutines::permittedCompanies()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    // Built with the fixture's default arguments, unlike the other plants here: the counts below
    // need companies and production lines in the tables.
    r20test::DemoPlantFixture plant(backend);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    // The minimum tells which company is left once the count is 1; the count alone would also
    // accept the wrong one.
    const QString sql =
        QStringLiteral("SELECT count(*), min(codigo_empresa) FROM VALTO.empresas_permitidas");
    {
        // Given no grant for the user, every company.
        QSqlDatabase db = plant.openSession(QStringLiteral("allowed_all"));
        QCOMPARE(selectOne(db, sql).toInt(), 2);
    }
    // Given a grant of company 2 (the name written in another case), only that one.
    QSqlDatabase admin = plant.adminDb();
    // The grant is written through the admin connection, and the user's name is passed in upper
    // case to show that it is matched regardless of case.
    r20db::grantCompany(admin, plant.user().toUpper(), 2);
    QSqlDatabase db = plant.openSession(QStringLiteral("allowed_one"));
    QSqlQuery q(db);
    QVERIFY(q.exec(sql) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 2);
    // The production-line list reads through it.
    QVERIFY(q.exec(QStringLiteral(
                "SELECT count(*) FROM VALTO_PCP.linha_producao l WHERE l.ativa = 1 AND "
                "l.codigo_empresa IN (SELECT codigo_empresa FROM VALTO.empresas_permitidas)"))
            && q.next());
    // One active line remains when the list is filtered through the permitted companies, so the
    // grant reaches statements that use the view as a subquery.
    QCOMPARE(q.value(0).toInt(), 1);
}

// Table rights belong to the role valto_user and not to the login itself: the same SELECT must
// fail before SET ROLE and succeed after it.
void TestPlantRoutines::loginUserReadsNothingWithoutTheRole()
{
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    {
        // Opened and prepared by hand, so that the session is still without the role when the
        // first SELECT runs.
        QSqlDatabase db = r20db::PlantServer::parse(plant.serverName())
                              .open(QStringLiteral("norole"), plant.user(), plant.password());
        r20db::prepareSession(db, plant.user());
        QSqlQuery q(db);
        QVERIFY(!q.exec(QStringLiteral("SELECT count(*) FROM valto_pcp.tabela_pcp")));
        // The text is checked because a misspelled table name would also make the SELECT fail. The
        // words are PostgreSQL's English message, so the server's message language matters here.
        QVERIFY2(q.lastError().text().contains(QLatin1String("permission denied")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("SET ROLE valto_user")));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM valto_pcp.tabela_pcp")));
        // A wrong password is refused by the server.
        try {
            r20db::PlantServer::parse(plant.serverName())
                .open(QStringLiteral("badpw"), plant.user(), QStringLiteral("errada"));
            // Reached only if open() returned normally; a refusal arrives as a PlantError and goes
            // to the handler instead.
            QFAIL("connected with a wrong password");
        } catch (const r20db::PlantError &e) {
            // Error texts may be shown or logged, so the password that was tried must not appear
            // in them.
            QVERIFY2(!e.message().contains(QLatin1String("errada")), qPrintable(e.message()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("norole"));
}

// Counts each table that plantTables() lists, which proves on both backends that it exists, can be
// read by the user's session and starts empty.
void TestPlantRoutines::emptySchemaLoads()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("schema"));
    QSqlQuery q(db);
    for (const QString &table : r20db::plantTables()) {
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) && q.next(),
                 qPrintable(table + QStringLiteral(": ") + q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), 0);
    }
    // Naming the columns makes the statement fail if one is absent or renamed, which a count(*)
    // would not notice.
    QVERIFY2(q.exec(QStringLiteral("SELECT CHAVE, NUMERO, CARACTER, DATA FROM VALTO.CLAUSULA_IN")),
             qPrintable(q.lastError().text()));
    QSqlDatabase admin = plant.adminDb();
    // A plant without any data must still be recognised as our own, so the check can't depend on
    // rows being present.
    QCOMPARE(r20db::inspectPlant(admin), r20db::PlantState::OwnPlant);
}

// Dates are stored as text on SQLite, so ordering works only if they all share one form. The test
// tries a refused and an accepted form on the same prepared INSERT, then a day-first text on
// another table.
void TestPlantRoutines::sqliteRefusesDatesInAnotherForm()
{
    // Qt's default binding of a QDateTime would not sort as a date: refused at the door.
    r20test::DemoPlantFixture plant(QStringLiteral("sqlite"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("dates"));
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, DATA) VALUES (9, ?)")));
    // Qt binds this as ISO text with a 'T' between date and time. 'T' sorts after a blank, so
    // 10:00 in this form would come after 23:59 of the same day in the stored form.
    q.bindValue(0, QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    QVERIFY(!q.exec());
    // The same moment goes through bindableValue() into the same statement, so its success shows
    // that the earlier refusal was due to the value's form alone.
    q.bindValue(0, r20db::bindableValue(QDateTime(QDate(2026, 12, 15), QTime(10, 0)), true));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The admin connection names the table without a schema prefix. A write made there is held to
    // the same date form as one from a user session.
    QSqlDatabase admin = plant.adminDb();
    QSqlQuery w(admin);
    QVERIFY(!w.exec(QStringLiteral("INSERT INTO PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, "
                                   "DATA_MOVIMENTO) VALUES (1, '15/12/2026')")));
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPlantRoutines)
#include "tst_plantroutines.moc"
