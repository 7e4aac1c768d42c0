// The report's statements, written once in portable SQL, run on the demo
// plant of each backend: every table and column they read exists, with
// types that join, compare and add up, and the demo data reaches each branch.
#include "backends.h"
#include "demoplantfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <map>

namespace {

const QDate kToday(2026, 12, 15);

// Routine and built-in names differ by backend; the rest of the text does not.
QString forBackend(QString sql, bool sqlite) {
    sql.replace(QStringLiteral("{FORMATA}"),
                sqlite ? QStringLiteral("pkg_parametros_formata_cod_rastreabilidade")
                       : QStringLiteral("valto_pcp.pkg_parametros_formata_cod_rastreabilidade"));
    sql.replace(QStringLiteral("{REFORMATA}"),
                sqlite ? QStringLiteral("pkg_parametros_reformata_cod_rastreabilidade")
                       : QStringLiteral("valto_pcp.pkg_parametros_reformata_cod_rastreabilidade"));
    sql.replace(QStringLiteral("{USER}"),
                sqlite ? QStringLiteral("session_user()") : QStringLiteral("session_user"));
    return sql;
}

const char kRelatorio[] = R"SQL(
SELECT v.sif, v.codigo_rastreabilidade, v.referencia_rastreabilidade, v.volume, v.peso, v.media_volume,
       replace(to_char(round(v.media_pecas, 2), 'fm90.90'), '.', ',') media_pecas,
       v.data_producao, v.codigo_produto, v.descricao_produto, v.conservacao, v.habilitacao,
       v.tipo_processo, v.processo, v.Nome_Usuario, v.quantidade, v.op, v.destino
  FROM (
 SELECT 'Serviço de Inspeção Federal - SIF ' ||
        CASE WHEN LP.SIF IS NOT NULL AND LP.LOCAL_PRODUCAO IS NOT NULL THEN LP.SIF || ' - ' || LP.LOCAL_PRODUCAO
             ELSE EMP.SIF || ' - ' || COALESCE(LP.LOCAL_PRODUCAO, EMP.CIDADE || '-' || EMP.UF) END sif,
        CASE WHEN I.RASTREABILIDADE IS NULL OR I.RASTREABILIDADE = ''
             THEN {FORMATA}(I.CODIGO_EMPRESA, COALESCE(LP.SIF, EMP.SIF), COALESCE(I.DATA_ABATE, L.DATA_PRODUCAO))
             ELSE {REFORMATA}(I.CODIGO_EMPRESA, I.RASTREABILIDADE) END codigo_rastreabilidade,
        round(SUM(L.QUANTIDADE), 2) quantidade, SUM(1) volume, SUM(L.PESO) peso,
        SUM(L.PESO) / COUNT(1) media_volume, SUM(L.PESO) / SUM(L.QUANTIDADE) media_pecas,
        F.REFERENCIA_RASTREABILIDADE referencia_rastreabilidade, L.DATA_PRODUCAO data_producao,
        P.CODIGO_PRODUTO codigo_produto, P.DESCRICAO descricao_produto,
        COALESCE(T.DESCRICAO, '-') conservacao, COALESCE(D.DESCRICAO, 'MI') habilitacao,
        COALESCE(D.PRIORIDADE, 0) prioridade, LP.TIPO_PROCESSO tipo_processo,
        CASE LP.TIPO_PROCESSO WHEN 'M' THEN 'Rastreabilidade - Síntese de Produção (Abate)'
                              WHEN 'D' THEN 'Rastreabilidade - Síntese de Produção (Desossa)' END processo,
        {USER} Nome_Usuario, TP.ID_TABELA_PCP op, COALESCE(PA.DESCRICAO, 'MERCADO INTERNO') destino
   FROM VALTO_PCP.ITEM_TABELA_PCP I
   JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = I.ID_TABELA_PCP
   JOIN (SELECT NUMERO ID_TABELA_PCP FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1) FILTROOP ON FILTROOP.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PCP.LOTE_ENTRADA L ON L.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP AND L.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   JOIN VALTO_VEN.TIPO_CONSERVACAO T ON T.ID_TIPO_CONSERVACAO = P.ID_TIPO_CONSERVACAO
   JOIN VALTO_PCP.GRUPO G ON G.ID_GRUPO = P.ID_GRUPO
   JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = G.ID_FAMILIA
   LEFT JOIN VALTO_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
   LEFT JOIN VALTO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE
   LEFT JOIN VALTO_FIS.PAIS PA ON PA.ID_PAIS = O.PAIS_DESTINO
  WHERE LP.TIPO_PROCESSO = 'D'
    AND P.CODIGO_PRODUTO = CASE WHEN :CODIGO_PRODUTO = 0 THEN P.CODIGO_PRODUTO ELSE :CODIGO_PRODUTO END
    AND LP.ID_LINHA_PRODUCAO = CASE WHEN :ID_LINHA_PRODUCAO = 0 THEN LP.ID_LINHA_PRODUCAO ELSE :ID_LINHA_PRODUCAO END
    AND ((:FILTRAR_DATA_PRODUCAO = 1 AND L.DATA_PRODUCAO BETWEEN :DATA_INICIAL AND :DATA_FINAL) OR :FILTRAR_DATA_PRODUCAO = 0)
    AND ((:FILTRAR_DATA_ABATE = 1 AND L.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL) OR :FILTRAR_DATA_ABATE = 0)
    AND ((:FILTRAR_TIPO_PECA = 1 AND F.REFERENCIA_RASTREABILIDADE IN (SELECT NUMERO FROM VALTO.CLAUSULA_IN WHERE CHAVE = 2))
         OR :FILTRAR_TIPO_PECA = 0)
    AND ((:FILTRAR_DESTINO = 1 AND COALESCE(D.SIGLA, 'MI') IN (SELECT CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = 3))
         OR :FILTRAR_DESTINO = 0)
    AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL
    AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
    AND NOT EXISTS (SELECT 1 FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 4 AND C.NUMERO = TP.ID_TABELA_PCP)
  GROUP BY EMP.SIF, EMP.CIDADE, EMP.UF, LP.SIF, LP.LOCAL_PRODUCAO, LP.TIPO_PROCESSO, L.DATA_PRODUCAO, P.CODIGO_PRODUTO,
           P.DESCRICAO, COALESCE(T.DESCRICAO, '-'), COALESCE(D.DESCRICAO, 'MI'), COALESCE(D.PRIORIDADE, 0), I.DATA_ABATE,
           I.RASTREABILIDADE, TP.ID_TABELA_PCP, F.REFERENCIA_RASTREABILIDADE, PA.DESCRICAO, I.CODIGO_EMPRESA
 UNION
 SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.SIF || ' - ' || EMP.CIDADE || '-' || EMP.UF,
        {FORMATA}(I.CODIGO_EMPRESA, EMP.SIF, I.DATA_ABATE),
        0, 0, 0, 0, 0, F.REFERENCIA_RASTREABILIDADE, I.DATA_PRODUCAO, P.CODIGO_PRODUTO, P.DESCRICAO, '-', 'MI', 0, NULL,
        CASE LP.TIPO_PROCESSO WHEN 'M' THEN 'Rastreabilidade - Síntese de Produção (Abate)'
                              WHEN 'D' THEN 'Rastreabilidade - Síntese de Produção (Desossa)' END,
        {USER}, TP.ID_TABELA_PCP, 'MERCADO INTERNO'
   FROM VALTO_PCP.TABELA_PCP TP
   JOIN VALTO_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   JOIN VALTO_PCP.GRUPO G ON G.ID_GRUPO = P.ID_GRUPO
   JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = G.ID_FAMILIA
  WHERE EXISTS (SELECT 1 FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 4 AND C.NUMERO = TP.ID_TABELA_PCP)
 ) v
 ORDER BY v.op, v.data_producao, v.prioridade, v.habilitacao, v.destino, v.codigo_produto
)SQL";

// The orders with weighings and no output lot (staged under key 4 by the report).
const char kEntradasSemSaidas[] = R"SQL(
--Entradas sem saída
SELECT DISTINCT TP.ID_TABELA_PCP OP
  FROM VALTO_PEC.PESAGEM_DESOSSA PD
  JOIN VALTO_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
  JOIN VALTO_PCP.PROCEDENCIA PR ON PR.ID_PROCEDENCIA = OP.ID_PROCEDENCIA
  JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = OP.ID_TABELA_PCP
  JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
  JOIN VALTO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
  JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
  JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
  LEFT JOIN VALTO_PCP.GRUPO GR ON GR.ID_GRUPO = P.ID_GRUPO
  LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
  LEFT JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA
 WHERE P.CODIGO_PRODUTO = CASE WHEN :CODIGO_PRODUTO = 0 THEN P.CODIGO_PRODUTO ELSE :CODIGO_PRODUTO END
   AND LP.ID_LINHA_PRODUCAO = CASE WHEN :ID_LINHA_PRODUCAO = 0 THEN LP.ID_LINHA_PRODUCAO ELSE :ID_LINHA_PRODUCAO END
   AND ((:FILTRAR_DATA_ABATE = 1 AND R.DATA_ABATE BETWEEN :DATA_ABATE_INICIAL AND :DATA_ABATE_FINAL) OR :FILTRAR_DATA_ABATE = 0)
   AND NOT EXISTS (SELECT 1 FROM VALTO_PCP.LOTE_ENTRADA LE WHERE LE.ID_TABELA_PCP = OP.ID_TABELA_PCP)
   AND OP.DATA BETWEEN :DATA_INICIAL AND :DATA_FINAL
)SQL";

// Grouped entries, branches A (no final origin) and B (final origin), for one order.
const char kEntradasPorHabilitacao[] = R"SQL(
SELECT X.DESCRICAO, X.RASTREABILIDADE, X.DATA_ABATE, X.DATA_PRODUCAO, X.CERTIFICADO_SANITARIO, X.SIGLA HABILITACAO,
       COUNT(1) TOTAL, SUM(X.PESO) PESO, X.SIF
  FROM (
 SELECT DISTINCT 1 ORDEM, COALESCE(TR.DESCRICAO, DA.DESCRICAO) TIPO, COALESCE(TR.SIGLA, DA.SIGLA) SIGLA,
        COALESCE(COALESCE(TR.SIF, LE.CODIGO_SIF), EMP.SIF) SIF, F.REFERENCIA_RASTREABILIDADE, :DATA_PRODUCAO DATA_PRODUCAO,
        CASE F.REFERENCIA_RASTREABILIDADE WHEN 1 THEN 'TRASEIRO' WHEN 2 THEN 'PONTA DE AGULHA' WHEN 3 THEN 'DIANTEIRO' END ||
        CASE WHEN COALESCE(TR.MATURACAO_SANITARIA, HC.MATURACAO) = 1 THEN ' MATURADO' ELSE '' END DESCRICAO,
        R.SEQUENCIA_ABATE, COALESCE(R.DATA_ABATE, LE.DATA_ABATE) DATA_ABATE, trunc(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
        PR.DESCRICAO PROCEDENCIA, COALESCE(PD.PESO, 0) PESO, PD.ID_PESAGEM_DESOSSA, TP.ID_TABELA_PCP OP,
        OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
        CASE WHEN R.PROCEDENCIA_FINAL IS NULL
             THEN {FORMATA}(LP.CODIGO_EMPRESA, COALESCE(OP.SIF, COALESCE(LP.SIF, EMP.SIF)), COALESCE(R.DATA_ABATE, COALESCE(TR.DATA_ABATE, LE.DATA_ABATE)))
             ELSE {FORMATA}(LP.CODIGO_EMPRESA, COALESCE(LP.SIF, EMP.SIF), R.DATA_ABATE) END RASTREABILIDADE
   FROM VALTO_PEC.PESAGEM_DESOSSA PD
   JOIN VALTO_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
   LEFT JOIN VALTO_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA
   JOIN VALTO_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
   JOIN VALTO_PCP.PROCEDENCIA PR ON PR.ID_PROCEDENCIA = OP.ID_PROCEDENCIA
   JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = OP.ID_TABELA_PCP
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
   JOIN VALTO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
   JOIN VALTO_PCP.FAMILIA_MATERIA_PRIMA FMP ON FMP.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = FMP.ID_FAMILIA
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PEC.PARAMETROS PP ON PP.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   LEFT JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI ON HI.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA HC ON HC.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
   LEFT JOIN VALTO_PCP.GRUPO_MATERIA_PRIMA GM ON GM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
   LEFT JOIN VALTO_PCP.GRUPO GR ON GR.ID_GRUPO = GM.ID_GRUPO AND GR.ID_FAMILIA = F.ID_FAMILIA
   LEFT JOIN (
     SELECT DISTINCT COALESCE(IP.SIF, RR.SIF) SIF, LE.ID_LOTE_ENTRADA, E.CIDADE, RR.MATURACAO_SANITARIA, E.UF,
            DA.ID_DESTINO_ABATE, DA.DESCRICAO, DA.CLASSIFICADO_ABATE, DA.CLASSIFICACAO_RASTREABILIDADE, DA.SIGLA, LE.DATA_ABATE
       FROM VALTO_PCP.RECEPCAO_ITEM_RASTREADO RR
       JOIN VALTO_VEN.RECEPCAO_PRODUTO RP ON RP.ID_RECEPCAO_PRODUTO = RR.ID_RECEPCAO_PRODUTO
       JOIN VALTO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = RP.ID_DESTINO_ABATE
       JOIN VALTO_VEN.ITEM_RECEPCAO_PRODUTO IP ON IP.ID_RECEPCAO_ITEM_RASTREADO = RR.ID_RECEPCAO_ITEM_RASTREADO
       JOIN VALTO_PCP.LOTE_ENTRADA LE ON LE.ID_ITEM_RECEPCAO_PRODUTO = IP.ID_ITEM_RECEPCAO_PRODUTO
       LEFT JOIN VALTO_FIS.EMPRESA E ON E.SIF = RR.SIF
   ) TR ON TR.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
   JOIN VALTO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE =
        CASE WHEN R.PROCEDENCIA_FINAL IS NULL THEN COALESCE(LA.ID_DESTINO_ABATE, TR.ID_DESTINO_ABATE)
             ELSE COALESCE(LE.PROCEDENCIA,
                           COALESCE(CASE WHEN COALESCE(PP.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1
                                         THEN CASE WHEN Q.BANDA = 1 THEN R.PROCEDENCIA_FINAL ELSE R.PROCEDENCIA_FINAL_B END
                                         ELSE R.PROCEDENCIA_FINAL END,
                                    LA.ID_DESTINO_ABATE)) END
  WHERE COALESCE(HI.BANDA, 1) = 1
    AND TP.ID_TABELA_PCP = :ID_TABELA_PCP
    AND NOT EXISTS (SELECT 1 FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 4 AND C.NUMERO = TP.ID_TABELA_PCP)
 ) X
 GROUP BY X.DESCRICAO, X.RASTREABILIDADE, X.CERTIFICADO_SANITARIO, X.SIGLA, X.DATA_ABATE, X.DATA_PRODUCAO, X.SIF
 ORDER BY X.DESCRICAO, X.RASTREABILIDADE, X.CERTIFICADO_SANITARIO, X.SIGLA, X.DATA_ABATE DESC, X.DATA_PRODUCAO, X.SIF
)SQL";

QVariant dateValue(const QDate &d, bool sqlite) {
    return r20db::bindableValue(QVariant(d), sqlite);
}

} // namespace

class TestPlantQueries : public QObject {
    Q_OBJECT

    std::map<QString, std::unique_ptr<r20test::DemoPlantFixture>> m_plants;

    QSqlDatabase session(const QString &backend) {
        auto &p = m_plants[backend];
        if (!p)
            p = std::make_unique<r20test::DemoPlantFixture>(backend,
                                                            r20db::DemoOptions{1, 20, kToday});
        if (!p->ok())
            throw r20db::PlantError(p->error());
        const QString name = QStringLiteral("queries_") + backend;
        return QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : p->openSession(name);
    }

private slots:
    void cleanupTestCase() { m_plants.clear(); }
    void mainReportCoversBothBranches_data() { r20test::addBackendRows(); }
    void mainReportCoversBothBranches();
    void groupedEntriesResolveTheirEnablement_data() { r20test::addBackendRows(); }
    void groupedEntriesResolveTheirEnablement();
};

void TestPlantQueries::mainReportCoversBothBranches() {
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    QSqlDatabase db = session(backend);
    const bool sqlite = backend == QLatin1String("sqlite");
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN")));

    // Orders without outputs in the period go to key 4.
    QVERIFY2(q.prepare(QString::fromUtf8(kEntradasSemSaidas)), qPrintable(q.lastError().text()));
    q.bindValue(QStringLiteral(":CODIGO_PRODUTO"), 0.0);
    q.bindValue(QStringLiteral(":ID_LINHA_PRODUCAO"), 0.0);
    q.bindValue(QStringLiteral(":FILTRAR_DATA_ABATE"), 0);
    q.bindValue(QStringLiteral(":DATA_ABATE_INICIAL"), dateValue(kToday.addDays(-40), sqlite));
    q.bindValue(QStringLiteral(":DATA_ABATE_FINAL"), dateValue(kToday, sqlite));
    q.bindValue(QStringLiteral(":DATA_INICIAL"), dateValue(kToday.addDays(-29), sqlite));
    q.bindValue(QStringLiteral(":DATA_FINAL"), dateValue(kToday, sqlite));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QList<double> withoutOutputs;
    while (q.next())
        withoutOutputs << q.value(0).toDouble();
    QVERIFY(withoutOutputs.size() >= 2);

    QSqlQuery ins(db);
    QVERIFY(
        ins.prepare(QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (?, ?)")));
    for (double op : withoutOutputs) {
        ins.bindValue(0, 4);
        ins.bindValue(1, op);
        QVERIFY2(ins.exec(), qPrintable(ins.lastError().text()));
    }
    // Every order with outputs under key 1.
    QVERIFY(q.exec(QStringLiteral(
        "INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO) SELECT DISTINCT 1, ID_TABELA_PCP "
        "FROM VALTO_PCP.LOTE_ENTRADA WHERE ID_TABELA_PCP IS NOT NULL")));

    QVERIFY2(q.prepare(forBackend(QString::fromUtf8(kRelatorio), sqlite)),
             qPrintable(q.lastError().text()));
    q.bindValue(QStringLiteral(":CODIGO_PRODUTO"), 0.0);
    q.bindValue(QStringLiteral(":ID_LINHA_PRODUCAO"), 0.0);
    q.bindValue(QStringLiteral(":FILTRAR_DATA_PRODUCAO"), 1);
    q.bindValue(QStringLiteral(":DATA_INICIAL"), dateValue(kToday.addDays(-29), sqlite));
    q.bindValue(QStringLiteral(":DATA_FINAL"), dateValue(kToday, sqlite));
    q.bindValue(QStringLiteral(":FILTRAR_DATA_ABATE"), 0);
    q.bindValue(QStringLiteral(":DATA_ABATE_INICIAL"), dateValue(kToday.addDays(-1), sqlite));
    q.bindValue(QStringLiteral(":DATA_ABATE_FINAL"), dateValue(kToday.addDays(-1), sqlite));
    q.bindValue(QStringLiteral(":FILTRAR_TIPO_PECA"), 0);
    q.bindValue(QStringLiteral(":FILTRAR_DESTINO"), 0);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    int rows = 0, zeroRows = 0, overflow = 0, traced = 0, mi = 0;
    while (q.next()) {
        ++rows;
        const QSqlRecord r = q.record();
        if (r.value(QStringLiteral("volume")).toInt() == 0)
            ++zeroRows;
        if (r.value(QStringLiteral("media_pecas")).toString().startsWith(QLatin1Char('#')))
            ++overflow;
        if (r.value(QStringLiteral("codigo_rastreabilidade")).toString().contains(QLatin1Char('.')))
            ++traced;
        if (r.value(QStringLiteral("habilitacao")).toString() == QLatin1String("MI"))
            ++mi;
        QCOMPARE(r.value(QStringLiteral("Nome_Usuario")).toString(), m_plants[backend]->user());
    }
    QVERIFY2(rows > 50, qPrintable(QString::number(rows)));
    QVERIFY(zeroRows > 0); // the orders without outputs, listed with zeros
    QVERIFY(overflow > 0); // the whole-piece product
    QVERIFY(traced > rows / 2);
    QVERIFY(mi > 0);
}

void TestPlantQueries::groupedEntriesResolveTheirEnablement() {
    QFETCH(QString, backend);
    R20_REQUIRE_BACKEND(backend);
    QSqlDatabase db = session(backend);
    const bool sqlite = backend == QLatin1String("sqlite");
    QSqlQuery orders(db);
    // The weighed orders with outputs.
    QVERIFY(
        orders.exec(QStringLiteral("SELECT DISTINCT op.ID_TABELA_PCP FROM "
                                   "VALTO_PEC.PESAGEM_DESOSSA pd JOIN VALTO_PCP.ORDEM_PRODUCAO op "
                                   "ON op.ID_ORDEM_PRODUCAO = pd.ID_ORDEM_PRODUCAO WHERE EXISTS "
                                   "(SELECT 1 FROM VALTO_PCP.LOTE_ENTRADA l "
                                   "WHERE l.ID_TABELA_PCP = op.ID_TABELA_PCP) ORDER BY 1")));
    QList<int> ids;
    while (orders.next())
        ids << orders.value(0).toInt();
    QVERIFY(ids.size() > 10);
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = 4")));
    QVERIFY2(q.prepare(forBackend(QString::fromUtf8(kEntradasPorHabilitacao), sqlite)),
             qPrintable(q.lastError().text()));
    QSet<QString> enablements, descriptions;
    for (int id : ids) {
        q.bindValue(QStringLiteral(":ID_TABELA_PCP"), double(id));
        q.bindValue(QStringLiteral(":DATA_PRODUCAO"), dateValue(kToday, sqlite));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        while (q.next()) {
            enablements << q.value(QStringLiteral("HABILITACAO")).toString();
            descriptions << q.value(QStringLiteral("DESCRICAO")).toString();
            QVERIFY(q.value(QStringLiteral("TOTAL")).toInt() >= 1);
        }
    }
    // Final classes of carcass sides and received quarters' own enablements appear.
    QVERIFY2(enablements.contains(QStringLiteral("DES")),
             qPrintable(QStringList(enablements.values()).join(',')));
    QVERIFY2(enablements.contains(QStringLiteral("LIS")),
             qPrintable(QStringList(enablements.values()).join(',')));
    QVERIFY2(descriptions.contains(QStringLiteral("TRASEIRO MATURADO")),
             qPrintable(QStringList(descriptions.values()).join(',')));
    QVERIFY(descriptions.contains(QStringLiteral("DIANTEIRO")));
}

QTEST_GUILESS_MAIN(TestPlantQueries)
#include "tst_plantqueries.moc"
