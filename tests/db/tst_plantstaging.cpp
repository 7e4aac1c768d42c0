// The staging table VALTO.CLAUSULA_IN is private to each database session.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"

#include <QSqlQuery>
#include <QTest>

namespace {

void stage(QSqlDatabase &db, int key, const QVariant &numero,
           const QVariant &caracter = QVariant())
{
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral(
        "INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (?, ?, ?)")));
    q.bindValue(0, key);
    q.bindValue(1, numero);
    q.bindValue(2, caracter);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// The staged values of a key, flattened to one text so that one QCOMPARE says it all.
QString staged(QSqlDatabase &db, int key)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT NUMERO, CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = ? ORDER "
                             "BY NUMERO, CARACTER"));
    q.bindValue(0, key);
    if (!q.exec())
        return QStringLiteral("error: ") + q.lastError().text();
    QStringList out;
    while (q.next())
        out << (q.value(0).isNull() ? q.value(1).toString()
                                    : QString::number(q.value(0).toDouble()));
    return out.join(QLatin1Char(','));
}

} // namespace

class TestPlantStaging : public QObject
{
    Q_OBJECT

private slots:
    void concurrentSessionsSeeOnlyTheirOwnRows_data() { r20test::addBackendRows(); }
    void concurrentSessionsSeeOnlyTheirOwnRows();
    void staleRowsOfAReusedSessionAreCleared();
    void stagedRowsSteerTheReportSubqueries_data() { r20test::addBackendRows(); }
    void stagedRowsSteerTheReportSubqueries();
    void probesOfTheStagedRowsUseAnIndexOnTheValue_data();
    void probesOfTheStagedRowsUseAnIndexOnTheValue();
    void stagingAListNamesTheSessionOnce();
};

void TestPlantStaging::concurrentSessionsSeeOnlyTheirOwnRows()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase a = plant.openSession(QStringLiteral("stage_a"));
    QSqlDatabase b = plant.openSession(QStringLiteral("stage_b"));

    // Given both sessions stage under key 1 at the same time,
    stage(a, 1, 1001);
    stage(a, 1, 1002);
    stage(b, 1, 2001);
    stage(b, 3, QVariant(), QStringLiteral("UE"));
    // then each reads only its own list,
    QCOMPARE(staged(a, 1), QStringLiteral("1001,1002"));
    QCOMPARE(staged(b, 1), QStringLiteral("2001"));
    QCOMPARE(staged(a, 3), QString());
    // and clearing a key in one session leaves the other's rows alone.
    QSqlQuery q(a);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1")));
    QCOMPARE(q.numRowsAffected(), 2);
    QCOMPARE(staged(a, 1), QString());
    QCOMPARE(staged(b, 1), QStringLiteral("2001"));
    // An update cannot reach the other session's rows either.
    QVERIFY(q.exec(QStringLiteral("UPDATE VALTO.CLAUSULA_IN SET NUMERO = 0")));
    QCOMPARE(q.numRowsAffected(), 0);
    QCOMPARE(staged(b, 1), QStringLiteral("2001"));

    // Preparing a session again keeps its staged rows and its routines working.
    r20db::prepareSession(b, plant.user());
    QCOMPARE(staged(b, 1), QStringLiteral("2001"));
    QSqlQuery qb(b);
    QVERIFY2(qb.exec(QStringLiteral("SELECT count(*) FROM VALTO.empresas_permitidas")) && qb.next(),
             qPrintable(qb.lastError().text()));
    QCOMPARE(qb.value(0).toInt(), 0); // empty plant: no companies
    QVERIFY2(qb.exec(QStringLiteral("SELECT upper('ação') FROM DUAL")) && qb.next(),
             qPrintable(qb.lastError().text()));
    QCOMPARE(qb.value(0).toString(), QStringLiteral("AÇÃO"));
}

void TestPlantStaging::staleRowsOfAReusedSessionAreCleared()
{
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase live = plant.openSession(QStringLiteral("live"));
    stage(live, 1, 555);

    {
        // Open the next session without preparing it yet, to learn its pid.
        QSqlDatabase next = r20db::PlantServer::parse(plant.serverName())
                                .open(QStringLiteral("next"), plant.user(), plant.password());
        QSqlQuery q(next);
        QVERIFY(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next());
        const int pid = q.value(0).toInt();

        // Rows left by an earlier backend that had the same pid, and by a backend long gone.
        QSqlDatabase admin = plant.adminDb();
        QSqlQuery w(admin);
        QVERIFY(w.prepare(QStringLiteral(
            "INSERT INTO valto.clausula_in_sessao (pid, inicio, chave, numero) VALUES "
            "(?, now() - interval '2 days', 1, 777), (?, now() - interval '9 days', 1, 888)")));
        w.bindValue(0, pid);
        w.bindValue(1, 2147483000); // no backend has this pid
        QVERIFY2(w.exec(), qPrintable(w.lastError().text()));

        r20db::prepareSession(next, plant.user());
        QVERIFY(q.exec(QStringLiteral("SET ROLE valto_user")));
        QCOMPARE(staged(next, 1), QString());
        QVERIFY(
            w.exec(QStringLiteral("SELECT numero FROM valto.clausula_in_sessao ORDER BY numero")));
        QStringList left;
        while (w.next())
            left << w.value(0).toString();
        // Only the live session's row survives the clean-up.
        QCOMPARE(left.join(QLatin1Char(',')), QStringLiteral("555"));
        QCOMPARE(staged(live, 1), QStringLiteral("555"));
        next.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("next"));
}

void TestPlantStaging::stagedRowsSteerTheReportSubqueries()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, r20db::DemoOptions{1, 20, QDate(2026, 12, 15)});
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("steer"));
    QSqlQuery q(db);
    QVERIFY(
        q.exec(QStringLiteral(
            "SELECT min(ID_TABELA_PCP) FROM VALTO_PCP.TABELA_PCP WHERE ID_LINHA_PRODUCAO = 1"))
        && q.next());
    const int order = q.value(0).toInt();
    // Staged as a floating-point number, as the library binds it; compared with an integer key.
    stage(db, 1, double(order));
    QVERIFY(q.exec(QStringLiteral(
                "SELECT count(*) FROM VALTO_PCP.TABELA_PCP tp, "
                "(SELECT NUMERO id_tabela_pcp FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1) filtroOP "
                "WHERE tp.id_tabela_pcp = filtroOP.id_tabela_pcp"))
            && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    stage(db, 3, QVariant(), QStringLiteral("MI"));
    QVERIFY(q.exec(QStringLiteral(
                "SELECT count(*) FROM VALTO_VEN.ORDEM_VENDA o LEFT JOIN VALTO_PEC.DESTINO_ABATE d "
                "ON d.ID_DESTINO_ABATE = o.ID_DESTINO_ABATE WHERE COALESCE(d.SIGLA, 'MI') IN "
                "(SELECT CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = 3)"))
            && q.next());
    QVERIFY(q.value(0).toInt() > 0);
}

void TestPlantStaging::probesOfTheStagedRowsUseAnIndexOnTheValue_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("column");
    // The report statements probe the staged orders once per order (EXISTS,
    // joins): an index on the key alone makes each probe scan every staged
    // order. PostgreSQL indexes the number only (the text column is wide).
    const QString byNumber =
        QStringLiteral("SELECT 1 FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 4 AND C.NUMERO = 17");
    const QString byText =
        QStringLiteral("SELECT 1 FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 3 AND C.CARACTER = 'MI'");
    QTest::newRow("sqlite key+number") << "sqlite" << byNumber << "NUMERO";
    QTest::newRow("sqlite key+text") << "sqlite" << byText << "CARACTER";
    QTest::newRow("postgresql key+number") << "postgresql" << byNumber << "numero";
}

void TestPlantStaging::probesOfTheStagedRowsUseAnIndexOnTheValue()
{
    QFETCH(QString, backend);
    QFETCH(QString, probe);
    QFETCH(QString, column);
    R20_REQUIRE_BACKEND(backend);
    r20test::DemoPlantFixture plant(backend, {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("probe"));
    for (int i = 0; i < 300; ++i)
        stage(db, i % 5, 1000 + i, QStringLiteral("T%1").arg(i));
    QSqlQuery q(db);
    QStringList plan;
    if (backend == QLatin1String("sqlite")) {
        QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + probe), qPrintable(q.lastError().text()));
        while (q.next())
            plan << q.value(3).toString();
        // "SEARCH C USING COVERING INDEX ... (CHAVE=? AND NUMERO=?)"
        QVERIFY2(plan.join(QLatin1Char('\n')).contains(column + QStringLiteral("=?")),
                 qPrintable(plan.join(QLatin1Char('\n'))));
    } else {
        // Whatever the statistics of a fresh table say: can an index find the value?
        QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
        QVERIFY2(q.exec(QStringLiteral("EXPLAIN ") + probe), qPrintable(q.lastError().text()));
        while (q.next())
            plan << q.value(0).toString();
        bool indexed = false;
        for (const QString &line : plan)
            indexed = indexed || (line.contains(QLatin1String("Index Cond")) && line.contains(column));
        QVERIFY2(indexed, qPrintable(plan.join(QLatin1Char('\n'))));
        QVERIFY(q.exec(QStringLiteral("RESET enable_seqscan")));
    }
}

void TestPlantStaging::stagingAListNamesTheSessionOnce()
{
    // A month's orders are staged by one INSERT ... SELECT of thousands of
    // rows: the session's start time must be asked once for the statement
    // (a subplan run once), not once per row as a column default would.
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), {}, false);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("once"));
    QSqlQuery q(db);
    const QString insert = QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO) "
                                          "SELECT 1, G FROM generate_series(1, 500) G");
    QVERIFY2(q.exec(QStringLiteral("EXPLAIN (ANALYZE, VERBOSE) ") + insert), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan << q.value(0).toString();
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QLatin1String("InitPlan")) && !text.contains(QLatin1String("SubPlan")),
             qPrintable(text));
    // The rows are this session's: they read back through the view, and a
    // second session sees none of them.
    QCOMPARE(staged(db, 1).count(QLatin1Char(',')), 499);
    QSqlDatabase other = plant.openSession(QStringLiteral("other"));
    QCOMPARE(staged(other, 1), QString());
}

QTEST_GUILESS_MAIN(TestPlantStaging)
#include "tst_plantstaging.moc"
