#pragma once

#include "RowSource.h"

#include <QStringList>
#include <QVariantList>
#include <vector>

namespace r20::engine {

// In-memory rows: a list of field names and one QVariantList per row in
// the same order. Field names match without regard to case.
class VectorRowSource : public RowSource
{
public:
    VectorRowSource() = default;
    VectorRowSource(const QStringList &fields, std::vector<QVariantList> rows = {});

    void setFields(const QStringList &fields);
    // Replaces every row (what a handler's re-query looks like).
    void setRows(std::vector<QVariantList> rows);
    void appendRow(const QVariantList &row);

    int rowCount() const override;
    QVariant value(int row, const QString &field) const override;
    void setCurrentRow(int row) override;

    int currentRow() const { return m_current; }
    // Value of the current row, as a handler reads its data set.
    QVariant currentValue(const QString &field) const;
    QStringList fields() const { return m_fields; }

private:
    int fieldIndex(const QString &field) const;

    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
};

} // namespace r20::engine
