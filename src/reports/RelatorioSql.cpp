#include "RelatorioSql.h"

#include "session/Dialect.h"

#include <QDate>

namespace r20::reports::sql {
namespace {

// "0 = any" key filters: a parameter of 0 keeps every row, any other value
// only the rows of that key.
const char kLinhaLp[] =
    "LP.ID_LINHA_PRODUCAO = CASE WHEN CAST(:ID_LINHA_PRODUCAO AS INTEGER) = 0 "
    "THEN LP.ID_LINHA_PRODUCAO ELSE CAST(:ID_LINHA_PRODUCAO AS INTEGER) END";
const char kProdutoP[] =
    "P.CODIGO_PRODUTO = CASE WHEN CAST(:CODIGO_PRODUTO AS INTEGER) = 0 "
    "THEN P.CODIGO_PRODUTO ELSE CAST(:CODIGO_PRODUTO AS INTEGER) END";

// 1 when the order TP is staged without outputs (key 4), else 0: a value,
// which PostgreSQL answers row by row through the staging index or from one
// hash of the staged orders per statement, never by a join with them.
// Written as a bare [NOT] EXISTS it became a join whose plan
// followed the estimates of the fresh staged rows (no statistics), and one
// plan compared every weighing listed with every staged order.
const char kSemSaida[] = "CASE WHEN EXISTS (SELECT 1 FROM VALTO.CLAUSULA_IN C "
                         "WHERE C.CHAVE = 4 AND C.NUMERO = TP.ID_TABELA_PCP) THEN 1 ELSE 0 END";

QString expand(QString text)
{
    text.replace(QStringLiteral("{LINHA}"), QLatin1String(kLinhaLp));
    text.replace(QStringLiteral("{PRODUTO}"), QLatin1String(kProdutoP));
    text.replace(QStringLiteral("{SEM_SAIDA}"), QLatin1String(kSemSaida));
    return text;
}

// How an entries statement meets the orders it lists: one order and its
// production date bound as parameters, or every (order, date) pair staged
// under kChaveEntradas in one execution. A branch names the order and date
// through op()/data(); the pair filters of S(g) through pairOp()/pairData(),
// which in the staged form read the staged row itself (EP), so that S is
// asked once per pair rather than once per weighing.
struct Ordens
{
    bool staged;

    QString op() const
    {
        return staged ? QStringLiteral("PAR.ID_TABELA_PCP") : QStringLiteral("CAST(:ID_TABELA_PCP AS INTEGER)");
    }
    QString data() const { return staged ? QStringLiteral("PAR.DATA_PRODUCAO") : QStringLiteral(":DATA_PRODUCAO"); }
    QString pairOp() const
    {
        return staged ? QStringLiteral("CAST(EP.NUMERO AS INTEGER)") : op();
    }
    QString pairData() const { return staged ? QStringLiteral("EP.DATA") : data(); }
    // The order compared with another staged number: as the staged value
    // itself, which the staging index serves (a cast of it would not).
    QString pairStagedOp() const { return staged ? QStringLiteral("EP.NUMERO") : op(); }
};

// S(g): the orders (under key 1) with outputs on the production date, within
// the line, slaughter-range and destination filters; empty unless
// AGRUPAR_HABILITACAO equals g. The statements that use it list one order
// (ID_TABELA_PCP), so S is restricted to that order too: same answer, but
// found through the order's lots instead of a scan of every lot per order.
// Whether that order is staged is asked once, of the order itself: a join
// with every staged order let PostgreSQL walk all of them for each order
// listed (its fresh staging rows have no statistics), a cost that grew with
// the square of the report. The question is a value (CASE WHEN EXISTS),
// which PostgreSQL answers for the order at hand (through the staging index,
// or one hash of the staged orders per statement); a bare EXISTS it would
// turn into that join again.
QString ordensWithSaida(int g, const Ordens &ordens)
{
    return expand(QStringLiteral(R"SQL(
    SELECT L.ID_TABELA_PCP
      FROM VALTO_PCP.LOTE_ENTRADA L
      JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO
      JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
      JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
      LEFT JOIN VALTO_VEN.TIPO_CONSERVACAO T ON T.ID_TIPO_CONSERVACAO = P.ID_TIPO_CONSERVACAO
      JOIN VALTO_PCP.ITEM_TABELA_PCP I ON I.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP
      LEFT JOIN VALTO_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
      LEFT JOIN VALTO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE
      LEFT JOIN VALTO_PCP.GRUPO GR ON GR.ID_GRUPO = P.ID_GRUPO
     WHERE L.ID_TABELA_PCP = {OP}
       AND CASE WHEN EXISTS (SELECT 1 FROM VALTO.CLAUSULA_IN FILTRAROP
                              WHERE FILTRAROP.CHAVE = 1 AND FILTRAROP.NUMERO = {OP_ESTAGIADA})
                THEN 1 ELSE 0 END = 1
       AND {LINHA}
       AND L.DATA_PRODUCAO = {DATA}
       AND CAST(:AGRUPAR_HABILITACAO AS INTEGER) = %1
       AND ((:FILTRAR_DATA_ABATE = 1 AND L.DATA_ABATE >= :DATA_ABATE_INICIAL
             AND L.DATA_ABATE < :DATA_ABATE_FINAL_SEGUINTE)
            OR :FILTRAR_DATA_ABATE = 0)
       AND ((:FILTRAR_DESTINO = 1
             AND COALESCE(NULLIF(D.SIGLA, ''), 'MI') IN (SELECT CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = 3))
            OR :FILTRAR_DESTINO = 0)
       AND L.ESPECIE_MOVIMENTO <> 'DEV'
     GROUP BY L.ID_TABELA_PCP)SQL")
                      .arg(g))
        .replace(QStringLiteral("{OP_ESTAGIADA}"), ordens.pairStagedOp())
        .replace(QStringLiteral("{OP}"), ordens.pairOp())
        .replace(QStringLiteral("{DATA}"), ordens.pairData());
}

// TR: traced receptions of pieces from other plants. The grouped entries
// also need the sanitary maturation and the enablement code. TR only ever
// meets the lots weighed for the orders being listed, so it is restricted
// to them: built in full, it would read every reception of the plant's
// history, once per order in the one-order form and once per chunk in the
// staged one. The staged form names the staged orders through a list that
// depends on no row of the statement, so that a plan that meets TR again
// for every weighing reads the same rows again rather than making them anew.
// The lots come first, as a list of their own (DISTINCT: neither backend
// merges it into the joins), and each lot meets its reception through the
// keys' indexes. Asked as LE.ID_LOTE_ENTRADA IN (...) after the joins,
// PostgreSQL counted the receptions' tables and the list's past its limit
// of tables planned together, joined every reception of the plant first
// and only then kept those of the lots.
QString tracedRecepcoes(bool withMaturacao, const Ordens &ordens)
{
    const QString lotes =
        ordens.staged
            ? QStringLiteral(R"SQL(SELECT DISTINCT PD2.ID_LOTE_ENTRADA
               FROM VALTO.CLAUSULA_IN EP2
               JOIN VALTO_PCP.ORDEM_PRODUCAO OP2 ON OP2.ID_TABELA_PCP = CAST(EP2.NUMERO AS INTEGER)
               JOIN VALTO_PEC.PESAGEM_DESOSSA PD2 ON PD2.ID_ORDEM_PRODUCAO = OP2.ID_ORDEM_PRODUCAO
              WHERE EP2.CHAVE = {CHAVE})SQL")
                  .replace(QStringLiteral("{CHAVE}"), QString::number(kChaveEntradas))
            : QStringLiteral(R"SQL(SELECT DISTINCT PD2.ID_LOTE_ENTRADA
               FROM VALTO_PCP.ORDEM_PRODUCAO OP2
               JOIN VALTO_PEC.PESAGEM_DESOSSA PD2 ON PD2.ID_ORDEM_PRODUCAO = OP2.ID_ORDEM_PRODUCAO
              WHERE OP2.ID_TABELA_PCP = CAST(:ID_TABELA_PCP AS INTEGER))SQL");
    return QStringLiteral(R"SQL(
     SELECT DISTINCT COALESCE(NULLIF(IP.SIF, ''), RR.SIF) SIF, LE.ID_LOTE_ENTRADA, E.CIDADE,%1 E.UF,
            DA.ID_DESTINO_ABATE, DA.DESCRICAO, DA.CLASSIFICADO_ABATE, DA.CLASSIFICACAO_RASTREABILIDADE,%2
            LE.DATA_ABATE
       FROM (%3) LOTES
       JOIN VALTO_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = LOTES.ID_LOTE_ENTRADA
       JOIN VALTO_VEN.ITEM_RECEPCAO_PRODUTO IP ON IP.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO
       JOIN VALTO_PCP.RECEPCAO_ITEM_RASTREADO RR ON RR.ID_RECEPCAO_ITEM_RASTREADO = IP.ID_RECEPCAO_ITEM_RASTREADO
       JOIN VALTO_VEN.RECEPCAO_PRODUTO RP ON RP.ID_RECEPCAO_PRODUTO = RR.ID_RECEPCAO_PRODUTO
       JOIN VALTO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = RP.ID_DESTINO_ABATE
       LEFT JOIN VALTO_FIS.EMPRESA E ON E.SIF = RR.SIF)SQL")
        .arg(withMaturacao ? QStringLiteral(" RR.MATURACAO_SANITARIA,") : QString(),
             withMaturacao ? QStringLiteral(" DA.SIGLA,") : QString(), lotes);
}

const char kTipoPeca[] = "CASE F.REFERENCIA_RASTREABILIDADE WHEN 1 THEN 'TRASEIRO' "
                         "WHEN 2 THEN 'PONTA DE AGULHA' WHEN 3 THEN 'DIANTEIRO' END";

} // namespace

QString linhaProducao()
{
    return QStringLiteral(R"SQL(select /*PRG #7867*/ x.*
  from (select l.id_linha_producao id_linha_producao,
               l.id_linha_producao || ' - ' || l.descricao descricao
          from VALTO_PCP.linha_producao l
         where l.ativa = 1
           and l.codigo_empresa in (select codigo_empresa from VALTO.empresas_permitidas)
        union all
        select 0, '<Todas>') x
 order by x.id_linha_producao)SQL");
}

ColumnTypes linhaProducaoColumns()
{
    return {{QStringLiteral("ID_LINHA_PRODUCAO"), FieldType::Int32},
            {QStringLiteral("DESCRICAO"), FieldType::String}};
}

QString relatorio()
{
    // Division by a zero piece count gives a null average instead of failing
    // the whole statement (NULLIF). Both branches start from the staged
    // orders, cast to the order key's type so that each meets its order
    // through the key's index: compared as staged (a number), PostgreSQL
    // read every order of the plant's history to find them, and SQLite
    // asked the staging for every order of the plant in the second branch. The sort ends on every column that tells
    // two rows apart: without that, rows of one order, date, destination and
    // product came out in whatever order the plan read them (on PostgreSQL,
    // differently under concurrent scans of the same table), and the same
    // report printed its lines in another order from run to run. The sort
    // starts with the order, and both branches are bounded to a range of
    // staged orders (from :OP_INICIAL up to, not including, :OP_SEGUINTE), so that the rows of
    // consecutive ranges, one after the other, are the rows of the whole
    // range: the report reads them a range at a time (stagedOrdens). The
    // first branch sums the boxes (L) per item and production date before
    // they meet the item's product, line, destination and country: those
    // depend on the item alone, so each sum lands in the group its boxes
    // would, and the joins run once per item and date instead of once per
    // box (about three boxes each; on PostgreSQL the statement took 0.6 of
    // the time). The sums come first and the tables they meet are cross
    // joins with their conditions below: SQLite keeps that written order,
    // where with plain joins it read the small tables first and the sums
    // again for every combination of them (PostgreSQL plans either form
    // alike). The groups' keys start with the order, the date and the
    // product: PostgreSQL sorts the rows by the keys in their written order
    // to form the groups, and the company's and line's texts, which came
    // first and are the same on nearly every row, were compared for every
    // pair (the groups, and so the rows, are the same in any key order).
    return expand(QStringLiteral(R"SQL(
SELECT v.sif, v.codigo_rastreabilidade, v.referencia_rastreabilidade, v.volume, v.peso, v.media_volume,
       replace(to_char(round(v.media_pecas, 2), 'fm90.90'), '.', ',') media_pecas,
       v.data_producao, v.codigo_produto, v.descricao_produto, v.conservacao, v.habilitacao,
       v.tipo_processo, v.processo, v.Nome_Usuario, v.quantidade, v.op, v.destino
  FROM (
 SELECT 'Serviço de Inspeção Federal - SIF ' ||
        CASE WHEN NULLIF(LP.SIF, '') IS NOT NULL AND NULLIF(LP.LOCAL_PRODUCAO, '') IS NOT NULL
             THEN LP.SIF || ' - ' || LP.LOCAL_PRODUCAO
             ELSE EMP.SIF || ' - ' || COALESCE(NULLIF(LP.LOCAL_PRODUCAO, ''), EMP.CIDADE || '-' || EMP.UF) END sif,
        CASE WHEN I.RASTREABILIDADE IS NULL OR I.RASTREABILIDADE = ''
             THEN VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(I.CODIGO_EMPRESA,
                                                                  COALESCE(NULLIF(LP.SIF, ''), EMP.SIF),
                                                                  COALESCE(I.DATA_ABATE, L.DATA_PRODUCAO))
             ELSE VALTO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE(I.CODIGO_EMPRESA, I.RASTREABILIDADE)
        END codigo_rastreabilidade,
        round(SUM(L.QUANTIDADE), 2) quantidade, SUM(L.VOLUME) volume, SUM(L.PESO) peso,
        SUM(L.PESO) / SUM(L.VOLUME) media_volume, SUM(L.PESO) / NULLIF(SUM(L.QUANTIDADE), 0) media_pecas,
        F.REFERENCIA_RASTREABILIDADE referencia_rastreabilidade, L.DATA_PRODUCAO data_producao,
        P.CODIGO_PRODUTO codigo_produto, P.DESCRICAO descricao_produto,
        COALESCE(NULLIF(T.DESCRICAO, ''), '-') conservacao, COALESCE(NULLIF(D.DESCRICAO, ''), 'MI') habilitacao,
        COALESCE(D.PRIORIDADE, 0) prioridade, LP.TIPO_PROCESSO tipo_processo,
        CASE LP.TIPO_PROCESSO WHEN 'M' THEN 'Rastreabilidade - Síntese de Produção (Abate)'
                              WHEN 'D' THEN 'Rastreabilidade - Síntese de Produção (Desossa)' END processo,
        USER Nome_Usuario, TP.ID_TABELA_PCP op,
        COALESCE(NULLIF(PA.DESCRICAO, ''), 'MERCADO INTERNO') destino
   FROM (SELECT L.ID_ITEM_TABELA_PCP, L.ID_TABELA_PCP, L.DATA_PRODUCAO,
                SUM(L.QUANTIDADE) QUANTIDADE, COUNT(1) VOLUME, SUM(L.PESO) PESO
           FROM (SELECT DISTINCT CAST(NUMERO AS INTEGER) ID_TABELA_PCP FROM VALTO.CLAUSULA_IN
                  WHERE CHAVE = 1 AND NUMERO >= :OP_INICIAL AND NUMERO < :OP_SEGUINTE) FILTROOP
          CROSS JOIN VALTO_PCP.LOTE_ENTRADA L
          WHERE L.ID_TABELA_PCP = FILTROOP.ID_TABELA_PCP
            AND ((:FILTRAR_DATA_PRODUCAO = 1
                  AND L.DATA_PRODUCAO >= :DATA_INICIAL AND L.DATA_PRODUCAO < :DATA_FINAL_SEGUINTE)
                 OR :FILTRAR_DATA_PRODUCAO = 0)
            AND ((:FILTRAR_DATA_ABATE = 1
                  AND L.DATA_ABATE >= :DATA_ABATE_INICIAL AND L.DATA_ABATE < :DATA_ABATE_FINAL_SEGUINTE)
                 OR :FILTRAR_DATA_ABATE = 0)
            AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL
            AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL
          GROUP BY L.ID_ITEM_TABELA_PCP, L.ID_TABELA_PCP, L.DATA_PRODUCAO) L
  CROSS JOIN VALTO_PCP.ITEM_TABELA_PCP I
  CROSS JOIN VALTO_PCP.TABELA_PCP TP
  CROSS JOIN VALTO_PCP.LINHA_PRODUCAO LP
  CROSS JOIN VALTO_FIS.EMPRESA EMP
  CROSS JOIN VALTO_VEN.PRODUTO P
  CROSS JOIN VALTO_VEN.TIPO_CONSERVACAO T
  CROSS JOIN VALTO_PCP.GRUPO G
  CROSS JOIN VALTO_PCP.FAMILIA F
   LEFT JOIN VALTO_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
   LEFT JOIN VALTO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE
   LEFT JOIN VALTO_FIS.PAIS PA ON PA.ID_PAIS = O.PAIS_DESTINO
  WHERE I.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP
    AND I.ID_TABELA_PCP = L.ID_TABELA_PCP
    AND TP.ID_TABELA_PCP = L.ID_TABELA_PCP
    AND LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
    AND EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
    AND P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
    AND T.ID_TIPO_CONSERVACAO = P.ID_TIPO_CONSERVACAO
    AND G.ID_GRUPO = P.ID_GRUPO
    AND F.ID_FAMILIA = G.ID_FAMILIA
    AND LP.TIPO_PROCESSO = 'D'
    AND {PRODUTO}
    AND {LINHA}
    AND ((:FILTRAR_TIPO_PECA = 1
          AND F.REFERENCIA_RASTREABILIDADE IN (SELECT NUMERO FROM VALTO.CLAUSULA_IN WHERE CHAVE = 2))
         OR :FILTRAR_TIPO_PECA = 0)
    AND ((:FILTRAR_DESTINO = 1
          AND COALESCE(NULLIF(D.SIGLA, ''), 'MI') IN (SELECT CARACTER FROM VALTO.CLAUSULA_IN WHERE CHAVE = 3))
         OR :FILTRAR_DESTINO = 0)
    AND {SEM_SAIDA} = 0
  GROUP BY TP.ID_TABELA_PCP, L.DATA_PRODUCAO, P.CODIGO_PRODUTO, I.DATA_ABATE, COALESCE(D.PRIORIDADE, 0),
           F.REFERENCIA_RASTREABILIDADE, I.CODIGO_EMPRESA, I.RASTREABILIDADE,
           COALESCE(NULLIF(D.DESCRICAO, ''), 'MI'), PA.DESCRICAO, P.DESCRICAO, COALESCE(NULLIF(T.DESCRICAO, ''), '-'),
           EMP.SIF, EMP.CIDADE, EMP.UF, LP.SIF, LP.LOCAL_PRODUCAO, LP.TIPO_PROCESSO
 UNION
 SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.SIF || ' - ' || EMP.CIDADE || '-' || EMP.UF,
        VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(I.CODIGO_EMPRESA, EMP.SIF, I.DATA_ABATE),
        0, 0, 0, 0, 0, F.REFERENCIA_RASTREABILIDADE, I.DATA_PRODUCAO, P.CODIGO_PRODUTO, P.DESCRICAO, '-', 'MI', 0,
        NULL,
        CASE LP.TIPO_PROCESSO WHEN 'M' THEN 'Rastreabilidade - Síntese de Produção (Abate)'
                              WHEN 'D' THEN 'Rastreabilidade - Síntese de Produção (Desossa)' END,
        USER, TP.ID_TABELA_PCP, 'MERCADO INTERNO'
   FROM VALTO_PCP.TABELA_PCP TP
   JOIN VALTO_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO
   JOIN VALTO_PCP.GRUPO G ON G.ID_GRUPO = P.ID_GRUPO
   JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = G.ID_FAMILIA
  WHERE TP.ID_TABELA_PCP IN (SELECT CAST(C.NUMERO AS INTEGER) FROM VALTO.CLAUSULA_IN C
                              WHERE C.CHAVE = 4 AND C.NUMERO >= :OP_INICIAL AND C.NUMERO < :OP_SEGUINTE)
 ) v
 ORDER BY v.op NULLS LAST, v.data_producao NULLS LAST, v.prioridade NULLS LAST, v.habilitacao NULLS LAST,
          v.destino NULLS LAST, v.codigo_produto NULLS LAST,
          v.codigo_rastreabilidade NULLS LAST, v.sif NULLS LAST, v.descricao_produto NULLS LAST,
          v.conservacao NULLS LAST, v.referencia_rastreabilidade NULLS LAST, v.tipo_processo NULLS LAST,
          v.quantidade NULLS LAST, v.volume NULLS LAST, v.peso NULLS LAST)SQL"));
}

QString stagedOrdens()
{
    // The staged orders that can give main rows: key 1's on a deboning line
    // (the first branch's condition), and every one of key 4's.
    return QStringLiteral("SELECT CAST(C.NUMERO AS INTEGER) OP FROM VALTO.CLAUSULA_IN C\n"
                          "  JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = CAST(C.NUMERO AS INTEGER)\n"
                          "  JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO\n"
                          " WHERE C.CHAVE = 1 AND LP.TIPO_PROCESSO = 'D'\n"
                          "UNION\n"
                          "SELECT CAST(C.NUMERO AS INTEGER) FROM VALTO.CLAUSULA_IN C WHERE C.CHAVE = 4\n"
                          " ORDER BY 1");
}

ColumnTypes relatorioColumns()
{
    return {{QStringLiteral("SIF"), FieldType::String},
            {QStringLiteral("CODIGO_RASTREABILIDADE"), FieldType::String},
            {QStringLiteral("REFERENCIA_RASTREABILIDADE"), FieldType::Int32},
            {QStringLiteral("VOLUME"), FieldType::Int32},
            {QStringLiteral("PESO"), FieldType::Double},
            {QStringLiteral("MEDIA_VOLUME"), FieldType::Double},
            {QStringLiteral("MEDIA_PECAS"), FieldType::String},
            {QStringLiteral("DATA_PRODUCAO"), FieldType::DateTime},
            {QStringLiteral("CODIGO_PRODUTO"), FieldType::Int32},
            {QStringLiteral("DESCRICAO_PRODUTO"), FieldType::String},
            {QStringLiteral("CONSERVACAO"), FieldType::String},
            {QStringLiteral("HABILITACAO"), FieldType::String},
            {QStringLiteral("TIPO_PROCESSO"), FieldType::String},
            {QStringLiteral("PROCESSO"), FieldType::String},
            {QStringLiteral("NOME_USUARIO"), FieldType::String},
            {QStringLiteral("QUANTIDADE"), FieldType::Double},
            {QStringLiteral("OP"), FieldType::Int32},
            {QStringLiteral("DESTINO"), FieldType::String}};
}

namespace {

// Where an entries statement starts: the order table, or the staged pairs
// (restricted by `pairFilter`, a condition on the staged row EP) and their orders.
// The pairs are made apart (DISTINCT: they are distinct already) and meet
// their order through the branch's own condition TP.ID_TABELA_PCP = {OP},
// written as a CROSS JOIN, which SQLite keeps in the written order: the
// pairs stay the outer loop and S is asked once per pair. Flattened into
// the join, SQLite could scan every weighing of the plant first and ask S
// for each weighing and pair, a hundred times slower; PostgreSQL reads the
// CROSS JOIN as the inner join it is.
QString listedOrdens(const Ordens &ordens, const QString &pairFilter)
{
    if (!ordens.staged)
        return QStringLiteral("\n   FROM VALTO_PCP.TABELA_PCP TP");
    return QStringLiteral(R"SQL(
   FROM (SELECT DISTINCT CAST(EP.NUMERO AS INTEGER) ID_TABELA_PCP, EP.DATA DATA_PRODUCAO
           FROM VALTO.CLAUSULA_IN EP
          WHERE EP.CHAVE = {CHAVE}{FILTRO}) PAR
   CROSS JOIN VALTO_PCP.TABELA_PCP TP)SQL")
        .replace(QStringLiteral("{CHAVE}"), QString::number(kChaveEntradas))
        .replace(QStringLiteral("{FILTRO}"), pairFilter);
}

// The weighings of the orders with outputs, the start both entries
// statements share: the order first, then its weighings, inner joins before
// outer ones, so that neither planner starts from a scan of every weighing
// (PostgreSQL keeps the written order past eight tables, SQLite cannot move
// a table across an outer join). Staged pairs are kept only when in S(g),
// asked once per pair; for one order the branch asks it itself (withSaida).
QString pesagensWithSaida(const Ordens &ordens, int g)
{
    const QString pairFilter = ordens.staged ? QStringLiteral("\n            AND EXISTS (%1\n          )")
                                                   .arg(ordensWithSaida(g, ordens))
                                             : QString();
    return listedOrdens(ordens, pairFilter) + QStringLiteral(R"SQL(
   JOIN VALTO_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
   JOIN VALTO_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
   JOIN VALTO_PCP.PROCEDENCIA PR ON PR.ID_PROCEDENCIA = OP.ID_PROCEDENCIA
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
   JOIN VALTO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL)SQL");
}

QString withSaida(const Ordens &ordens, int g)
{
    if (ordens.staged)
        return QString();
    return QStringLiteral("\n    AND OP.ID_TABELA_PCP IN (%1\n    )").arg(ordensWithSaida(g, ordens));
}

// The weighings of an order without outputs (staged under key 4), listed
// alike by both entries statements.
QString pesagensWithoutSaida(const Ordens &ordens)
{
    return listedOrdens(ordens, QString()) + QStringLiteral(R"SQL(
   JOIN VALTO_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP
   JOIN VALTO_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
   JOIN VALTO_PCP.PROCEDENCIA PR ON PR.ID_PROCEDENCIA = OP.ID_PROCEDENCIA
   JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
   JOIN VALTO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PCP.GRUPO GR ON GR.ID_GRUPO = P.ID_GRUPO
   LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA
  WHERE TP.ID_TABELA_PCP = {OP}
    AND {SEM_SAIDA} = 1)SQL");
}

// The staged form lists the rows of every pair together: one more column,
// the order, last (the date is already a column), and the order among the
// groups; within a pair the rows keep the one order's sort.
QString perPair(QString text, const Ordens &ordens)
{
    text.replace(QStringLiteral("{COLUNA_PAR}"),
                 ordens.staged ? QStringLiteral(", X.OP %1").arg(QLatin1String(kPairOrdemColumn)) : QString());
    text.replace(QStringLiteral("{GRUPO_PAR}"), ordens.staged ? QStringLiteral(", X.OP") : QString());
    text.replace(QStringLiteral("{OP}"), ordens.op());
    text.replace(QStringLiteral("{DATA}"), ordens.data());
    return expand(text);
}

QString entradas(const Ordens &ordens)
{
    return perPair(QStringLiteral(R"SQL(
SELECT X.DESCRICAO, X.OP, X.RASTREABILIDADE, X.DATA_ABATE, X.DATA_PRODUCAO, X.CERTIFICADO_SANITARIO,
       COUNT(1) TOTAL, SUM(X.PESO) PESO, X.SIF{COLUNA_PAR}
  FROM (
 SELECT DISTINCT 1 ORDEM, COALESCE(NULLIF(TR.SIF, ''), NULLIF(LE.CODIGO_SIF, ''), EMP.SIF) SIF,
        F.REFERENCIA_RASTREABILIDADE,
        {DATA} DATA_PRODUCAO,
        CASE WHEN Q.ID_QUARTEIO IS NULL OR F.REFERENCIA_RASTREABILIDADE IS NULL
             THEN P.CODIGO_PRODUTO || ' - ' || P.DESCRICAO
             ELSE {TIPO_PECA} END DESCRICAO,
        R.SEQUENCIA_ABATE, COALESCE(R.DATA_ABATE, COALESCE(TR.DATA_ABATE, LE.DATA_ABATE)) DATA_ABATE,
        TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO, PR.DESCRICAO PROCEDENCIA, COALESCE(PD.PESO, 0) PESO,
        PD.ID_PESAGEM_DESOSSA, TP.ID_TABELA_PCP OP, OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
        VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA,
            COALESCE(NULLIF(OP.SIF, ''), NULLIF(LP.SIF, ''), EMP.SIF),
            COALESCE(R.DATA_ABATE, COALESCE(TR.DATA_ABATE, LE.DATA_ABATE))) RASTREABILIDADE{COM_SAIDA_DE}
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA
   LEFT JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA
   LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   LEFT JOIN ({TR}
   ) TR ON TR.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
  WHERE {PRODUTO}
    AND TP.ID_TABELA_PCP = {OP}
    AND {LINHA}
    AND {SEM_SAIDA} = 0{COM_SAIDA}
 UNION ALL
 --Entradas sem saída
 SELECT DISTINCT 1, EMP.SIF, F.REFERENCIA_RASTREABILIDADE, {DATA}, P.CODIGO_PRODUTO || ' - ' || P.DESCRICAO,
        R.SEQUENCIA_ABATE, R.DATA_ABATE, TRUNC(PD.DATA_MOVIMENTO), PR.DESCRICAO, COALESCE(PD.PESO, 0),
        PD.ID_PESAGEM_DESOSSA, TP.ID_TABELA_PCP, OP.NUMERO_CERTIFICADO,
        VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA,
            COALESCE(NULLIF(OP.SIF, ''), NULLIF(LP.SIF, ''), EMP.SIF), R.DATA_ABATE){SEM_SAIDA_DE}
 ) X
 GROUP BY X.DESCRICAO, X.OP, X.RASTREABILIDADE, X.CERTIFICADO_SANITARIO, X.DATA_ABATE, X.DATA_PRODUCAO, X.SIF
 ORDER BY X.DESCRICAO NULLS LAST, X.OP NULLS LAST, X.RASTREABILIDADE NULLS LAST,
          X.CERTIFICADO_SANITARIO NULLS LAST, X.DATA_ABATE DESC NULLS FIRST, X.DATA_PRODUCAO NULLS LAST,
          X.SIF NULLS LAST)SQL")
                       .replace(QStringLiteral("{COM_SAIDA_DE}"), pesagensWithSaida(ordens, 0))
                       .replace(QStringLiteral("{COM_SAIDA}"), withSaida(ordens, 0))
                       .replace(QStringLiteral("{SEM_SAIDA_DE}"), pesagensWithoutSaida(ordens))
                       .replace(QStringLiteral("{TIPO_PECA}"), QLatin1String(kTipoPeca))
                       .replace(QStringLiteral("{TR}"), tracedRecepcoes(false, ordens)),
                   ordens);
}

QString entrTotalPorHabilit(const Ordens &ordens)
{
    // Branches A and B share everything but the enablement join, the final
    // origin condition and the traceability code; C lists the weighings of an
    // order without outputs.
    const QString commonFrom = pesagensWithSaida(ordens, 1) + QStringLiteral(R"SQL(
   JOIN VALTO_PCP.FAMILIA_MATERIA_PRIMA FMP ON FMP.CODIGO_MATERIAL = M.CODIGO_MATERIAL
   JOIN VALTO_PCP.FAMILIA F ON F.ID_FAMILIA = FMP.ID_FAMILIA
   JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
   JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PEC.PARAMETROS PP ON PP.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA
   LEFT JOIN VALTO_PCP.QUARTEIO Q ON Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA
   LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   LEFT JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI ON HI.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
   LEFT JOIN VALTO_PEC.HISTORICO_ABERTURA_CAMARA HC ON HC.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA
   LEFT JOIN VALTO_PCP.GRUPO_MATERIA_PRIMA GM ON GM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
   LEFT JOIN VALTO_PCP.GRUPO GR ON GR.ID_GRUPO = GM.ID_GRUPO AND GR.ID_FAMILIA = F.ID_FAMILIA
   LEFT JOIN ({TR}
   ) TR ON TR.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA
   JOIN VALTO_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = {DESTINO})SQL");
    const QString commonWhere = QStringLiteral(R"SQL(
  WHERE COALESCE(HI.BANDA, 1) = 1
    AND R.PROCEDENCIA_FINAL IS {FINAL}
    AND {PRODUTO}
    AND TP.ID_TABELA_PCP = {OP}
    AND {LINHA}
    AND {SEM_SAIDA} = 0)SQL")
                                + withSaida(ordens, 1);
    // An empty text counts as null on both backends: NULLIF turns '' into
    // null before COALESCE takes the first value present.
    const QString columns = QStringLiteral(R"SQL(
 SELECT DISTINCT 1 ORDEM, COALESCE(NULLIF(TR.DESCRICAO, ''), DA.DESCRICAO) TIPO,
        COALESCE(TR.ID_DESTINO_ABATE, DA.ID_DESTINO_ABATE) ID_DESTINO_ABATE,
        COALESCE(NULLIF(TR.SIGLA, ''), DA.SIGLA) SIGLA,
        COALESCE(NULLIF(TR.SIF, ''), NULLIF(LE.CODIGO_SIF, ''), EMP.SIF) SIF, F.REFERENCIA_RASTREABILIDADE,
        {DATA} DATA_PRODUCAO,
        NULLIF(COALESCE({TIPO_PECA}, '') ||
               CASE WHEN COALESCE(TR.MATURACAO_SANITARIA, HC.MATURACAO) = 1 THEN ' MATURADO' ELSE '' END, '') DESCRICAO,
        R.SEQUENCIA_ABATE, COALESCE(R.DATA_ABATE, LE.DATA_ABATE) DATA_ABATE, TRUNC(PD.DATA_MOVIMENTO) DATA_MOVIMENTO,
        PR.DESCRICAO PROCEDENCIA, COALESCE(PD.PESO, 0) PESO,
        COALESCE(TR.CLASSIFICADO_ABATE, DA.CLASSIFICADO_ABATE) CLASSIFICADO_ABATE,
        COALESCE(NULLIF(TR.CLASSIFICACAO_RASTREABILIDADE, ''), DA.CLASSIFICACAO_RASTREABILIDADE)
            CLASSIFICACAO_RASTREABILIDADE,
        PD.ID_PESAGEM_DESOSSA, TP.ID_TABELA_PCP OP, OP.NUMERO_CERTIFICADO CERTIFICADO_SANITARIO,
        {RASTREABILIDADE} RASTREABILIDADE)SQL");

    QString a = columns + commonFrom + commonWhere;
    a.replace(QStringLiteral("{DESTINO}"),
              QStringLiteral("COALESCE(LA.ID_DESTINO_ABATE, TR.ID_DESTINO_ABATE)"));
    a.replace(QStringLiteral("{FINAL}"), QStringLiteral("NULL"));
    a.replace(QStringLiteral("{RASTREABILIDADE}"),
              QStringLiteral("VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, "
                             "COALESCE(NULLIF(OP.SIF, ''), NULLIF(LP.SIF, ''), EMP.SIF), "
                             "COALESCE(R.DATA_ABATE, COALESCE(TR.DATA_ABATE, LE.DATA_ABATE)))"));

    // The lot's own origin first; else the final origin of the side when the
    // plant classifies by side (side 1 takes PROCEDENCIA_FINAL); else the
    // slaughter lot's destination.
    QString b = columns + commonFrom + commonWhere;
    b.replace(QStringLiteral("{DESTINO}"),
              QStringLiteral("COALESCE(LE.PROCEDENCIA, COALESCE(CASE WHEN "
                             "COALESCE(PP.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1 THEN CASE WHEN "
                             "Q.BANDA = 1 THEN R.PROCEDENCIA_FINAL ELSE R.PROCEDENCIA_FINAL_B END "
                             "ELSE R.PROCEDENCIA_FINAL END, LA.ID_DESTINO_ABATE))"));
    b.replace(QStringLiteral("{FINAL}"), QStringLiteral("NOT NULL"));
    b.replace(QStringLiteral("{RASTREABILIDADE}"),
              QStringLiteral("VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, "
                             "COALESCE(NULLIF(LP.SIF, ''), EMP.SIF), R.DATA_ABATE)"));

    // Type, code and class are null here (entries without an output).
    // PostgreSQL makes an untyped null of a DISTINCT select text, hence the
    // typed null for the destination key.
    const QString c = QStringLiteral(R"SQL(
 --Entradas sem saída
 SELECT DISTINCT 1, NULL, CAST(NULL AS INTEGER), NULL, EMP.SIF, F.REFERENCIA_RASTREABILIDADE, {DATA}, {TIPO_PECA},
        R.SEQUENCIA_ABATE, R.DATA_ABATE, TRUNC(PD.DATA_MOVIMENTO), PR.DESCRICAO, COALESCE(PD.PESO, 0), 0, NULL,
        PD.ID_PESAGEM_DESOSSA, TP.ID_TABELA_PCP, OP.NUMERO_CERTIFICADO,
        VALTO_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(LP.CODIGO_EMPRESA, COALESCE(NULLIF(LP.SIF, ''), EMP.SIF),
                                                             R.DATA_ABATE))SQL")
                      + pesagensWithoutSaida(ordens);

    QString text = QStringLiteral(R"SQL(
SELECT X.DESCRICAO, X.RASTREABILIDADE, X.DATA_ABATE, X.DATA_PRODUCAO, X.CERTIFICADO_SANITARIO,
       X.SIGLA HABILITACAO, COUNT(1) TOTAL, SUM(X.PESO) PESO, X.SIF{COLUNA_PAR}
  FROM ({A}
 UNION ALL{B}
 UNION ALL{C}
 ) X
 GROUP BY X.DESCRICAO, X.RASTREABILIDADE, X.CERTIFICADO_SANITARIO, X.SIGLA, X.DATA_ABATE, X.DATA_PRODUCAO, X.SIF{GRUPO_PAR}
 ORDER BY X.DESCRICAO NULLS LAST, X.RASTREABILIDADE NULLS LAST, X.CERTIFICADO_SANITARIO NULLS LAST,
          X.SIGLA NULLS LAST, X.DATA_ABATE DESC NULLS FIRST, X.DATA_PRODUCAO NULLS LAST, X.SIF NULLS LAST)SQL");
    text.replace(QStringLiteral("{A}"), a);
    text.replace(QStringLiteral("{B}"), b);
    text.replace(QStringLiteral("{C}"), c);
    text.replace(QStringLiteral("{TR}"), tracedRecepcoes(true, ordens));
    text.replace(QStringLiteral("{TIPO_PECA}"), QLatin1String(kTipoPeca));
    return perPair(text, ordens);
}

} // namespace

QString relEntradas() { return entradas(Ordens{false}); }
QString relEntradasEstagiadas() { return entradas(Ordens{true}); }

ColumnTypes relEntradasColumns()
{
    return {{QStringLiteral("DESCRICAO"), FieldType::String},
            {QStringLiteral("OP"), FieldType::Int32},
            {QStringLiteral("RASTREABILIDADE"), FieldType::String},
            {QStringLiteral("DATA_ABATE"), FieldType::DateTime},
            {QStringLiteral("DATA_PRODUCAO"), FieldType::DateTime},
            {QStringLiteral("CERTIFICADO_SANITARIO"), FieldType::String},
            {QStringLiteral("TOTAL"), FieldType::Int32},
            {QStringLiteral("PESO"), FieldType::Double},
            {QStringLiteral("SIF"), FieldType::String}};
}

QString relEntrTotalPorHabilit() { return entrTotalPorHabilit(Ordens{false}); }
QString relEntrTotalPorHabilitEstagiadas() { return entrTotalPorHabilit(Ordens{true}); }

ColumnTypes relEntrTotalPorHabilitColumns()
{
    return {{QStringLiteral("DESCRICAO"), FieldType::String},
            {QStringLiteral("RASTREABILIDADE"), FieldType::String},
            {QStringLiteral("DATA_ABATE"), FieldType::DateTime},
            {QStringLiteral("DATA_PRODUCAO"), FieldType::DateTime},
            {QStringLiteral("CERTIFICADO_SANITARIO"), FieldType::String},
            {QStringLiteral("HABILITACAO"), FieldType::String},
            {QStringLiteral("TOTAL"), FieldType::Int32},
            {QStringLiteral("PESO"), FieldType::Double},
            {QStringLiteral("SIF"), FieldType::String}};
}

QString entradasSemSaidas()
{
    // The period's orders first, through the index on their date, and for
    // each one whether it has a weighing within the filters, asked as a value
    // (CASE WHEN EXISTS) so that both backends probe that order's weighings
    // through their index: joined with the weighings, PostgreSQL hashed every
    // weighing of the plant's history to keep those of a month's orders.
    // Whether the order has lots is the same value's first question: most
    // orders have, and their weighings are then never read (as a separate
    // NOT EXISTS, the weighings were asked first, of every order).
    return expand(QStringLiteral(R"SQL(--Entradas sem saída
SELECT DISTINCT TP.ID_TABELA_PCP OP
  FROM VALTO_PCP.ORDEM_PRODUCAO OP
  JOIN VALTO_PCP.PROCEDENCIA PR ON PR.ID_PROCEDENCIA = OP.ID_PROCEDENCIA
  JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = OP.ID_TABELA_PCP
  JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO
  JOIN VALTO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
 WHERE OP.DATA >= :DATA_INICIAL AND OP.DATA < :DATA_FINAL_SEGUINTE
   AND {LINHA}
   AND CASE WHEN EXISTS (SELECT 1 FROM VALTO_PCP.LOTE_ENTRADA LE WHERE LE.ID_TABELA_PCP = OP.ID_TABELA_PCP)
            THEN 0
            WHEN EXISTS (SELECT 1
                           FROM VALTO_PEC.PESAGEM_DESOSSA PD
                           JOIN VALTO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
                           JOIN VALTO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL
                           LEFT JOIN VALTO_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = PD.ID_REGISTRO_ABATE
                          WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
                            AND {PRODUTO}
                            AND ((:FILTRAR_DATA_ABATE = 1
                                  AND R.DATA_ABATE >= :DATA_ABATE_INICIAL AND R.DATA_ABATE < :DATA_ABATE_FINAL_SEGUINTE)
                                 OR :FILTRAR_DATA_ABATE = 0))
            THEN 1 ELSE 0 END = 1
 ORDER BY TP.ID_TABELA_PCP)SQL"));
}

QString dataEmissao()
{
    return QStringLiteral("select data_emissao_relatorio\n"
                          "  from valto_pec.parametros\n"
                          "  where codigo_empresa = :codigo_empresa");
}

QString ordensProducaoPeriodo(bool byLinha, bool byDataProducao, bool byDataAbate)
{
    QString text = QStringLiteral("select distinct l.id_tabela_pcp\n"
                                  "  from VALTO_PCP.lote_entrada l\n"
                                  " where l.id_tabela_pcp is not null");
    if (byLinha)
        text += QStringLiteral("\n   and l.id_linha_producao = CAST(:id_linha_producao AS INTEGER)");
    if (byDataProducao)
        text += QStringLiteral(
            "\n   and l.data_producao >= :data_producao_inicial"
            "\n   and l.data_producao < :data_producao_final_seguinte");
    if (byDataAbate)
        text += QStringLiteral(
            "\n   and l.data_abate >= :data_abate_inicial"
            "\n   and l.data_abate < :data_abate_final_seguinte");
    return text + QStringLiteral("\n order by l.id_tabela_pcp");
}

QString stageOrdens(int chave, const QString &ordens)
{
    return QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO)\n"
                          "SELECT %1, X.* FROM (%2\n) X")
        .arg(chave)
        .arg(ordens);
}

QString stagePairs(int pairs)
{
    QStringList rows;
    rows.reserve(pairs);
    for (int i = 0; i < pairs; ++i)
        rows << QStringLiteral("(%1, CAST(:ID_TABELA_PCP_%2 AS INTEGER), :DATA_PRODUCAO_%2)")
                    .arg(kChaveEntradas)
                    .arg(i);
    return QStringLiteral("INSERT INTO VALTO.CLAUSULA_IN (CHAVE, NUMERO, DATA) VALUES\n")
           + rows.join(QStringLiteral(",\n"));
}

QString pesquisaOrdemProducao(const r20::Dialect &dialect, const QDate &first,
                              const QDate &dayAfterLast, int linha)
{
    QString text = QStringLiteral("select /*PRG #7867*/ 0 SEL, t.Id_Tabela_Pcp \"Ordem de Produção\", "
                                  "t.descricao \"Descrição\"\n"
                                  "  from VALTO_PCP.tabela_pcp t\n"
                                  " where t.origem = 'P'\n"
                                  "   and t.Data_Programacao >= %1 and t.Data_Programacao < %2\n")
                       .arg(dialect.dateLiteral(first), dialect.dateLiteral(dayAfterLast));
    if (linha != 0)
        text += QStringLiteral("   and t.id_linha_producao = %1\n").arg(linha);
    text += QStringLiteral(
        "   and t.Id_Tabela_Pcp not in (select numero from VALTO.clausula_in where chave = 1)");
    return text;
}

QString pesquisaDestino()
{
    return QStringLiteral(
        "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo\n"
        "  from VALTO_PEC.destino_abate d\n"
        " where d.tipo_destino = 'D'\n"
        "   and not exists (select 1 from VALTO.clausula_in c\n"
        "                    where c.chave = 3 and c.caracter = d.sigla)\n"
        " order by d.sigla");
}

QString ordensDesconhecidas()
{
    return QStringLiteral("SELECT C.NUMERO\n"
                          "  FROM VALTO.CLAUSULA_IN C\n"
                          " WHERE C.CHAVE = 1\n"
                          "   AND NOT EXISTS (SELECT 1 FROM VALTO_PCP.TABELA_PCP T\n"
                          "                    WHERE T.ID_TABELA_PCP = C.NUMERO)\n"
                          " ORDER BY C.NUMERO");
}

QString destinosDesconhecidos()
{
    // A destination without a code reads as MI in the report: MI is always known.
    return QStringLiteral("SELECT C.CARACTER\n"
                          "  FROM VALTO.CLAUSULA_IN C\n"
                          " WHERE C.CHAVE = 3\n"
                          "   AND C.CARACTER <> 'MI'\n"
                          "   AND NOT EXISTS (SELECT 1 FROM VALTO_PEC.DESTINO_ABATE D\n"
                          "                    WHERE D.SIGLA = C.CARACTER)\n"
                          " ORDER BY C.CARACTER");
}

QString pesquisaProduto()
{
    return QStringLiteral("select p.codigo_produto \"Código\", p.descricao \"Descrição\"\n"
                          "  from VALTO_VEN.produto p\n"
                          " order by p.codigo_produto");
}

} // namespace r20::reports::sql
