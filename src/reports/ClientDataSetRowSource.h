// The report engine's view of an in-memory data set. Moving to a row moves
// the data set's cursor too, so band logic that reads the data set (the
// current order, the current entry description) sees the row being printed.
#pragma once

#include "engine/RowSource.h"

#include <functional>

class ClientDataSet;

namespace r20::reports {

class ClientDataSetRowSource : public r20::engine::RowSource
{
public:
    // `dataSet` is not owned and must outlive the source. A closed data set
    // has no rows.
    explicit ClientDataSetRowSource(ClientDataSet &dataSet) : m_dataSet(dataSet) {}

    int rowCount() const override;
    // A row past the data set's last asks `readMore` (when set) to append
    // more rows, until the row is there or it returns false.
    bool hasRow(int row) override;
    void setReadMore(std::function<bool()> readMore) { m_readMore = std::move(readMore); }
    // Field names without regard to case; an unknown name raises the data
    // set's "Field 'X' not found".
    QVariant value(int row, const QString &field) const override;
    void setCurrentRow(int row) override;

private:
    ClientDataSet &m_dataSet;
    std::function<bool()> m_readMore;
};

} // namespace r20::reports
