#include "RelatorioEntradas.h"

#include "RelatorioSql.h"

#include "session/Connection.h"
#include "session/Errors.h"
#include "session/Query.h"

#include <QSet>
#include <QSqlRecord>

namespace r20::reports {
namespace {

// A pair as both sides know it: the main row's date and the date the
// statement returns meet at the staged text's precision (whole seconds).
QString pairKey(int op, const QDateTime &dataProducao)
{
    return QString::number(op) + QLatin1Char('|')
           + (dataProducao.isValid() ? dataProducao.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
}

} // namespace

void bindEntradasFilters(r20::Query &q, const EntradasFilters &filters)
{
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), filters.linha);
    q.bindInt32(QStringLiteral("AGRUPAR_HABILITACAO"), filters.agrupar);
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), filters.filtrarDataAbate);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), filters.abateInicial);
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), filters.abateFinalSeguinte);
    q.bindInt16(QStringLiteral("FILTRAR_DESTINO"), filters.filtrarDestino);
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), filters.produto);
}

QList<RelatorioOrdem> relatorioOrdens(const ClientDataSet &relatorio, int firstRow, int endRow)
{
    QList<RelatorioOrdem> ordens;
    QSet<QString> seen;
    const QString op = QStringLiteral("OP");
    const QString dataColumn = QStringLiteral("DATA_PRODUCAO");
    const int end = endRow < 0 ? relatorio.recordCount() : qMin(endRow, relatorio.recordCount());
    for (int row = qMax(0, firstRow); row < end; ++row) {
        if (row > firstRow && relatorio.value(row, op) == relatorio.value(row - 1, op))
            continue;
        RelatorioOrdem o{relatorio.value(row, op).toInt(), relatorio.value(row, dataColumn).toDateTime()};
        const QString k = pairKey(o.op, o.dataProducao);
        if (seen.contains(k))
            continue;
        seen.insert(k);
        ordens.append(o);
    }
    return ordens;
}

RelatorioEntradas::RelatorioEntradas() = default;
RelatorioEntradas::~RelatorioEntradas() = default;

void RelatorioEntradas::start(r20::Connection &connection, const EntradasFilters &filters,
                              const QList<RelatorioOrdem> &ordens, int ordensPerChunk, int ordensInFirstChunk)
{
    start(connection, filters);
    const qsizetype firstSize = qMax(1, ordensInFirstChunk);
    const qsizetype chunkSize = qMax(1, ordensPerChunk);
    for (qsizetype i = 0; i < ordens.size();) {
        const qsizetype n = i == 0 ? firstSize : chunkSize;
        appendChunk(ordens.mid(i, n));
        i += n;
    }
}

void RelatorioEntradas::start(r20::Connection &connection, const EntradasFilters &filters)
{
    release();
    m_connection = &connection;
    m_filters = filters;
}

void RelatorioEntradas::appendChunk(const QList<RelatorioOrdem> &ordens)
{
    QList<RelatorioOrdem> chunk;
    for (const RelatorioOrdem &o : ordens) {
        const QString k = pairKey(o.op, o.dataProducao);
        if (m_chunkOf.contains(k))
            continue;
        m_chunkOf.insert(k, int(m_chunks.size()));
        chunk.append(o);
    }
    m_chunks.append(chunk);
}

void RelatorioEntradas::release()
{
    m_connection = nullptr;
    m_chunks.clear();
    m_chunkOf.clear();
    m_stageQuery.reset();
    m_columns.clear();
    m_rows.clear();
    m_fetches = 0;
}

void RelatorioEntradas::open(int op, const QDateTime &dataProducao, ClientDataSet &cds)
{
    if (!m_connection)
        throw r20::GeneralError(QStringLiteral("As entradas do relatório não foram preparadas."));
    const QString k = pairKey(op, dataProducao);
    if (!m_rows.contains(k)) {
        const auto it = m_chunkOf.constFind(k);
        if (it == m_chunkOf.cend())
            fetch({RelatorioOrdem{op, dataProducao}});
        else
            fetch(m_chunks.at(*it));
    }
    cds.loadRows(m_columns, m_rows.value(k));
}

void RelatorioEntradas::fetch(const QList<RelatorioOrdem> &ordens)
{
    // Nothing of a chunk that failed halfway stays: its orders would be
    // served as orders without entries.
    m_rows.clear();
    QHash<QString, QList<QVariantList>> rows;
    r20::Query clearStaged(*m_connection);
    clearStaged.setSql(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    clearStaged.bindInt32(QStringLiteral("CHAVE"), sql::kChaveEntradas);
    clearStaged.exec();

    // One text per chunk size: every chunk but the last has the same.
    const QString stageSql = sql::stagePairs(int(ordens.size()));
    if (!m_stageQuery || m_stageQuery->sql() != stageSql) {
        m_stageQuery = std::make_unique<r20::Query>(*m_connection);
        m_stageQuery->setSql(stageSql);
    }
    for (int i = 0; i < ordens.size(); ++i) {
        m_stageQuery->bindInt32(QStringLiteral("ID_TABELA_PCP_%1").arg(i), ordens.at(i).op);
        m_stageQuery->bindDateTime(QStringLiteral("DATA_PRODUCAO_%1").arg(i), ordens.at(i).dataProducao);
        rows.insert(pairKey(ordens.at(i).op, ordens.at(i).dataProducao), {});
    }
    m_stageQuery->exec();

    // Prepared anew for each chunk: after five executions PostgreSQL may
    // keep a generic plan of a prepared statement, planned without the
    // values and without statistics of the fresh staged rows, and for the
    // grouped entries that plan read the weighings over and over (ten
    // times the time of a plan for the values).
    const bool grouped = m_filters.agrupar == 1;
    r20::Query query(*m_connection);
    query.setSql(grouped ? sql::relEntrTotalPorHabilitEstagiadas() : sql::relEntradasEstagiadas());
    bindEntradasFilters(query, m_filters);
    query.exec();
    ++m_fetches;

    // The columns typed as the one-order statement's data set types them;
    // the last one names the pair's order and is not served.
    const QSqlRecord rec = query.record();
    const int n = rec.count() - 1;
    ColumnTypes columns = ClientDataSet::resultColumns(
        rec, grouped ? sql::relEntrTotalPorHabilitColumns() : sql::relEntradasColumns(),
        QStringLiteral("Entradas do relatório"));
    columns.removeLast();
    const int dateColumn = int(rec.indexOf(QStringLiteral("DATA_PRODUCAO")));
    if (dateColumn < 0 || dateColumn >= n
        || rec.fieldName(n).compare(QLatin1String(sql::kPairOrdemColumn), Qt::CaseInsensitive) != 0)
        throw r20::GeneralError(QStringLiteral("As entradas do relatório não trazem a ordem e a data de produção."));

    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(query.value(i));
        const QDateTime dataProducao =
            ClientDataSet::convert(row.at(dateColumn), FieldType::DateTime, QStringLiteral("DATA_PRODUCAO"))
                .toDateTime();
        const QString k = pairKey(query.value(n).toInt(), dataProducao);
        auto it = rows.find(k);
        // Every row belongs to a staged pair; one that meets none would be
        // lost from the document, so the run stops instead.
        if (it == rows.end())
            throw r20::GeneralError(
                QStringLiteral("Entrada da ordem %1 fora das ordens pedidas (%2).").arg(query.value(n).toInt()).arg(k));
        it->append(std::move(row));
    }
    query.close();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
}

} // namespace r20::reports
