#include "EntradasDoRelatorio.h"

#include "RelatorioSql.h"

#include "Connection.h"
#include "Errors.h"
#include "Query.h"

#include <QSet>
#include <QSqlRecord>

namespace r20::reports {
namespace {

// A pair as both sides know it: the main row's date and the date the
// statement returns meet at the staged text's precision (whole seconds).
QString chave(int op, const QDateTime &dataProducao)
{
    return QString::number(op) + QLatin1Char('|')
           + (dataProducao.isValid() ? dataProducao.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString());
}

} // namespace

void bindFiltrosEntradas(r20::Query &q, const FiltrosEntradas &filtros)
{
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), filtros.linha);
    q.bindInt32(QStringLiteral("AGRUPAR_HABILITACAO"), filtros.agrupar);
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), filtros.filtrarDataAbate);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), filtros.abateInicial);
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), filtros.abateFinalSeguinte);
    q.bindInt16(QStringLiteral("FILTRAR_DESTINO"), filtros.filtrarDestino);
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), filtros.produto);
}

QList<OrdemDoRelatorio> ordensDoRelatorio(const ClientDataSet &relatorio, int firstRow, int endRow)
{
    QList<OrdemDoRelatorio> ordens;
    QSet<QString> vistas;
    const QString op = QStringLiteral("OP");
    const QString data = QStringLiteral("DATA_PRODUCAO");
    const int end = endRow < 0 ? relatorio.recordCount() : qMin(endRow, relatorio.recordCount());
    for (int linha = qMax(0, firstRow); linha < end; ++linha) {
        if (linha > firstRow && relatorio.value(linha, op) == relatorio.value(linha - 1, op))
            continue;
        OrdemDoRelatorio o{relatorio.value(linha, op).toInt(), relatorio.value(linha, data).toDateTime()};
        const QString k = chave(o.op, o.dataProducao);
        if (vistas.contains(k))
            continue;
        vistas.insert(k);
        ordens.append(o);
    }
    return ordens;
}

EntradasDoRelatorio::EntradasDoRelatorio() = default;
EntradasDoRelatorio::~EntradasDoRelatorio() = default;

void EntradasDoRelatorio::start(r20::Connection &connection, const FiltrosEntradas &filtros,
                                const QList<OrdemDoRelatorio> &ordens, int ordensPorConsulta, int ordensNaPrimeira)
{
    start(connection, filtros);
    const qsizetype primeira = qMax(1, ordensNaPrimeira);
    const qsizetype porConsulta = qMax(1, ordensPorConsulta);
    for (qsizetype i = 0; i < ordens.size();) {
        const qsizetype n = i == 0 ? primeira : porConsulta;
        appendChunk(ordens.mid(i, n));
        i += n;
    }
}

void EntradasDoRelatorio::start(r20::Connection &connection, const FiltrosEntradas &filtros)
{
    release();
    m_connection = &connection;
    m_filtros = filtros;
}

void EntradasDoRelatorio::appendChunk(const QList<OrdemDoRelatorio> &ordens)
{
    QList<OrdemDoRelatorio> chunk;
    for (const OrdemDoRelatorio &o : ordens) {
        const QString k = chave(o.op, o.dataProducao);
        if (m_chunkOf.contains(k))
            continue;
        m_chunkOf.insert(k, int(m_chunks.size()));
        chunk.append(o);
    }
    m_chunks.append(chunk);
}

void EntradasDoRelatorio::release()
{
    m_connection = nullptr;
    m_chunks.clear();
    m_chunkOf.clear();
    m_estagia.reset();
    m_colunas.clear();
    m_linhas.clear();
    m_fetches = 0;
}

void EntradasDoRelatorio::open(int op, const QDateTime &dataProducao, ClientDataSet &cds)
{
    if (!m_connection)
        throw r20::GeneralError(QStringLiteral("As entradas do relatório não foram preparadas."));
    const QString k = chave(op, dataProducao);
    if (!m_linhas.contains(k)) {
        const auto it = m_chunkOf.constFind(k);
        if (it == m_chunkOf.cend())
            fetch({OrdemDoRelatorio{op, dataProducao}});
        else
            fetch(m_chunks.at(*it));
    }
    cds.loadRows(m_colunas, m_linhas.value(k));
}

void EntradasDoRelatorio::fetch(const QList<OrdemDoRelatorio> &ordens)
{
    // Nothing of a chunk that failed halfway stays: its orders would be
    // served as orders without entries.
    m_linhas.clear();
    QHash<QString, QList<QVariantList>> linhas;
    r20::Query limpa(*m_connection);
    limpa.setSql(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    limpa.bindInt32(QStringLiteral("CHAVE"), sql::kChaveEntradas);
    limpa.exec();

    // One text per chunk size: every chunk but the last has the same.
    const QString estagia = sql::stagePares(int(ordens.size()));
    if (!m_estagia || m_estagia->sql() != estagia) {
        m_estagia = std::make_unique<r20::Query>(*m_connection);
        m_estagia->setSql(estagia);
    }
    for (int i = 0; i < ordens.size(); ++i) {
        m_estagia->bindInt32(QStringLiteral("ID_TABELA_PCP_%1").arg(i), ordens.at(i).op);
        m_estagia->bindDateTime(QStringLiteral("DATA_PRODUCAO_%1").arg(i), ordens.at(i).dataProducao);
        linhas.insert(chave(ordens.at(i).op, ordens.at(i).dataProducao), {});
    }
    m_estagia->exec();

    // Prepared anew for each chunk: after five executions PostgreSQL may
    // keep a generic plan of a prepared statement, planned without the
    // values and without statistics of the fresh staged rows, and for the
    // grouped entries that plan read the weighings over and over (ten
    // times the time of a plan for the values).
    const bool agrupadas = m_filtros.agrupar == 1;
    r20::Query consulta(*m_connection);
    consulta.setSql(agrupadas ? sql::relEntrTotalPorHabilitEstagiadas() : sql::relEntradasEstagiadas());
    bindFiltrosEntradas(consulta, m_filtros);
    consulta.exec();
    ++m_fetches;

    // The columns typed as the one-order statement's data set types them;
    // the last one names the pair's order and is not served.
    const QSqlRecord rec = consulta.record();
    const int n = rec.count() - 1;
    ColumnTypes colunas = ClientDataSet::resultColumns(
        rec, agrupadas ? sql::relEntrTotalPorHabilitColumns() : sql::relEntradasColumns(),
        QStringLiteral("Entradas do relatório"));
    colunas.removeLast();
    const int colunaData = int(rec.indexOf(QStringLiteral("DATA_PRODUCAO")));
    if (colunaData < 0 || colunaData >= n
        || rec.fieldName(n).compare(QLatin1String(sql::kColunaOrdemDoPar), Qt::CaseInsensitive) != 0)
        throw r20::GeneralError(QStringLiteral("As entradas do relatório não trazem a ordem e a data de produção."));

    while (consulta.next()) {
        QVariantList linha;
        linha.reserve(n);
        for (int i = 0; i < n; ++i)
            linha.append(consulta.value(i));
        const QDateTime data =
            ClientDataSet::convert(linha.at(colunaData), FieldType::DateTime, QStringLiteral("DATA_PRODUCAO"))
                .toDateTime();
        const QString k = chave(consulta.value(n).toInt(), data);
        auto it = linhas.find(k);
        // Every row belongs to a staged pair; one that meets none would be
        // lost from the document, so the run stops instead.
        if (it == linhas.end())
            throw r20::GeneralError(
                QStringLiteral("Entrada da ordem %1 fora das ordens pedidas (%2).").arg(consulta.value(n).toInt()).arg(k));
        it->append(std::move(linha));
    }
    consulta.close();
    m_colunas = std::move(colunas);
    m_linhas = std::move(linhas);
}

} // namespace r20::reports
