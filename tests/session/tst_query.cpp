// The binding helper and the in-memory data set against real databases:
// a SQLite file and the PostgreSQL server of R20_PG_URL, one test body each.
#include "tests/common/backends.h"

#include "session/ClientDataSet.h"
#include "session/Dialect.h"
#include "session/Errors.h"
#include "session/Query.h"

#include "db/planterror.h"
#include "db/plantserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

// Runs named-parameter SQL and an in-memory record set against SQLite and PostgreSQL and checks
// that results, types and error messages agree. backend() opens a connection the first time a test
// asks for it and keeps it, with its dialect and table, in m_backends, so the tests share one
// table per backend. Tests that rely on the reference rows call resetRows() first; others write
// their own rows or select without a table. A test then sets the SQL on a Query, binds, runs, and
// reads the rows itself or hands the Query to ClientDataSet::open(). cleanupTestCase() drops the
// tables and closes the connections.
Q_DECLARE_METATYPE(FieldType)

using namespace r20;

namespace {

// One connection per backend for the whole run, with a small table of our
// own (the binding helper needs no plant).
struct TestDb
{
    // A handle that shares the named connection. It must be let go before the connection can be
    // removed by name, as cleanupTestCase() does.
    QSqlDatabase db;
    // The queries are built on a reference to this object, so it lives in the map, which outlasts
    // the local Query objects of the tests. Being a unique_ptr, it makes TestDb movable but not
    // copyable.
    std::unique_ptr<Dialect> dialect;
    // Goes into the SQL unquoted through arg(), so it must stay a plain lower-case identifier.
    QString table;
};

} // namespace

// Qt Test calls the private slots in the order of declaration. A slot named like a test with _data
// appended fills the rows that test is then run with, once per row, and cleanupTestCase() runs
// last.
class TstQuery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keyed by backend name. A std::map keeps its elements in place, so a TestDb reference handed
    // out earlier stays valid when the second backend is added.
    std::map<QString, TestDb> m_backends;

    // Returns the kept entry, or opens the connection and creates the table on the first call.
    // Tests with a backend column use R20_REQUIRE_BACKEND before calling this. Other test code
    // takes the result by reference, so edits to the table are seen by later tests.
    TestDb &backend(const QString &name)
    {
        auto it = m_backends.find(name);
        if (it != m_backends.end())
            return it->second;
        TestDb b;
        // The process id keeps two test runs on the same PostgreSQL server out of each other's
        // table: process 4711 works on r20_query_4711.
        const QString table = QStringLiteral("r20_query_%1").arg(QCoreApplication::applicationPid());
        // A name other than "sqlite" is treated as PostgreSQL; there is no check for a misspelt
        // one.
        const bool sqlite = name == QLatin1String("sqlite");
        const QString serverText = sqlite ? m_dir.path() + QStringLiteral("/query.db") : r20test::postgresAdminUrl();
        // The connection name is built from the backend name, for example "tst_query.sqlite".
        // cleanupTestCase() builds the same name to remove it, so change both together.
        b.db = r20db::PlantServer::parse(serverText).openForWriting(QStringLiteral("tst_query.") + name);
        b.dialect = Dialect::forBackend(sqlite ? r20::Backend::Sqlite : r20::Backend::Postgresql);
        b.table = table;
        QSqlQuery q(b.db);
        // Process ids are reused, so a run that ended before its cleanup may have left a table of
        // this name. The result is not checked here; a table still in the way makes the CREATE
        // below fail.
        q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        // Both tables have the same columns, but SQLite keeps dates as text while PostgreSQL has a
        // real timestamp without fractions of a second. The precisions of n2, n4, n8 and n10
        // matter: dataSetDeliversTypes() expects a different integer width for each of the first
        // three and a double for the last.
        const QString ddl = sqlite
                                ? QStringLiteral("CREATE TABLE %1 (id INTEGER, txt TEXT, num NUMERIC, d TEXT, "
                                                 "n2 NUMERIC, n4 NUMERIC, n8 NUMERIC, n10 NUMERIC, sel TEXT)")
                                : QStringLiteral("CREATE TABLE %1 (id integer, txt text, num numeric(12,3), "
                                                 "d timestamp(0), n2 numeric(2,0), n4 numeric(4,0), n8 numeric(8,0), "
                                                 "n10 numeric(10,0), sel text)");
        // qFatal() ends the whole run. QFAIL would not do here, since it returns without a value
        // and this method must return a reference.
        if (!q.exec(ddl.arg(table)))
            qFatal("cannot create the test table: %s", qPrintable(q.lastError().text()));
        // The move is required by the unique_ptr in TestDb. The reference returned points at the
        // element inside the map, not at the local b.
        return m_backends.emplace(name, std::move(b)).first->second;
    }

    // Replaces the table's rows by the three reference rows.
    void resetRows(TestDb &b)
    {
        // Goes through the class under test, so a fault in Query can show up in any test that
        // resets the rows first.
        Query q(b.db, *b.dialect);
        q.setSql(QStringLiteral("DELETE FROM %1").arg(b.table));
        q.exec();
        // The placeholders are written in one case and bound below in another (:ID as "id", :txt
        // as "TXT", :num as "Num"), so filling the table already depends on names matching without
        // case.
        q.setSql(QStringLiteral("INSERT INTO %1 (id, txt, num, d, n2, n4, n8, n10, sel) "
                                "VALUES (:ID, :txt, :num, :d, :n2, :n4, :n8, :n10, 'N')")
                     .arg(b.table));
        // The numbers have exact binary forms, so they can be compared with ==, and 0.125 uses all
        // three decimals of numeric(12,3). The dates cover a time within the day, midnight and the
        // last second of a year.
        const struct
        {
            int id;
            // UTF-8 bytes, hence the fromUtf8() at the bind; a Latin-1 conversion would spoil the
            // accent in the second row.
            const char *txt;
            double num;
            QDateTime d;
        } rows[] = {
            {1, "Picanha", 12.5, QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9))},
            {2, "Acém", 0.125, QDateTime(QDate(2024, 9, 13), QTime(0, 0))},
            {3, "Fraldinha", -3, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))},
        };
        // The statement is set once and run three times. Each pass binds all eight names again, so
        // no value is carried over from the row before.
        for (const auto &r : rows) {
            q.bindInt32(QStringLiteral("id"), r.id);
            q.bindText(QStringLiteral("TXT"), QString::fromUtf8(r.txt));
            q.bindDouble(QStringLiteral("Num"), r.num);
            q.bindDateTime(QStringLiteral("d"), r.d);
            // Gives 10, 20 and 30, which fit the two digits of numeric(2,0). A fourth reference
            // row would still fit, but an id of 10 would give 100 and PostgreSQL would refuse it.
            q.bindInt16(QStringLiteral("n2"), qint16(r.id * 10));
            q.bindInt32(QStringLiteral("n4"), r.id * 1000);
            q.bindInt32(QStringLiteral("n8"), r.id * 1000000);
            // Bound as a double because the third row gives 3000000000, more than a signed 32-bit
            // integer can hold (2147483647).
            q.bindDouble(QStringLiteral("n10"), r.id * 1e9);
            q.exec();
        }
    }

private slots:
    // Works through the backends that were really opened; one that was skipped never got into the
    // map. The order inside the loop matters: drop the table while connected, close, release the
    // handle, then remove the connection.
    void cleanupTestCase()
    {
        for (auto &[name, b] : m_backends) {
            // The query is a temporary that ends with this statement, so it no longer holds the
            // connection when it is closed and removed.
            QSqlQuery(b.db).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(b.table));
            b.db.close();
            // Replaces the stored handle by an empty one. With a copy still held, removeDatabase()
            // would warn that the connection is in use.
            b.db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("tst_query.") + name);
        }
    }

    // Names match without case and a repeated name takes one value.
    void namesMatchWithoutCaseAndMayRepeat_data() { r20test::addBackendRows(); }
    void namesMatchWithoutCaseAndMayRepeat()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        resetRows(b);
        Query q(b.db, *b.dialect);
        // With Low = 1 and High = 3 the range covers ids 1 and 2 and the second condition adds id
        // 3, so all three reference rows count.
        q.setSql(QStringLiteral("select count(*) from %1 where id between :Low and :LOW + 1 "
                                "or id = :high")
                     .arg(b.table));
        // A repeated name is listed once, in upper case, at the place of its first appearance.
        QCOMPARE(q.paramNames(), (QStringList{"LOW", "HIGH"}));
        q.bindInt32(QStringLiteral("low"), 1);
        q.bindInt32(QStringLiteral("High"), 3);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        // Re-running with a new value for the repeated name moves both places.
        q.bindInt32(QStringLiteral("LOW"), 2);
        // No row has id 0, so only the range counts now. Low = 2 gives ids 2 to 3, two rows. Had
        // only the first :Low changed, the range would be 2 to 2 with one row; had only the second
        // changed, 1 to 3 with three.
        q.bindInt32(QStringLiteral("HIGH"), 0);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // Translations are kept per connection by statement text: many texts
    // (more than are kept), one query object after another and the same
    // object re-set, each run gets its own statement and parameter order.
    void translationsKeptPerTextStayApart_data() { r20test::addBackendRows(); }
    void translationsKeptPerTextStayApart()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        // The checks inside return from the lambda only. A failure is recorded, but the loop below
        // goes on with the next text.
        auto run = [&](Query &q, int i) {
            // The order of the names changes with i: a translation served
            // for the wrong text binds the values in the wrong places.
            q.setSql(i % 2 ? QStringLiteral("select :B * 1000 + :A + %1").arg(i)
                           : QStringLiteral("select :A + :B * 1000 + %1").arg(i));
            // With A = 1 and B = 2 the result is 2 * 1000 + 1 + i. Values bound in swapped places
            // would give 1002 + i instead, so a wrong order cannot pass unnoticed.
            q.bindInt32(QStringLiteral("A"), 1);
            q.bindInt32(QStringLiteral("B"), 2);
            q.exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 2001 + i);
            QVERIFY(q.executedSql().contains(QString::number(i)));
        };
        Query same(b.db, *b.dialect);
        // One object climbs from 0 to 1199 while new objects come down from 1199 to 0. The two
        // numbers of a pass are never both odd or both even, so the parameter order flips at each
        // run. From i = 600 on, the climbing object meets texts that a fresh one has already run,
        // first one pass ago and in the end 1199 passes ago.
        for (int i = 0; i < 1200; ++i) {
            run(same, i);
            // Destroyed at the end of each pass, so what is kept for its text must not depend on
            // the query object that first ran it.
            Query fresh(b.db, *b.dialect);
            run(fresh, 1199 - i);
        }
        // The last fresh query has just run text 0, while this object still holds text 1199, whose
        // names stand in the other order.
        run(same, 0);
    }

    void unknownAndUnboundNamesAreErrors_data() { r20test::addBackendRows(); }
    void unknownAndUnboundNamesAreErrors()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        Query q(b.db, *b.dialect);
        q.setSql(QStringLiteral("select id from %1 where id = :id and txt = :txt").arg(b.table));
        try {
            // An unknown name is refused at the bind, not at the run. QFAIL returns from the test
            // instead of throwing GeneralError, so the catch block below does not swallow it.
            q.bindInt32(QStringLiteral("codigo"), 1);
            QFAIL("binding an unknown name must fail");
        } catch (const GeneralError &e) {
            // The message repeats the name as the caller spelled it.
            QCOMPARE(e.message(), QStringLiteral("Parameter 'codigo' not found"));
        }
        q.bindInt32(QStringLiteral("ID"), 1);
        try {
            q.exec();
            QFAIL("running with an unbound placeholder must fail");
        } catch (const GeneralError &e) {
            // Here the name is spelled as in the statement, not in the upper case that
            // paramNames() returns.
            QCOMPARE(e.message(), QStringLiteral("No value for parameter 'txt'"));
        }
        // A new statement forgets the values of the old one.
        q.setSql(QStringLiteral("select id from %1 where id = :id").arg(b.table));
        // The old statement had a value for ID, and the new one uses the same name. The run must
        // still fail, which shows that setSql() drops values even when the name matches.
        QVERIFY_THROWS_EXCEPTION(GeneralError, q.exec());
    }

    // paramNames() and bindValue() follow one case rule: every listed name
    // binds, whatever letters it holds (QString::toUpper turns "ß" into
    // "SS" and the ligature "ﬁ" into "FI", names the statement lacks).
    void listedNamesBind_data()
    {
        // There is no backend column, as the test uses SQLite only. "listed" is what paramNames()
        // should return, and "otherSpellings" are further forms that must reach the same
        // parameter.
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("otherSpellings");
        QTest::newRow("ascii") << ":Low"
                               << "LOW" << QStringList{"low", "lOw"};
        QTest::newRow("sharp s") << ":ß"
                                 << "ß" << QStringList{"ẞ"};
        // Letters are raised one by one and a letter without a single-letter capital stays, so the
        // length never changes: "straße" becomes "STRAßE", not "STRASSE". The capital "ẞ" has "ß"
        // as its lower-case form and so matches.
        QTest::newRow("sharp s in a word") << ":straße"
                                           << "STRAßE" << QStringList{"Straße", "STRAẞE"};
        QTest::newRow("ligature") << ":ﬁm"
                                  << "ﬁM" << QStringList{"ﬁm"};
        QTest::newRow("accents") << ":ação"
                                 << "AÇÃO" << QStringList{"Ação", "açãO"};
    }
    void listedNamesBind()
    {
        QFETCH(QString, param);
        QFETCH(QString, listed);
        QFETCH(QStringList, otherSpellings);
        TestDb &b = this->backend(QStringLiteral("sqlite"));
        resetRows(b);
        Query q(b.db, *b.dialect);
        // The name under test is put into the SQL as the placeholder itself, so the statement
        // parser has to accept its letters too.
        q.setSql(QStringLiteral("select txt from %1 where id = %2").arg(b.table, param));
        QCOMPARE(q.paramNames(), QStringList{listed});
        for (const QString &name : QStringList{listed} + otherSpellings) {
            QVERIFY2(q.hasParam(name), qPrintable(name));
            q.bindInt32(name, 3);
            // Reads the value back under the listed name, whichever spelling was used to bind it,
            // so the spellings must share one value.
            QCOMPARE(q.boundValue(listed), QVariant(3));
            q.exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Fraldinha"));
        }
        // Names that differ in length are other names.
        if (listed.contains(u'ß'))
            QVERIFY_THROWS_EXCEPTION(GeneralError, q.bindInt32(QString(listed).replace(u'ß', QLatin1String("SS")), 1));
    }

    // U+0000 in a statement or a bound text is refused before the driver
    // sees it (Qt's SQLite driver crashes on it; PostgreSQL refuses it with
    // an error of its own); nothing is written.
    void nulCharacterIsRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        // A null value marks a row whose statement has no parameter; there the nul character
        // stands in the SQL text itself.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            // A string holding U+0000 needs QStringLiteral, which knows its length. A plain char
            // literal would be cut off at the nul on conversion to QString, and the row would test
            // nothing.
            QTest::newRow(qPrintable(b + " bound text")) << b << "insert into %1 (id, txt) values (9, :txt)"
                                                         << QStringLiteral("Pica\u0000nha") << "parâmetro 'txt'";
            // A text of length one, neither null nor empty, so it is still bound.
            QTest::newRow(qPrintable(b + " bound text, only the nul")) << b << "insert into %1 (id, txt) values (9, :txt)"
                                                                       << QStringLiteral("\u0000") << "parâmetro 'txt'";
            QTest::newRow(qPrintable(b + " literal")) << b << QStringLiteral("insert into %1 (id, txt) values (9, 'a\u0000b')")
                                                      << QString() << "texto do comando";
            // A nul in a comment is refused as well, although it could not change what the
            // statement does.
            QTest::newRow(qPrintable(b + " comment")) << b << QStringLiteral("insert into %1 (id, txt) values (9, 'a') -- \u0000")
                                                      << QString() << "texto do comando";
        }
    }
    void nulCharacterIsRefused()
    {
        QFETCH(QString, backend);
        QFETCH(QString, sql);
        QFETCH(QString, value);
        QFETCH(QString, message);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        resetRows(b);
        Query q(b.db, *b.dialect);
        q.setSql(sql.arg(b.table));
        // The rows without a value have no :txt in their SQL, and binding a name the statement
        // lacks would throw before the check is reached.
        if (!value.isNull())
            q.bindText(QStringLiteral("txt"), value);
        // The bind above stands outside the try block, so accepting the text there is part of the
        // rule: the refusal has to come from exec().
        try {
            q.exec();
            QFAIL("a nul character must be refused");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(message) && e.message().contains(QLatin1String("U+0000")),
                     qPrintable(e.message()));
        }
        // An empty text here shows that the refused command is not reported as executed.
        QVERIFY(q.executedSql().isEmpty());
        // The same object is used again, so a refusal must leave the query fit for a new
        // statement.
        q.setSql(QStringLiteral("select count(*) from %1 where id = 9").arg(b.table));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // A text is stored as bound, whatever its first character: SQLite reads
    // a leading U+FEFF or U+FFFE of the driver's UTF-16 text as a byte-order
    // mark, dropping it (and after U+FFFE swapping the rest's bytes).
    void leadingByteOrderMarkIsKept_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("value");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + " leading U+FEFF")) << b << QStringLiteral("\uFEFFBR");
            // If the mark were dropped, the stored text would be empty and its length 0 instead of
            // 1.
            QTest::newRow(qPrintable(b + " only U+FEFF")) << b << QStringLiteral("\uFEFF");
            QTest::newRow(qPrintable(b + " two marks")) << b << QStringLiteral("\uFEFF\uFEFFBR");
            QTest::newRow(qPrintable(b + " leading U+FFFE")) << b << QStringLiteral("\uFFFEBR");
            QTest::newRow(qPrintable(b + " U+FFFE then U+FFFF")) << b << QStringLiteral("\uFFFE\uFFFF");
            // The counter-case: inside a text the character has no special meaning, so it must
            // neither be dropped nor be doubled by the handling of leading marks.
            QTest::newRow(qPrintable(b + " inner U+FEFF")) << b << QStringLiteral("B\uFEFFR");
        }
    }
    void leadingByteOrderMarkIsKept()
    {
        QFETCH(QString, backend);
        QFETCH(QString, value);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        // Also removes the row with id 9 that the previous data row inserted; otherwise the counts
        // below would take in two rows.
        resetRows(b);
        Query q(b.db, *b.dialect);
        q.setSql(QStringLiteral("insert into %1 (id, txt) values (9, :txt)").arg(b.table));
        q.bindText(QStringLiteral("txt"), value);
        q.exec();
        // Counted and compared by the database: reading the text back has
        // rules of its own (the drivers' decoders drop a leading mark or
        // replace noncharacters).
        q.setSql(QStringLiteral("select length(txt) from %1 where id = 9").arg(b.table));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), value.size());
        // The length alone would miss swapped bytes, which leave the count as it was. Comparing
        // the last character finds them: "R" (U+0052) would have become U+5200.
        q.setSql(QStringLiteral("select count(*) from %1 where id = 9 and substr(txt, length(txt)) = :last").arg(b.table));
        // For the row that holds only U+FEFF the value compared is a leading mark too, so this
        // bind needs the same care as the insert.
        q.bindText(QStringLiteral("last"), value.right(1));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void literalsCommentsAndCasts_data()
    {
        r20test::addBackendRows();
    }
    void literalsCommentsAndCasts()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        Query q(b.db, *b.dialect);
        // Only :sim is a parameter. The names inside the quotes, the block comment and the line
        // comment must be left alone; taken as parameters, they would make the run fail for want
        // of a value.
        q.setSql(QStringLiteral("select ':nao' || :sim /* :comentario */ -- :linha\n"));
        q.bindText(QStringLiteral("SIM"), QStringLiteral("x"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral(":naox"));
        // The :: cast is PostgreSQL syntax, so SQLite is left out here.
        if (backend == QLatin1String("postgresql")) {
            // A single colon starts a name and a double one is a cast, even directly after a name:
            // :v is the one parameter, and neither "integer" nor "text" is. The bound text "41" is
            // cast to 41 and gives 42.
            q.setSql(QStringLiteral("select :v::integer + 1, '1'::text"));
            q.bindText(QStringLiteral("v"), QStringLiteral("41"));
            q.exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 42);
        }
    }

    // A refused statement raises the driver's message.
    void databaseErrorsCarryTheDriverMessage_data() { r20test::addBackendRows(); }
    void databaseErrorsCarryTheDriverMessage()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        Query q(b.db, *b.dialect);
        q.setSql(QStringLiteral("select nao_existe from %1 where id = :id").arg(b.table));
        // Bound so that the run gets as far as the database; without it the missing value would
        // raise its own error first.
        q.bindInt32(QStringLiteral("id"), 1);
        try {
            q.exec();
            QFAIL("must fail");
        } catch (const DatabaseError &e) {
            // Each driver words its message differently, so only the name of the missing column is
            // looked for.
            QVERIFY2(e.message().contains(QLatin1String("nao_existe")), qPrintable(e.message()));
        }
    }

    // Every typed bind stores a value that reads back equal, with the type
    // the declaration asks for, on both backends.
    void typedValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<FieldType>("declared");
        QTest::addColumn<QVariant>("expected");
        for (const char *be : {"sqlite", "postgresql"}) {
            // Returns a pointer because a plain auto return type would try to copy the test row,
            // which Qt does not allow. The backend name is already streamed in, so the rows below
            // start with the column.
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("int16") << "id" << QVariant::fromValue(qint16(-7)) << FieldType::Int16
                          << QVariant::fromValue(qint16(-7));
            *row("int32") << "id" << QVariant(2000000000) << FieldType::Int32 << QVariant(2000000000);
            *row("double") << "num" << QVariant(1.25) << FieldType::Double << QVariant(1.25);
            *row("date") << "d" << QVariant(QDate(2024, 2, 29)) << FieldType::Date
                         << QVariant(QDate(2024, 2, 29));
            *row("date-time") << "d" << QVariant(QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9)))
                              << FieldType::DateTime
                              << QVariant(QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9)));
            // A date bound alone reads back as that day at midnight.
            *row("date as date-time") << "d" << QVariant(QDate(2024, 9, 12)) << FieldType::DateTime
                                      << QVariant(QDateTime(QDate(2024, 9, 12), QTime(0, 0)));
            *row("text with accents") << "txt" << QVariant(QStringLiteral("Coxão Mole ç")) << FieldType::String
                                      << QVariant(QStringLiteral("Coxão Mole ç"));
            *row("null date") << "d" << QVariant(QMetaType(QMetaType::QDate)) << FieldType::Date
                              << QVariant(QMetaType(QMetaType::QDate));
            *row("null number") << "num" << QVariant(QMetaType(QMetaType::Double)) << FieldType::Double
                                << QVariant(QMetaType(QMetaType::Double));
        }
    }
    void typedValuesRoundTrip()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(QVariant, bound);
        QFETCH(FieldType, declared);
        QFETCH(QVariant, expected);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        Query q(b.db, *b.dialect);
        // Leaves the inserted row as the only one, so that recordCount() is 1 and the date range
        // further down can count just that row.
        q.setSql(QStringLiteral("DELETE FROM %1").arg(b.table));
        q.exec();
        q.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (:v)").arg(b.table, column));
        q.bindValue(QStringLiteral("V"), bound);
        q.exec();

        q.setSql(QStringLiteral("SELECT %2 FROM %1").arg(b.table, column));
        ClientDataSet ds(QStringLiteral("cds_Teste"));
        ds.open(q, {{column, declared}});
        QCOMPARE(ds.recordCount(), 1);
        const QVariant got = ds.fieldByName(column).value();
        // Checked apart from the value because QVariant compares numbers across types: a 16-bit -7
        // equals a 32-bit -7, so the last comparison alone would accept the wrong type.
        QCOMPARE(got.metaType(), expected.metaType());
        // A null QVariant still holds a default value, so a null number and 0.0 could pass as
        // equal without this check.
        QCOMPARE(got.isNull(), expected.isNull());
        QCOMPARE(got, expected);
        // A value that went in through a bound date compares as a date.
        if (declared == FieldType::Date && !expected.isNull()) {
            // Both bounds are the same day, so the row counts only if it equals the bound value
            // exactly. In SQLite the column is text, which means the insert and the comparison
            // must write a date in the same form.
            q.setSql(QStringLiteral("SELECT count(*) FROM %1 WHERE d BETWEEN :ini AND :fim").arg(b.table));
            q.bindDate(QStringLiteral("ini"), expected.toDate());
            q.bindDate(QStringLiteral("fim"), expected.toDate());
            q.exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
    }

    // Declared types turn whatever the driver returned into the same
    // types on every backend; undeclared decimals follow the mapping rules.
    void dataSetDeliversTypes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<FieldType>("declared");
        // The value expected in the first reference row, the one with id 1. Its type counts as
        // well as its content.
        QTest::addColumn<QVariant>("first");
        for (const char *be : {"sqlite", "postgresql"}) {
            auto row = [&](const char *name) {
                return &(QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(be, name))) << QString::fromLatin1(be));
            };
            *row("whole number as 32-bit") << "id" << FieldType::Int32 << QVariant(1);
            *row("whole number as 8-bit") << "n2" << FieldType::SByte << QVariant::fromValue(qint8(10));
            *row("stored date as date") << "d" << FieldType::Date << QVariant(QDate(2024, 9, 12));
            *row("stored date as date-time") << "d" << FieldType::DateTime
                                             << QVariant(QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9)));
            *row("decimal") << "num" << FieldType::Double << QVariant(12.5);
        }
        // PostgreSQL describes its decimals, so undeclared columns map by
        // precision and scale.
        QTest::newRow("postgresql numeric(2,0)") << "postgresql"
                                                 << "n2" << FieldType::Auto
                                                 << QVariant::fromValue(qint8(10));
        // Four digits reach 9999 at most, which fits 16 bits; the two digits of the row before
        // reach 99 and fit 8 bits.
        QTest::newRow("postgresql numeric(4,0)") << "postgresql"
                                                 << "n4" << FieldType::Auto
                                                 << QVariant::fromValue(qint16(1000));
        // Eight digits stay below 100 million and fit 32 bits.
        QTest::newRow("postgresql numeric(8,0)") << "postgresql"
                                                 << "n8" << FieldType::Auto << QVariant(1000000);
        // Over 8 digits the driver's own type (double) stays.
        QTest::newRow("postgresql numeric(10,0)") << "postgresql"
                                                  << "n10" << FieldType::Auto << QVariant(1e9);
        // Has decimals, so no integer type fits, whatever the precision.
        QTest::newRow("postgresql numeric(12,3)") << "postgresql"
                                                  << "num" << FieldType::Auto << QVariant(12.5);
        QTest::newRow("postgresql timestamp") << "postgresql"
                                              << "d" << FieldType::Auto
                                              << QVariant(QDateTime(QDate(2024, 9, 12), QTime(14, 5, 9)));
    }
    void dataSetDeliversTypes()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(FieldType, declared);
        QFETCH(QVariant, first);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        resetRows(b);
        Query q(b.db, *b.dialect);
        q.setSql(QStringLiteral("SELECT %2 FROM %1 ORDER BY id").arg(b.table, column));
        ClientDataSet ds;
        // Declared in upper case while the SQL names the column in lower case, so declarations too
        // must match without case.
        ds.open(q, {{column.toUpper(), declared}});
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.fieldNames(), QStringList{column.toUpper()});
        QCOMPARE(ds.value(0, column), first);
        // Needed beside the value check, since 10 as an 8-bit number equals 10 as any wider
        // integer.
        QCOMPARE(ds.value(0, column).metaType(), first.metaType());
        // The value hands over to the staging routines with a type they know.
        QVERIFY(ds.fieldByName(column).asTagged().type() != TaggedValue::Unknown);
    }

    void dataSetRejectsBadDeclarations_data() { r20test::addBackendRows(); }
    void dataSetRejectsBadDeclarations()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        resetRows(b);
        Query q(b.db, *b.dialect);
        ClientDataSet ds(QStringLiteral("cds_Teste"));
        q.setSql(QStringLiteral("SELECT txt FROM %1").arg(b.table));
        try {
            ds.open(q, {{QStringLiteral("TXT"), FieldType::Date}});
            QFAIL("text is not a date");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(QLatin1String("Field 'TXT'")), qPrintable(e.message()));
        }
        // A failed open must leave the data set closed, not half filled.
        QVERIFY(!ds.active());
        q.setSql(QStringLiteral("SELECT num FROM %1 ORDER BY id").arg(b.table));
        // 12.5 is no whole number: no silent rounding.
        QVERIFY_THROWS_EXCEPTION(GeneralError, ds.open(q, {{QStringLiteral("NUM"), FieldType::Int32}}));
        q.setSql(QStringLiteral("SELECT id FROM %1").arg(b.table));
        try {
            // A declared column missing from the result is an error, and its name must be in the
            // message so that the faulty declaration can be found.
            ds.open(q, {{QStringLiteral("ID_TABELA_PCP"), FieldType::Int32}});
            QFAIL("a declared column the result lacks must fail");
        } catch (const GeneralError &e) {
            QVERIFY2(e.message().contains(QLatin1String("ID_TABELA_PCP")), qPrintable(e.message()));
        }
    }

    // Cursor, fields by name, in-memory edits and provider flags.
    void dataSetCursorFieldsAndFlags_data() { r20test::addBackendRows(); }
    void dataSetCursorFieldsAndFlags()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        resetRows(b);
        Query q(b.db, *b.dialect);
        // PostgreSQL folds the unquoted alias to lower case and SQLite keeps it as written. The
        // data set lists it as DESCRICAO on both, which hides the difference.
        q.setSql(QStringLiteral("SELECT id, txt AS Descricao, sel FROM %1 WHERE id >= :min ORDER BY id").arg(b.table));
        q.bindInt32(QStringLiteral("MIN"), 2);
        ClientDataSet ds(QStringLiteral("cds_Lista"));
        // Only id is declared; the other two columns of the result are delivered all the same.
        ds.open(q, {{QStringLiteral("id"), FieldType::Int32}});

        QCOMPARE(ds.fieldNames(), (QStringList{"ID", "DESCRICAO", "SEL"}));
        QStringList seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds.fieldByName(QStringLiteral("descricao")).asString();
        QCOMPARE(seen, (QStringList{QStringLiteral("Acém"), QStringLiteral("Fraldinha")}));
        QVERIFY(ds.eof());

        try {
            ds.fieldByName(QStringLiteral("nao_existe"));
            QFAIL("an unknown field must fail");
        } catch (const GeneralError &e) {
            QCOMPARE(e.message(), QStringLiteral("cds_Lista: Field 'nao_existe' not found"));
        }

        // The multi-selection dialog ticks rows in memory only.
        ds.setRecNo(1);
        // Writes to the current record. Record numbers start at 0, so record 1 is the second of
        // the two rows, the one with id 3.
        ds.fieldByName(QStringLiteral("SEL")).setValue(QStringLiteral("S"));
        QCOMPARE(ds.value(1, QStringLiteral("SEL")).toString(), QStringLiteral("S"));
        QCOMPARE(ds.value(0, QStringLiteral("SEL")).toString(), QStringLiteral("N"));
        // The column was declared Int32, so the text "41" is converted and reads back as the
        // number 41. The two calls after this show the limits: a text that is no number and a row
        // past the end both throw.
        ds.setValue(0, QStringLiteral("id"), QStringLiteral("41"));
        QCOMPARE(ds.value(0, QStringLiteral("ID")), QVariant(41));
        QVERIFY_THROWS_EXCEPTION(GeneralError, ds.setValue(0, QStringLiteral("id"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(GeneralError, ds.setValue(5, QStringLiteral("id"), 1));

        DataSetField &id = ds.fieldByName(QStringLiteral("ID"));
        // These are the flags a field has before anything is set on it. The new ones below differ
        // from them, so the check after reopening cannot pass on defaults.
        QCOMPARE(id.providerFlags(), ProviderFlag::InUpdate | ProviderFlag::InWhere);
        QVERIFY(!id.required());
        id.setProviderFlags(ProviderFlag::InKey | ProviderFlag::InWhere);
        id.setRequired(true);
        // Reopening keeps what was set on fields that keep their name.
        ds.open(q, {{QStringLiteral("id"), FieldType::Int32}});
        QCOMPARE(ds.fieldByName(QStringLiteral("id")).providerFlags(),
                 ProviderFlag::InKey | ProviderFlag::InWhere);
        QVERIFY(ds.fieldByName(QStringLiteral("id")).required());

        // An empty result: eof at once, fields still there, values null.
        q.bindInt32(QStringLiteral("MIN"), 99);
        // Reopens with the statement already set and only a new value bound; no row has an id of
        // 99 or more.
        ds.open(q, {{QStringLiteral("id"), FieldType::Int32}});
        QCOMPARE(ds.recordCount(), 0);
        QVERIFY(ds.eof());
        // With no current record the field can still be found and reads as null, but writing to it
        // throws, as the next line shows.
        QVERIFY(ds.fieldByName(QStringLiteral("ID")).isNull());
        QVERIFY_THROWS_EXCEPTION(GeneralError, ds.fieldByName(QStringLiteral("SEL")).setValue(QStringLiteral("S")));
    }

    // A column's repeated texts are held once and shared by their rows: every
    // row still reads its own text, past the number of texts shared too, and
    // an edit of one row leaves the rows that shared its text as they were.
    void dataSetKeepsEveryRowsText_data() { r20test::addBackendRows(); }
    void dataSetKeepsEveryRowsText()
    {
        QFETCH(QString, backend);
        R20_REQUIRE_BACKEND(backend);
        TestDb &b = this->backend(backend);
        Query q(b.db, *b.dialect);
        // Needs no table. Of the 15000 rows a third are null, a third hold the same text and a
        // third hold 5000 different ones, taking turns: row 1 "repetido", row 2 "texto 2", row 3
        // null.
        q.setSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000)\n"
                                "SELECT i, CASE WHEN i % 3 = 0 THEN NULL WHEN i % 3 = 1 THEN 'repetido'\n"
                                "               ELSE 'texto ' || CAST(i AS VARCHAR(10)) END AS txt\n"
                                "  FROM n ORDER BY i"));
        ClientDataSet ds;
        ds.open(q, {{QStringLiteral("i"), FieldType::Int32}, {QStringLiteral("txt"), FieldType::String}});
        QCOMPARE(ds.recordCount(), 15000);
        for (int row = 0; row < ds.recordCount(); ++row) {
            const int i = ds.value(row, QStringLiteral("I")).toInt();
            // Ties each position to its own number, so a shifted or missing row is noticed before
            // its text is compared.
            QCOMPARE(i, row + 1);
            const QVariant txt = ds.value(row, QStringLiteral("TXT"));
            if (i % 3 == 0)
                QVERIFY2(txt.isNull(), qPrintable(QString::number(i)));
            else
                QCOMPARE(txt.toString(), i % 3 == 1 ? QStringLiteral("repetido") : QStringLiteral("texto %1").arg(i));
        }
        // Position 3 holds i = 4, and 4 % 3 is 1, so it shares "repetido" with positions 0 and 6
        // (i = 1 and 7). These lie on either side of it and must keep their text after the edit.
        ds.setValue(3, QStringLiteral("TXT"), QStringLiteral("editado"));
        QCOMPARE(ds.value(3, QStringLiteral("TXT")).toString(), QStringLiteral("editado"));
        QCOMPARE(ds.value(0, QStringLiteral("TXT")).toString(), QStringLiteral("repetido"));
        QCOMPARE(ds.value(6, QStringLiteral("TXT")).toString(), QStringLiteral("repetido"));
    }
};

// Starts the tests with a QCoreApplication and no GUI, so no display is needed. The .moc include
// must follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstQuery)
#include "tst_query.moc"
