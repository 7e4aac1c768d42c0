// The statements of the R20 report, written once in the plant's spelling
// (the session's Dialect translates routine names and USER), with the
// declared types of the columns the report reads, so that values arrive
// typed the same on SQLite and PostgreSQL.
//
// Date ranges are inclusive calendar days: a column is compared with the
// first day (>=) and with the day after the last one (<, parameters named
// ..._SEGUINTE), so a plant that stores a time of day keeps its rows of the
// last day and the column stays usable by an index.
//
// Texts tested for null or given a fallback go through NULLIF(x, ''): the
// plant's own database reads an empty text as null, and so must the report.
//
// Key parameters (line, product, order, grouping switch) are written
// CAST(:x AS INTEGER), the key columns' own type, and bound as integers: on
// PostgreSQL a placeholder takes its type from its first use, and a numeric
// one would turn the compared key column into a numeric that no index
// serves.
#pragma once

#include "session/ClientDataSet.h"

#include <QString>

class QDate;
namespace r20 {
class Dialect;
}

namespace r20::reports::sql {

// Production lines of the permitted companies plus the "<Todas>" row (key 0).
QString linhaProducao();
ColumnTypes linhaProducaoColumns();

// Main data set: outputs of the orders under key 1 (minus key 4) and the
// planned items of the orders under key 4. Parameters: DATA_INICIAL,
// DATA_FINAL_SEGUINTE, ID_LINHA_PRODUCAO, FILTRAR_DATA_PRODUCAO,
// DATA_ABATE_INICIAL, DATA_ABATE_FINAL_SEGUINTE, FILTRAR_TIPO_PECA,
// FILTRAR_DESTINO, FILTRAR_DATA_ABATE, CODIGO_PRODUTO, and the range of
// staged orders OP_INICIAL (included) to OP_SEGUINTE (excluded). Rows come
// in one total order that starts with the order (every printed column ends
// the sort), the same on both backends, so consecutive ranges give the rows
// of their union one after the other.
QString relatorio();
ColumnTypes relatorioColumns();
// The staged orders that can give rows of the main statement (key 1's on a
// deboning line, key 4's), ascending, each once: column OP. A place to cut
// the statement's range, never a bound: the rows are the range's.
QString stagedOrdens();

// Entries of one order, listed by piece type or product, and the same
// totalled by piece type and enablement. Nine parameters each:
// DATA_PRODUCAO, CODIGO_PRODUTO, ID_TABELA_PCP, ID_LINHA_PRODUCAO,
// AGRUPAR_HABILITACAO, FILTRAR_DATA_ABATE, DATA_ABATE_INICIAL,
// DATA_ABATE_FINAL_SEGUINTE, FILTRAR_DESTINO.
QString relEntradas();
ColumnTypes relEntradasColumns();
QString relEntrTotalPorHabilit();
ColumnTypes relEntrTotalPorHabilitColumns();

// The same two statements for every (order, production date) pair staged
// under key kChaveEntradas (NUMERO the order, DATA the main row's date) in
// one execution: the parameters of the one-order form but ID_TABELA_PCP and
// DATA_PRODUCAO, the same columns followed by the order
// (kPairOrdemColumn). A pair's rows, taken in the order they come, are
// the rows the one-order form gives for that order and date.
constexpr int kChaveEntradas = 5;
constexpr char kPairOrdemColumn[] = "ORDEM_DO_PAR";
QString relEntradasEstagiadas();
QString relEntrTotalPorHabilitEstagiadas();

// Stages `pairs` (order, date) pairs under kChaveEntradas in one statement: parameters
// ID_TABELA_PCP_i and DATA_PRODUCAO_i for i = 0 .. pairs - 1.
QString stagePairs(int pairs);

// Orders with deboning weighings and no output lot, with an order date in
// the production range. Parameters: CODIGO_PRODUTO, ID_LINHA_PRODUCAO,
// FILTRAR_DATA_ABATE, DATA_ABATE_INICIAL, DATA_ABATE_FINAL_SEGUINTE,
// DATA_INICIAL, DATA_FINAL_SEGUINTE. One column OP.
QString entradasSemSaidas();

// The company parameter that switches the issue date (CODIGO_EMPRESA).
QString dataEmissao();

// Orders with outputs, optionally restricted by line and the two ranges;
// only the conditions asked for are written (and their parameters with
// them: ID_LINHA_PRODUCAO, DATA_PRODUCAO_INICIAL/FINAL_SEGUINTE,
// DATA_ABATE_INICIAL/FINAL_SEGUINTE).
QString ordensProducaoPeriodo(bool byLinha, bool byDataProducao, bool byDataAbate);

// Stages the one column of a statement above (orders) under a key of
// VALTO.CLAUSULA_IN in a single statement, with the same parameters: one
// round trip whatever the number of orders, where a row at a time costs
// one per order on a server.
QString stageOrdens(int chave, const QString &ordens);

// The searches of the filter dialog, read by the search dialog as plain
// text (no parameters): a SEL column first, then the column picked.

// Orders planned from `first` up to `dayAfterLast` (exclusive), dates
// written as `dialect`'s literals; of line `linha` unless 0. Orders already
// staged under key 1 are not offered again.
QString pesquisaOrdemProducao(const r20::Dialect &dialect, const QDate &first,
                              const QDate &dayAfterLast, int linha);
// Destinations not staged under key 3, by code.
QString pesquisaDestino();
// The staged values (orders, key 1; destinations, key 3) the plant does not
// have, in order: one column.
QString ordensDesconhecidas();
QString destinosDesconhecidos();
// Products by code (no SEL column: the search picks one).
QString pesquisaProduto();

} // namespace r20::reports::sql
