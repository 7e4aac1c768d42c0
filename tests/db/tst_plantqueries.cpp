// The statements the report runs (RelatorioSql), on the library's session
// over the demo plant of each backend: every table and column they read
// exists, with types that join, compare and add up, the demo data reaches
// each branch, and the entries carry their description and enablement rules.
#include "tests/common/backends.h"
#include "tests/common/librarysession.h"

#include "reports/RelatorioSql.h"
#include "session/Query.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QTest>

#include <limits>

namespace {

const QDate kToday(2026, 12, 15);

namespace sql = r20::reports::sql;

// Runs `text` on the session with `values` bound by name; every row, its
// columns by upper-case name.
QList<QVariantMap> rows(const QString &text, const QVariantMap &values = {})
{
    r20::Query q(*Global_Library->DBXConnection);
    q.setSql(text);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord record = q.record();
        QVariantMap row;
        for (int c = 0; c < record.count(); ++c)
            row.insert(record.fieldName(c).toUpper(), q.value(c));
        out << row;
    }
    return out;
}

void exec(const QString &text)
{
    r20::Query q(*Global_Library->DBXConnection);
    q.setSql(text);
    q.exec();
}

// As the report form stages a month without further filters: the orders
// with weighings and no outputs under key 4, the orders with outputs under
// key 1. Returns the orders of key 4.
QSet<int> stageEveryOrder()
{
    exec(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN"));
    const QVariantMap semSaidas{{"CODIGO_PRODUTO", 0},
                                {"ID_LINHA_PRODUCAO", 0},
                                {"FILTRAR_DATA_ABATE", 0},
                                {"DATA_ABATE_INICIAL", kToday.addDays(-40)},
                                {"DATA_ABATE_FINAL_SEGUINTE", kToday.addDays(1)},
                                {"DATA_INICIAL", kToday.addDays(-29)},
                                {"DATA_FINAL_SEGUINTE", kToday.addDays(1)}};
    QSet<int> key4;
    for (const QVariantMap &r : rows(sql::entradasSemSaidas(), semSaidas)) {
        key4.insert(r.value(QStringLiteral("OP")).toInt());
        exec(QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (4, %1)")
                 .arg(r.value(QStringLiteral("OP")).toInt()));
    }
    exec(QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO) SELECT DISTINCT 1, ID_TABELA_PCP "
                        "FROM VALTO_PCP.LOTE_ENTRADA WHERE ID_TABELA_PCP IS NOT NULL"));
    return key4;
}

QVariantMap mainParameters()
{
    return {{"CODIGO_PRODUTO", 0},
            {"ID_LINHA_PRODUCAO", 0},
            {"FILTRAR_DATA_PRODUCAO", 1},
            {"DATA_INICIAL", kToday.addDays(-29)},
            {"DATA_FINAL_SEGUINTE", kToday.addDays(1)},
            {"FILTRAR_DATA_ABATE", 0},
            {"DATA_ABATE_INICIAL", kToday.addDays(-1)},
            {"DATA_ABATE_FINAL_SEGUINTE", kToday},
            {"FILTRAR_TIPO_PECA", 0},
            {"FILTRAR_DESTINO", 0},
            // Every staged order in one range.
            {"OP_INICIAL", std::numeric_limits<qint32>::min()},
            {"OP_SEGUINTE", std::numeric_limits<qint32>::max()}};
}

} // namespace

class TestPlantQueries : public QObject
{
    Q_OBJECT

private slots:
    void mainReportCoversBothBranches_data() { r20test::addBackendRows(); }
    void mainReportCoversBothBranches();
    void entriesFollowTheirRules_data() { r20test::addBackendRows(); }
    void entriesFollowTheirRules();
};

#define R20_SESSION(var, backend)                                            \
    R20_REQUIRE_BACKEND(backend);                                            \
    r20test::LibrarySession var(backend, r20db::DemoOptions{1, 20, kToday}); \
    QVERIFY2(var.ok(), qPrintable(var.error()))

void TestPlantQueries::mainReportCoversBothBranches()
{
    QFETCH(QString, backend);
    R20_SESSION(s, backend);
    const QSet<int> key4 = stageEveryOrder();
    QVERIFY(key4.size() >= 2);

    int zeroRows = 0, overflow = 0, traced = 0, mi = 0;
    const QList<QVariantMap> main = rows(sql::relatorio(), mainParameters());
    for (const QVariantMap &r : main) {
        if (r.value(QStringLiteral("VOLUME")).toInt() == 0) {
            ++zeroRows;
            QVERIFY(key4.contains(r.value(QStringLiteral("OP")).toInt()));
        }
        if (r.value(QStringLiteral("MEDIA_PECAS")).toString().startsWith(QLatin1Char('#')))
            ++overflow;
        if (r.value(QStringLiteral("CODIGO_RASTREABILIDADE")).toString().contains(QLatin1Char('.')))
            ++traced;
        if (r.value(QStringLiteral("HABILITACAO")).toString() == QLatin1String("MI"))
            ++mi;
        QCOMPARE(r.value(QStringLiteral("NOME_USUARIO")).toString(), s.plant().user());
    }
    QVERIFY2(main.size() > 50, qPrintable(QString::number(main.size())));
    QVERIFY(zeroRows > 0); // the orders without outputs, listed with zeros
    QVERIFY(overflow > 0); // the whole-piece product
    QVERIFY(traced > main.size() / 2);
    QVERIFY(mi > 0);
}

// Every order of the month through both entries statements, as the band
// logic runs them: the detailed entries name the piece type or the product,
// the grouped ones add " MATURADO" and resolve the enablement of final
// origins and of received quarters.
void TestPlantQueries::entriesFollowTheirRules()
{
    QFETCH(QString, backend);
    R20_SESSION(s, backend);
    const QSet<int> key4 = stageEveryOrder();
    // Each order at its first main row's production date.
    QList<QPair<int, QVariant>> ordens;
    QSet<int> vistas;
    for (const QVariantMap &r : rows(sql::relatorio(), mainParameters())) {
        const int op = r.value(QStringLiteral("OP")).toInt();
        if (!vistas.contains(op) && !key4.contains(op))
            ordens << qMakePair(op, r.value(QStringLiteral("DATA_PRODUCAO")));
        vistas.insert(op);
    }
    QVERIFY(ordens.size() > 10);

    const QStringList tipos{"TRASEIRO", "PONTA DE AGULHA", "DIANTEIRO"};
    const QRegularExpression produto(QStringLiteral("^\\d+ - \\S"));
    QSet<QString> detalhadas, agrupadas, habilitacoes;
    int porProduto = 0;
    for (const auto &[op, data] : std::as_const(ordens)) {
        QVariantMap p{{"DATA_PRODUCAO", data}, {"CODIGO_PRODUTO", 0}, {"ID_TABELA_PCP", op}, {"ID_LINHA_PRODUCAO", 0}, {"FILTRAR_DATA_ABATE", 0}, {"DATA_ABATE_INICIAL", kToday}, {"DATA_ABATE_FINAL_SEGUINTE", kToday}, {"FILTRAR_DESTINO", 0}};
        p.insert(QStringLiteral("AGRUPAR_HABILITACAO"), 0);
        for (const QVariantMap &e : rows(sql::relEntradas(), p)) {
            const QString d = e.value(QStringLiteral("DESCRICAO")).toString();
            QVERIFY2(tipos.contains(d) || produto.match(d).hasMatch(), qPrintable(d));
            if (!tipos.contains(d))
                ++porProduto;
            detalhadas << d;
            QCOMPARE(e.value(QStringLiteral("OP")).toInt(), op);
        }
        QVERIFY(rows(sql::relEntrTotalPorHabilit(), p).isEmpty());
        p.insert(QStringLiteral("AGRUPAR_HABILITACAO"), 1);
        QVERIFY(rows(sql::relEntradas(), p).isEmpty());
        for (const QVariantMap &e : rows(sql::relEntrTotalPorHabilit(), p)) {
            agrupadas << e.value(QStringLiteral("DESCRICAO")).toString();
            habilitacoes << e.value(QStringLiteral("HABILITACAO")).toString();
            QVERIFY(e.value(QStringLiteral("TOTAL")).toInt() >= 1);
        }
    }
    auto lista = [](const QSet<QString> &set) { return QStringList(set.values()).join(QLatin1Char(',')); };
    QVERIFY2(detalhadas.contains(QStringLiteral("TRASEIRO")), qPrintable(lista(detalhadas)));
    QVERIFY2(porProduto > 0, qPrintable(lista(detalhadas)));
    // Final classes of carcass sides and received quarters' own enablements.
    QVERIFY2(habilitacoes.contains(QStringLiteral("DES")), qPrintable(lista(habilitacoes)));
    QVERIFY2(habilitacoes.contains(QStringLiteral("LIS")), qPrintable(lista(habilitacoes)));
    QVERIFY2(agrupadas.contains(QStringLiteral("TRASEIRO MATURADO")), qPrintable(lista(agrupadas)));
    QVERIFY(agrupadas.contains(QStringLiteral("DIANTEIRO")));
}

QTEST_MAIN(TestPlantQueries)
#include "tst_plantqueries.moc"
