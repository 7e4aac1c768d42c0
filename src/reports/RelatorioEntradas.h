// The entries under each order of one run of the report, fetched for a
// chunk of orders at a time with one statement (RelatorioSql's staged
// forms) and served from memory: a server answers a few hundred orders in
// one round trip instead of one each. The data set an order's sub-report
// reads gets the rows, columns and types the one-order statement gives.
#pragma once

#include "session/ClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>

namespace r20 {
class Connection;
class Query;
} // namespace r20

namespace r20::reports {

// What every entries statement binds besides the order and its date.
struct EntradasFilters
{
    qint32 linha = 0;
    qint32 agrupar = 0; // 1: totalled by piece type and enablement
    qint16 filtrarDataAbate = 0;
    QDate abateInicial;
    QDate abateFinalSeguinte;
    qint16 filtrarDestino = 0;
    qint32 produto = 0;

    bool operator==(const EntradasFilters &) const = default;
};
void bindEntradasFilters(r20::Query &q, const EntradasFilters &filters);

// An order and the production date of the main row its group starts with.
struct RelatorioOrdem
{
    int op = 0;
    QDateTime dataProducao;
};
// The orders in the order their groups print: each run of one order in the
// main data set (column OP) with its first row's DATA_PRODUCAO; a pair that
// comes again is listed once. Rows from `firstRow` up to `endRow` (excluded;
// -1: the last row).
QList<RelatorioOrdem> relatorioOrdens(const ClientDataSet &relatorio, int firstRow = 0, int endRow = -1);

class RelatorioEntradas
{
public:
    // Orders per statement: every statement builds the traced receptions
    // once, so fewer, larger chunks keep a large report's cost in step
    // with its size; a chunk of this size is still a fraction of a second.
    static constexpr int kOrdensPerChunk = 500;
    // The first chunk is small: page 1 needs the first order or two, and a
    // preview shows it before the rest is made.
    static constexpr int kOrdensInFirstChunk = 8;

    RelatorioEntradas();
    ~RelatorioEntradas();

    // A run starts: its filters (agrupar chooses the statement) and its
    // orders, cut into chunks (the first ordensInFirstChunk, then
    // ordensPerChunk each). Nothing is fetched yet.
    void start(r20::Connection &connection, const EntradasFilters &filters,
               const QList<RelatorioOrdem> &ordens, int ordensPerChunk = kOrdensPerChunk,
               int ordensInFirstChunk = kOrdensInFirstChunk);
    // A run starts with no orders: appendChunk gives them, a chunk at a
    // time, as the main data set is read.
    void start(r20::Connection &connection, const EntradasFilters &filters);
    // The orders of one statement; pairs already listed are left out.
    void appendChunk(const QList<RelatorioOrdem> &ordens);
    int chunkCount() const { return int(m_chunks.size()); }
    bool isStarted() const { return m_connection != nullptr; }
    const EntradasFilters &filters() const { return m_filters; }
    // Fills `cds` with the entries of the order for that date; the first
    // call for an order outside the fetched chunk fetches its chunk (an
    // order not listed is fetched alone).
    void open(int op, const QDateTime &dataProducao, ClientDataSet &cds);
    // Forgets the run and its statements.
    void release();
    // Statements that fetched entries since start.
    int fetchCount() const { return m_fetches; }

private:
    void fetch(const QList<RelatorioOrdem> &ordens);

    r20::Connection *m_connection = nullptr;
    EntradasFilters m_filters;
    QList<QList<RelatorioOrdem>> m_chunks;
    QHash<QString, int> m_chunkOf; // pair -> its chunk in m_chunks
    std::unique_ptr<r20::Query> m_stageQuery;
    ColumnTypes m_columns;
    QHash<QString, QList<QVariantList>> m_rows; // the fetched chunk, by pair
    int m_fetches = 0;
};

} // namespace r20::reports
