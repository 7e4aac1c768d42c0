/*
 * Serves a ClientDataSet's rows to the report engine by 0-based index, fetching more on demand
 * through a callback.
 */
#include "ClientDataSetRowSource.h"

#include "session/ClientDataSet.h"

namespace r20::reports {

int ClientDataSetRowSource::rowCount() const
{
    return m_dataSet.active() ? m_dataSet.recordCount() : 0;
}

bool ClientDataSetRowSource::hasRow(int row)
{
    // Counts again each round, since one call may append too few rows.
    while (row >= rowCount() && m_dataSet.active() && m_readMore && m_readMore()) {
    }
    return row < rowCount();
}

QVariant ClientDataSetRowSource::value(int row, const QString &field) const
{
    return m_dataSet.value(row, field.toUpper());
}

void ClientDataSetRowSource::setCurrentRow(int row)
{
    if (m_dataSet.active() && row >= 0 && row < m_dataSet.recordCount())
        m_dataSet.setRecNo(row);
}

} // namespace r20::reports
