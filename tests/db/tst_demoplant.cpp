// The demo plant: rows for every branch of the report queries, the same
// plant for the same seed on either backend.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"

#include "db/plantcatalog.h"
#include "db/plantroutines.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTest>

#include <map>

namespace {

// Pinned so that the expected dates can be worked out by hand: the oldest day is 2026-11-16 in a
// 30-day plant and 2026-09-17 in a 90-day one. periodEndsOnTheDayGiven() also spells this day
// inside its SQL literals, so both have to change together.
const QDate kToday(2026, 12, 15);

// Joins reused by the branch queries: the weighed pieces of deboning orders.
const char kWeighed[] =
    "FROM VALTO_PEC.PESAGEM_DESOSSA pd "
    "JOIN VALTO_PCP.ORDEM_PRODUCAO op ON op.ID_ORDEM_PRODUCAO = pd.ID_ORDEM_PRODUCAO "
    "JOIN VALTO_PCP.TABELA_PCP tp ON tp.ID_TABELA_PCP = op.ID_TABELA_PCP "
    "JOIN VALTO_PCP.LINHA_PRODUCAO lp ON lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO AND "
    "lp.TIPO_PROCESSO = 'D' "
    "JOIN VALTO_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pd.ID_LOTE_ENTRADA "
    "LEFT JOIN VALTO_PEC.REGISTRO_ABATE r ON r.ID_REGISTRO_ABATE = pd.ID_REGISTRO_ABATE ";

// The output lots of deboning orders, with their items and sales orders.
const char kOutputs[] =
    "FROM VALTO_PCP.LOTE_ENTRADA l "
    "JOIN VALTO_PCP.TABELA_PCP tp ON tp.ID_TABELA_PCP = l.ID_TABELA_PCP "
    "JOIN VALTO_PCP.LINHA_PRODUCAO lp ON lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO AND "
    "lp.TIPO_PROCESSO = 'D' "
    "JOIN VALTO_PCP.ITEM_TABELA_PCP i ON i.ID_ITEM_TABELA_PCP = l.ID_ITEM_TABELA_PCP "
    "JOIN VALTO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    "LEFT JOIN VALTO_VEN.ORDEM_VENDA o ON o.ID_ORDEM_VENDA = i.ID_ORDEM_VENDA "
    "LEFT JOIN VALTO_PEC.DESTINO_ABATE d ON d.ID_DESTINO_ABATE = o.ID_DESTINO_ABATE ";

// The argument is pasted straight after the joins, so it may start with further JOINs before its
// WHERE and can use the aliases pd, op, tp, lp, le and r. The result counts joined rows: a JOIN
// that matches two records counts the piece twice, which does no harm to an "at least" check.
QString weighed(const char *where)
{
    return QStringLiteral("SELECT count(*) ") + QLatin1String(kWeighed) + QLatin1String(where);
}
// Works like weighed(), with the aliases l, tp, lp, i, p, o and d. Sales order and destination
// come in by LEFT JOIN, so lots without them stay in the result and can be asked for with IS NULL.
QString outputs(const char *where)
{
    return QStringLiteral("SELECT count(*) ") + QLatin1String(kOutputs) + QLatin1String(where);
}

// Throws with the driver's text and the statement instead of returning 0. Otherwise a statement
// that cannot run would look like an empty result and satisfy the check that expects no rows.
qint64 count(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw r20db::PlantError(q.lastError().text() + QStringLiteral(" in ") + sql);
    return q.value(0).toLongLong();
}

// A digest of whole tables, read in key order, values as text.
QByteArray digest(QSqlDatabase &db, const QStringList &tables)
{
    // One hash runs through all the tables, so the order of `tables` is part of the result:
    // compare only digests made from the same list.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &name : tables) {
        // The names have to be in the catalogue, because the definition supplies the sort key and
        // the column types used below.
        const r20db::TableDef *t = r20db::findTable(name);
        QSqlQuery q(db);
        // SQL promises no row order without ORDER BY, and equal tables could then give different
        // digests. SELECT * is read by position, so the catalogue's columns must stand in the same
        // order as the table's.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                        .arg(name, t->primaryKey.join(QLatin1Char(',')))))
            throw r20db::PlantError(q.lastError().text());
        while (q.next())
            for (int c = 0; c < t->columns.size(); ++c) {
                // The two drivers may hand over the same value in different types, so each value
                // is brought to one text form before it is hashed.
                QVariant v = q.value(c);
                QString text;
                if (v.isNull())
                    text = QStringLiteral("<null>");
                else if (t->columns.at(c).type == r20db::ColumnType::Number)
                    text = QString::number(v.toDouble(), 'f', 3);
                else if (t->columns.at(c).type == r20db::ColumnType::Date)
                    text = v.metaType().id() == QMetaType::QDateTime
                               ? r20db::sqliteDateText(v.toDateTime())
                               : v.toString();
                else
                    text = v.toString();
                hash.addData(text.toUtf8());
                // The separator keeps neighbouring values apart: without it "12" and "3" would
                // hash like "1" and "23".
                hash.addData("|");
            }
    }
    return hash.result().toHex();
}

} // namespace

// Qt Test runs the private slots, calling a test once per row of its _data slot where it has one.
// Tests that only need the standard plant share it through plantFor(); those about seed, scale and
// days build their own SQLite plants, because they compare different options. They all read
// through openSession(), each with its own connection name.
class TestDemoPlant : public QObject
{
    Q_OBJECT

    std::map<QString, std::unique_ptr<r20test::DemoPlantFixture>> m_plants;

    // Builds the plant on the first call for a backend and returns the same one afterwards. A
    // plant whose building failed is kept too, so it is not tried again for every row; callers
    // therefore check ok() each time before they open a session.
    r20test::DemoPlantFixture &plantFor(const QString &backend)
    {
        // A reference to the map's slot, which operator[] creates empty: assigning to `p` stores
        // the plant in the map.
        auto &p = m_plants[backend];
        if (!p)
            p = std::make_unique<r20test::DemoPlantFixture>(backend,
                                                            r20db::DemoOptions{1, 20, kToday});
        return *p;
    }

private slots:
    // Runs once after the last test, so the shared plants outlive every data row that reads them.
    void cleanupTestCase() { m_plants.clear(); }
    void hasRowsForEveryBranch_data();
    void hasRowsForEveryBranch();
    // The helper has to provide the column "backend", which the test reads with QFETCH.
    void periodEndsOnTheDayGiven_data() { r20test::addBackendRows(); }
    void periodEndsOnTheDayGiven();
    void companiesHaveLogos_data() { r20test::addBackendRows(); }
    void companiesHaveLogos();
    void samePlantOnBothBackends();
    void seedDecidesThePlant();
    void scaleGrowsThePlant();
    void daysSetTheHistory();
};

// Each row is a counting statement and the least number it must return. To cover a new branch, add
// one row() call; its SQL has to run unchanged on SQLite and PostgreSQL.
void TestDemoPlant::hasRowsForEveryBranch_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("atLeast");
    // Both backends are listed without asking whether they can be used here; the test body checks
    // that for each row.
    for (const char *b : {"sqlite", "postgresql"}) {
        const QString backend = QString::fromLatin1(b);
        // The backend in front keeps the row names distinct, as in "sqlite: a slaughter line".
        // Most branches need a single record, hence the default of 1.
        auto row = [&](const char *name, const QString &sql, int atLeast = 1) {
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)))
                << backend << sql << atLeast;
        };
        row("three active deboning lines",
            QStringLiteral("SELECT count(*) FROM VALTO_PCP.LINHA_PRODUCAO WHERE TIPO_PROCESSO = "
                           "'D' AND ATIVA = 1"),
            3);
        row("a slaughter line",
            QStringLiteral(
                "SELECT count(*) FROM VALTO_PCP.LINHA_PRODUCAO WHERE TIPO_PROCESSO = 'M'"));
        row("an inactive line with outputs", outputs("WHERE lp.ATIVA = 0"));
        row("lines of both companies",
            QStringLiteral("SELECT count(DISTINCT CODIGO_EMPRESA) FROM VALTO_PCP.LINHA_PRODUCAO "
                           "WHERE TIPO_PROCESSO = 'D'"),
            2);
        // The inner query keeps one line per order with more than one production date, and the
        // outer one counts those orders. An order with lots on the 14th and the 15th counts once,
        // one with all its lots on the 15th not at all. The alias x is there because PostgreSQL
        // has long required a name for a subquery in FROM.
        row("orders with outputs on several dates",
            QStringLiteral("SELECT count(*) FROM (SELECT l.ID_TABELA_PCP ") + QLatin1String(kOutputs) + QStringLiteral("GROUP BY l.ID_TABELA_PCP HAVING count(DISTINCT l.DATA_PRODUCAO) > 1) x"));
        row("outputs with destination and country",
            outputs("WHERE o.ID_DESTINO_ABATE IS NOT NULL AND o.PAIS_DESTINO IS NOT NULL"));
        // count(DISTINCT) ignores nulls, so lots without a destination do not help to reach the
        // four.
        row("outputs of several enablements",
            QStringLiteral("SELECT count(DISTINCT d.SIGLA) ") + QLatin1String(kOutputs), 4);
        // Counted as "MI" by the report.
        row("outputs of sales orders without destination",
            outputs("WHERE o.ID_ORDEM_VENDA IS NOT NULL AND o.ID_DESTINO_ABATE IS NULL"));
        // Asks the item's own column. The LEFT JOIN leaves o's columns null for these lots as
        // well, which is why the row before also demands a sales order.
        row("outputs without sales order", outputs("WHERE i.ID_ORDEM_VENDA IS NULL"));
        row("outputs of an inactive destination", outputs("WHERE d.ATIVO = 0"));
        row("returned output lots",
            outputs("WHERE l.ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL AND l.ESPECIE_MOVIMENTO = 'DEV'"));
        row("received output lots", outputs("WHERE l.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL"));
        // 500 kg in 4 pieces average 125 and count, 500 kg in 10 pieces average 50 and do not. A
        // quantity of 0 would make the statement fail on PostgreSQL, whereas SQLite yields null.
        row("average per piece of 100 kg or more", outputs("WHERE l.PESO / l.QUANTIDADE >= 100"));
        row("items traced by label text", outputs("WHERE i.RASTREABILIDADE LIKE '%;%'"));
        row("items with a free traceability text",
            outputs("WHERE i.RASTREABILIDADE LIKE 'LOTE MANUAL%'"));
        row("items without slaughter date", outputs("WHERE i.DATA_ABATE IS NULL"));
        row("products with long descriptions", outputs("WHERE length(p.DESCRICAO) > 80"));
        // Selects by the key 3 alone, so this row has to follow if the preservation types are
        // renumbered.
        row("preservation without description", outputs("WHERE p.ID_TIPO_CONSERVACAO = 3"));
        // DISTINCT because an order has a joined row for each weighed piece; the two required are
        // orders, not weighings.
        row("orders with weighings but no output lots",
            QStringLiteral("SELECT count(DISTINCT tp.ID_TABELA_PCP) ") + QLatin1String(kWeighed) + QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM VALTO_PCP.LOTE_ENTRADA x WHERE "
                                                                                                                  "x.ID_TABELA_PCP = tp.ID_TABELA_PCP)"),
            2);
        // Starts from the orders themselves: kWeighed has inner joins and would drop an order
        // without weighings before it could be counted.
        row("orders with neither weighings nor outputs",
            QStringLiteral(
                "SELECT count(*) FROM VALTO_PCP.TABELA_PCP tp JOIN VALTO_PCP.LINHA_PRODUCAO lp ON "
                "lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO AND lp.TIPO_PROCESSO = 'D' WHERE NOT "
                "EXISTS "
                "(SELECT 1 FROM VALTO_PCP.LOTE_ENTRADA x WHERE x.ID_TABELA_PCP = tp.ID_TABELA_PCP) "
                "AND NOT EXISTS "
                "(SELECT 1 FROM VALTO_PCP.ORDEM_PRODUCAO op JOIN VALTO_PEC.PESAGEM_DESOSSA pd ON "
                "pd.ID_ORDEM_PRODUCAO = op.ID_ORDEM_PRODUCAO WHERE op.ID_TABELA_PCP = "
                "tp.ID_TABELA_PCP)"));
        // An order whose ORIGEM is null does not count, since <> is not true for null.
        row("orders outside the order search (origin not P)",
            QStringLiteral("SELECT count(*) FROM VALTO_PCP.TABELA_PCP WHERE ORIGEM <> 'P'"));
        // The traced receptions reach the entries through the quartering record.
        row("weighed traced receptions from other plants",
            weighed("JOIN VALTO_PCP.QUARTEIO q ON q.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
                    "JOIN VALTO_VEN.ITEM_RECEPCAO_PRODUTO ip ON ip.ID_ITEM_RECEPCAO_PRODUTO = "
                    "le.ID_ITEM_RECEPCAO_PRODUTO "
                    "JOIN VALTO_PCP.RECEPCAO_ITEM_RASTREADO rr ON rr.ID_RECEPCAO_ITEM_RASTREADO = "
                    "ip.ID_RECEPCAO_ITEM_RASTREADO "
                    "WHERE rr.SIF <> '2154'"));
        // The join to the companies is itself the condition: only receptions whose SIF matches one
        // of them remain.
        row("weighed traced receptions whose SIF is a company of ours",
            weighed("JOIN VALTO_VEN.ITEM_RECEPCAO_PRODUTO ip ON ip.ID_ITEM_RECEPCAO_PRODUTO = "
                    "le.ID_ITEM_RECEPCAO_PRODUTO "
                    "JOIN VALTO_PCP.RECEPCAO_ITEM_RASTREADO rr ON rr.ID_RECEPCAO_ITEM_RASTREADO = "
                    "ip.ID_RECEPCAO_ITEM_RASTREADO "
                    "JOIN VALTO_FIS.EMPRESA e ON e.SIF = rr.SIF"));
        row("weighed receptions with maturation",
            weighed("JOIN VALTO_VEN.ITEM_RECEPCAO_PRODUTO ip ON ip.ID_ITEM_RECEPCAO_PRODUTO = "
                    "le.ID_ITEM_RECEPCAO_PRODUTO "
                    "JOIN VALTO_PCP.RECEPCAO_ITEM_RASTREADO rr ON rr.ID_RECEPCAO_ITEM_RASTREADO = "
                    "ip.ID_RECEPCAO_ITEM_RASTREADO "
                    "WHERE rr.MATURACAO_SANITARIA = 1"));
        // EXISTS counts a piece once however many quartering records its lot has; the row on
        // pieces without quartering is its exact complement.
        row("weighed quartered pieces", weighed("WHERE EXISTS (SELECT 1 FROM VALTO_PCP.QUARTEIO q "
                                                "WHERE q.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA)"));
        row("weighed quarters of side 2", weighed("JOIN VALTO_PCP.QUARTEIO q ON q.ID_LOTE_ENTRADA "
                                                  "= le.ID_LOTE_ENTRADA WHERE q.BANDA = 2"));
        row("weighed pieces without quartering",
            weighed("WHERE NOT EXISTS (SELECT 1 FROM VALTO_PCP.QUARTEIO q WHERE q.ID_LOTE_ENTRADA "
                    "= le.ID_LOTE_ENTRADA)"));
        // Both links must be missing: no slaughter record and no reception item, so nothing leads
        // from the piece to its origin.
        row("weighed pieces without carcass link",
            weighed("WHERE pd.ID_REGISTRO_ABATE IS NULL AND le.ID_ITEM_RECEPCAO_PRODUTO IS NULL"));
        // This row and the next two take the family from the order (tp), not from the weighed
        // product, one row for each reference value 1 to 3.
        row("order family traseiro (1)",
            weighed("JOIN VALTO_PCP.FAMILIA f ON f.ID_FAMILIA = tp.ID_FAMILIA WHERE "
                    "f.REFERENCIA_RASTREABILIDADE = 1"));
        row("order family ponta de agulha (2)",
            weighed("JOIN VALTO_PCP.FAMILIA f ON f.ID_FAMILIA = tp.ID_FAMILIA WHERE "
                    "f.REFERENCIA_RASTREABILIDADE = 2"));
        row("order family dianteiro (3)",
            weighed("JOIN VALTO_PCP.FAMILIA f ON f.ID_FAMILIA = tp.ID_FAMILIA WHERE "
                    "f.REFERENCIA_RASTREABILIDADE = 3"));
        // Orders without a family fall out of the inner joins used above, so the column is tested
        // directly.
        row("order without family", weighed("WHERE tp.ID_FAMILIA IS NULL"));
        // Here the family is reached from the product through its group, unlike in the order
        // family rows.
        row("outputs of families without reference",
            outputs("JOIN VALTO_PCP.GRUPO g ON g.ID_GRUPO = p.ID_GRUPO JOIN VALTO_PCP.FAMILIA f ON "
                    "f.ID_FAMILIA = g.ID_FAMILIA "
                    "WHERE f.REFERENCIA_RASTREABILIDADE IS NULL"));
        // Family and group hang on different keys, the material code and the product. With inner
        // joins on both, one and the same weighed product must have the two.
        row("raw material with family and group",
            weighed("JOIN VALTO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = pd.SEQUENCIAL_PRODUTO "
                    "JOIN VALTO_PCP.FAMILIA_MATERIA_PRIMA fmp ON fmp.CODIGO_MATERIAL = "
                    "p.CODIGO_MATERIAL "
                    "JOIN VALTO_PCP.GRUPO_MATERIA_PRIMA gm ON gm.SEQUENCIAL_PRODUTO = "
                    "pd.SEQUENCIAL_PRODUTO"));
        // The limit to BANDA 1 takes one side's entries; a carcass with an entry for each side
        // would otherwise appear twice.
        row("chilling-room maturation",
            weighed("JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM hi ON hi.ID_REGISTRO_ABATE = "
                    "r.ID_REGISTRO_ABATE AND hi.BANDA = 1 "
                    "JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA hc ON "
                    "hc.ID_HISTORICO_ABERTURA_CAMARA = hi.ID_HISTORICO_ABERTURA_CAMARA "
                    "WHERE hc.MATURACAO = 1"));
        // Makes sure that side 2 entries exist among the weighed carcasses. Without them, a join
        // that leaves out the BANDA condition could go unnoticed.
        row("chilling-room history of side 2 only counted once",
            weighed("JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM hi ON hi.ID_REGISTRO_ABATE = "
                    "r.ID_REGISTRO_ABATE WHERE hi.BANDA = 2"));
        // The test for a carcass is needed: where the LEFT JOIN found none, nothing equals the
        // null key, NOT EXISTS is true, and pieces without a carcass would count too.
        row("carcass without chilling-room history",
            weighed("WHERE r.ID_REGISTRO_ABATE IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                    "VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM hi "
                    "WHERE hi.ID_REGISTRO_ABATE = r.ID_REGISTRO_ABATE)"));
        row("final origin on both sides",
            weighed("WHERE r.PROCEDENCIA_FINAL IS NOT NULL AND r.PROCEDENCIA_FINAL_B IS NOT NULL"));
        row("final origin on side 1 only",
            weighed("WHERE r.PROCEDENCIA_FINAL IS NOT NULL AND r.PROCEDENCIA_FINAL_B IS NULL"));
        // Also asks for a carcass, because PROCEDENCIA_FINAL is null as well when the LEFT JOIN
        // found no slaughter record.
        row("no final origin",
            weighed("WHERE r.ID_REGISTRO_ABATE IS NOT NULL AND r.PROCEDENCIA_FINAL IS NULL"));
        row("final origin, side 2 quartered",
            weighed("JOIN VALTO_PCP.QUARTEIO q ON q.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA WHERE "
                    "q.BANDA = 2 AND r.PROCEDENCIA_FINAL IS NOT NULL"));
        row("lot with its own origin", weighed("WHERE le.PROCEDENCIA IS NOT NULL"));
        row("lot with its own SIF code",
            weighed("WHERE le.CODIGO_SIF IS NOT NULL AND le.ID_ITEM_RECEPCAO_PRODUTO IS NULL"));
        row("production order record with its own SIF", weighed("WHERE op.SIF IS NOT NULL"));
        row("line with its own SIF and place",
            QStringLiteral("SELECT count(*) FROM VALTO_PCP.LINHA_PRODUCAO WHERE SIF IS NOT NULL "
                           "AND LOCAL_PRODUCAO IS NOT NULL"));
        row("line with SIF and no place",
            QStringLiteral("SELECT count(*) FROM VALTO_PCP.LINHA_PRODUCAO WHERE SIF IS NOT NULL "
                           "AND LOCAL_PRODUCAO IS NULL"));
        row("issue date printed for a company",
            QStringLiteral(
                "SELECT count(*) FROM VALTO_PEC.PARAMETROS WHERE DATA_EMISSAO_RELATORIO = 1"));
        row("issue date hidden for a company",
            QStringLiteral(
                "SELECT count(*) FROM VALTO_PEC.PARAMETROS WHERE DATA_EMISSAO_RELATORIO = 0"));
        row("side classes apart", QStringLiteral("SELECT count(*) FROM VALTO_PEC.PARAMETROS WHERE "
                                                 "UTILIZA_DESCLASSIFICACAO_BANDA = 1"));
        // A result of 2 means that both values of ATIVO occur; nulls are not counted.
        row("active and inactive destinations",
            QStringLiteral("SELECT count(DISTINCT ATIVO) FROM VALTO_PEC.DESTINO_ABATE WHERE "
                           "TIPO_DESTINO = 'D'"),
            2);
        row("destination of another kind",
            QStringLiteral(
                "SELECT count(*) FROM VALTO_PEC.DESTINO_ABATE WHERE TIPO_DESTINO <> 'D'"));
        // In '%%1%' the first and last percent signs are SQL wildcards and %1 is the placeholder,
        // giving '%Ã%'. The letters are passed in through fromUtf8() because the helpers above
        // read their SQL as Latin-1.
        row("names with accents",
            QStringLiteral("SELECT count(*) FROM VALTO_VEN.PRODUTO WHERE DESCRICAO LIKE '%%1%' OR "
                           "DESCRICAO LIKE '%%2%'")
                .arg(QString::fromUtf8("Ã"), QString::fromUtf8("É")),
            5);
        row("a user restricted to one company",
            QStringLiteral("SELECT count(*) FROM VALTO_FIS.EMPRESA_USUARIO"));
    }
}

void TestDemoPlant::hasRowsForEveryBranch()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(int, atLeast);
    // Stands before plantFor(), which would otherwise start building a plant on the backend in
    // question.
    R20_REQUIRE_BACKEND(backend);
    auto &plant = plantFor(backend);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    // One connection per backend, such as "branches_sqlite", opened by the first row and found
    // again by name for the later ones.
    const QString name = QStringLiteral("branches_") + backend;
    // Read as the report does: through the session's schemas and role.
    QSqlDatabase db =
        QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : plant.openSession(name);
    const qint64 n = count(db, sql);
    QVERIFY2(n >= atLeast, qPrintable(QStringLiteral("%1 rows").arg(n)));
}

// A default plant covers 30 days, counting both the first and the last. In the final check the `?`
// is replaced as text, not bound: SQLite compares dates as text and needs the stored form with its
// time, PostgreSQL needs a timestamp. Both literals mean midnight, so a production time later on
// the last day would count as being after it.
void TestDemoPlant::periodEndsOnTheDayGiven()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    auto &plant = plantFor(backend);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    QSqlDatabase db = plant.openSession(QStringLiteral("period"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral(
                "SELECT min(tp.DATA_PROGRAMACAO), max(tp.DATA_PROGRAMACAO) FROM "
                "VALTO_PCP.TABELA_PCP tp "
                "JOIN VALTO_PCP.LINHA_PRODUCAO lp ON lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO "
                "WHERE lp.TIPO_PROCESSO = 'D'"))
            && q.next());
    // A driver may return the date as QDateTime or as text; both are reduced to the day.
    auto day = [&](int c) {
        const QVariant v = q.value(c);
        return v.metaType().id() == QMetaType::QDateTime
                   ? v.toDateTime().date()
                   : r20db::parseSqliteDate(v.toString()).date();
    };
    // 29 days back, not 30, because today is itself one of the 30 days: 2026-11-16 to 2026-12-15.
    QCOMPARE(day(0), kToday.addDays(-29));
    QCOMPARE(day(1), kToday);
    // No output is produced after the day of generation.
    QCOMPARE(
        count(db,
              QStringLiteral("SELECT count(*) FROM VALTO_PCP.LOTE_ENTRADA WHERE DATA_PRODUCAO > ?")
                  .replace(QLatin1Char('?'),
                           plant.isSqlite() ? QStringLiteral("'2026-12-15 00:00:00'")
                                            : QStringLiteral("CAST('2026-12-15' AS TIMESTAMP)"))),
        qint64(0));
}

void TestDemoPlant::companiesHaveLogos()
{
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    auto &plant = plantFor(backend);
    QVERIFY2(plant.ok(), qPrintable(plant.error()));
    // Opened with company 2 rather than the default, so the lookup depends on the session's
    // setting reaching the SQL function.
    QSqlDatabase db = plant.openSession(QStringLiteral("logo"), 2);
    // The logo statement of the report, with the session's current company.
    QSqlQuery q(db);
    // The package routine has a different callable name on each backend; routineName() supplies it
    // and the empty argument list is added here.
    QVERIFY(
        q.exec(QStringLiteral("SELECT LOGOTIPO FROM VALTO_FIS.EMPRESA WHERE CODIGO_EMPRESA = %1")
                   .arg(r20db::routineName(plant.plantBackend(), "VALTO.PKG_VALTO.GET_EMPRESA")
                        + QStringLiteral("()"))));
    QVERIFY(q.next());
    const QByteArray png = q.value(0).toByteArray();
    // These eight bytes open every PNG file. On failure the bytes actually found are shown in hex.
    QVERIFY2(png.startsWith("\x89PNG\r\n\x1a\n"), png.left(8).toHex().constData());
    // The signature alone would pass the check above, so some content is required as well.
    QVERIFY(png.size() > 200);
}

void TestDemoPlant::samePlantOnBothBackends()
{
    // Only PostgreSQL is asked for; the SQLite plant is taken as available, as in the tests that
    // build their own.
    R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
    auto &lite = plantFor(QStringLiteral("sqlite"));
    auto &pg = plantFor(QStringLiteral("postgresql"));
    QVERIFY2(lite.ok() && pg.ok(), qPrintable(lite.error() + pg.error()));
    QSqlDatabase a = lite.openSession(QStringLiteral("same_sqlite"));
    QSqlDatabase b = pg.openSession(QStringLiteral("same_pg"));
    // Row counts are compared first, since a failing digest tells only that something differs.
    QCOMPARE(r20db::countPlantRows(a), r20db::countPlantRows(b));
    // Every table, value by value (weights to the gram, dates to the second).
    QStringList tables = r20db::plantTables();
    QCOMPARE(digest(a, tables), digest(b, tables));
}

// The first two plants are built separately from the same seed, so anything random that does not
// come from the seed shows up as a difference in the digests. The third changes the seed alone,
// and its data must differ.
void TestDemoPlant::seedDecidesThePlant()
{
    const QStringList tables = {QStringLiteral("VALTO_PCP.LOTE_ENTRADA"),
                                QStringLiteral("VALTO_PEC.PESAGEM_DESOSSA")};
    r20test::DemoPlantFixture first(QStringLiteral("sqlite"), r20db::DemoOptions{1, 7, kToday});
    r20test::DemoPlantFixture again(QStringLiteral("sqlite"), r20db::DemoOptions{1, 7, kToday});
    r20test::DemoPlantFixture other(QStringLiteral("sqlite"), r20db::DemoOptions{1, 8, kToday});
    QVERIFY(first.ok() && again.ok() && other.ok());
    QSqlDatabase sa = first.openSession(QStringLiteral("seed_a")),
                 sb = again.openSession(QStringLiteral("seed_b")),
                 sc = other.openSession(QStringLiteral("seed_c"));
    QCOMPARE(digest(sa, tables), digest(sb, tables));
    QVERIFY(digest(sa, tables) != digest(sc, tables));
}

// Scale 3 must give exactly three times the deboning orders, so 100 would become 300. For the
// weighings more than double is enough, which leaves room for the number of pieces per order to
// vary.
void TestDemoPlant::scaleGrowsThePlant()
{
    r20test::DemoPlantFixture small(QStringLiteral("sqlite"), r20db::DemoOptions{1, 20, kToday});
    r20test::DemoPlantFixture larger(QStringLiteral("sqlite"), r20db::DemoOptions{3, 20, kToday});
    QVERIFY(small.ok() && larger.ok());
    QSqlDatabase a = small.openSession(QStringLiteral("scale_1")),
                 b = larger.openSession(QStringLiteral("scale_3"));
    const QString orders = QStringLiteral(
        "SELECT count(*) FROM VALTO_PCP.TABELA_PCP tp JOIN VALTO_PCP.LINHA_PRODUCAO lp "
        "ON lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO WHERE lp.TIPO_PROCESSO = 'D'");
    QCOMPARE(count(b, orders), 3 * count(a, orders));
    QVERIFY(count(b, QStringLiteral("SELECT count(*) FROM VALTO_PEC.PESAGEM_DESOSSA")) > 2 * count(a, QStringLiteral("SELECT count(*) FROM VALTO_PEC.PESAGEM_DESOSSA")));
}

// A longer history adds older days of the same kind: the deboning starts
// `days` - 1 days before today, and the last month has as many orders on
// the active lines as a 30-day plant's (the retired line's few orders move
// to the start of the history).
void TestDemoPlant::daysSetTheHistory()
{
    r20db::DemoOptions longer{1, 20, kToday};
    longer.days = 90;
    r20test::DemoPlantFixture month(QStringLiteral("sqlite"), r20db::DemoOptions{1, 20, kToday});
    r20test::DemoPlantFixture quarter(QStringLiteral("sqlite"), longer);
    QVERIFY2(month.ok() && quarter.ok(), qPrintable(month.error() + quarter.error()));
    QSqlDatabase a = month.openSession(QStringLiteral("days_30")),
                 b = quarter.openSession(QStringLiteral("days_90"));
    // Ends inside the WHERE clause, so that further conditions can be added with AND.
    const QString deboning = QStringLiteral(
        "FROM VALTO_PCP.TABELA_PCP tp JOIN VALTO_PCP.LINHA_PRODUCAO lp "
        "ON lp.ID_LINHA_PRODUCAO = tp.ID_LINHA_PRODUCAO WHERE lp.TIPO_PROCESSO = 'D'");
    QSqlQuery q(b);
    QVERIFY(q.exec(QStringLiteral("SELECT min(tp.DATA_PROGRAMACAO) ") + deboning) && q.next());
    // 90 days including today reach back 89, to 2026-09-17. The plant is SQLite, so the date is
    // parsed as text without looking at its type.
    QCOMPARE(r20db::parseSqliteDate(q.value(0).toString()).date(), kToday.addDays(-89));
    // The lower bound is the first day of the 30-day plant, so there the count takes in all orders
    // of the active lines. Comparing the dates as text works because the year comes first, then
    // month and day.
    const QString lastMonth = QStringLiteral("SELECT count(*) ") + deboning
                              + QStringLiteral(" AND lp.ATIVA = 1 AND tp.DATA_PROGRAMACAO >= '")
                              + r20db::sqliteDateText(kToday.addDays(-29))
                              + QLatin1Char('\'');
    QCOMPARE(count(b, lastMonth), count(a, lastMonth));
    // Three times the days should give about three times the orders; asking for more than double
    // allows for the retired line, whose few orders need not grow with the history.
    QVERIFY(count(b, QStringLiteral("SELECT count(*) ") + deboning)
            > 2 * count(a, QStringLiteral("SELECT count(*) ") + deboning));
}

// Supplies main() with a QCoreApplication, so the test needs no display. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoPlant)
#include "tst_demoplant.moc"
