#include "RelatorioChunks.h"

#include "RelatorioSql.h"

#include "session/Query.h"

namespace r20::reports {
namespace {

// Bounds below and above any order: the first range starts below every
// staged value and the last one ends above, so that a staged value the cut
// list leaves out is still in a range.
constexpr qint64 kBelowAll = -(qint64(1) << 62);
constexpr qint64 kAboveAll = qint64(1) << 62;

} // namespace

void RelatorioChunks::start(r20::Connection &connection, Binder bind, ClientDataSet &cds, int ordensInFirstChunk,
                            int ordensPerChunk)
{
    release();
    m_starts.clear();
    m_connection = &connection;
    m_bind = std::move(bind);
    m_size = qMax(1, ordensInFirstChunk);
    m_maxSize = qMax(m_size, ordensPerChunk);

    // A run that failed to start has nothing left to read: a later caller
    // that asks for the rest gets the rows there are, not a second error.
    try {
        r20::Query q(connection);
        q.setSql(sql::stagedOrdens());
        q.exec();
        while (q.next())
            m_ordens.append(q.value(0).toLongLong());
        q.close();

        m_cds = &cds;
        read(kBelowAll, m_ordens.size() > m_size ? m_ordens.at(m_size) : kAboveAll, true);
        m_position = m_ordens.size() > m_size ? m_size : m_ordens.size() + 1;
        // Page 1 needs a row: ranges that have none (a product or destination
        // filter) are followed by larger ones until one has.
        while (m_cds->recordCount() == 0 && readNext()) {
        }
    } catch (...) {
        release();
        throw;
    }
}

bool RelatorioChunks::readNext()
{
    if (isComplete())
        return false;
    m_size = int(qMin<qint64>(qint64(m_size) * kChunkGrowth, m_maxSize));
    const qsizetype end = m_position + m_size;
    read(m_ordens.at(m_position), end < m_ordens.size() ? m_ordens.at(end) : kAboveAll, false);
    m_position = end < m_ordens.size() ? end : m_ordens.size() + 1;
    return true;
}

void RelatorioChunks::readRest()
{
    while (readNext()) {
    }
}

void RelatorioChunks::release()
{
    m_ordens.clear();
    m_position = 0;
    m_connection = nullptr;
    m_bind = nullptr;
    m_cds = nullptr;
}

void RelatorioChunks::read(qint64 first, qint64 next, bool open)
{
    // Prepared anew for each range: after five executions PostgreSQL may
    // keep a generic plan of a prepared statement, planned without the
    // range's values.
    r20::Query q(*m_connection);
    q.setSql(sql::relatorio());
    m_bind(q);
    q.bindValue(QStringLiteral("OP_INICIAL"), QVariant::fromValue<qint64>(first));
    q.bindValue(QStringLiteral("OP_SEGUINTE"), QVariant::fromValue<qint64>(next));
    const int firstRow = open ? 0 : m_cds->recordCount();
    if (open)
        m_cds->open(q, sql::relatorioColumns());
    else
        m_cds->append(q, sql::relatorioColumns());
    m_starts.append(firstRow);
}

} // namespace r20::reports
