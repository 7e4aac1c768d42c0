/*
 * Serves rows held in memory, turning a field name into a column index that is then applied to the
 * row's value list. An unknown field or a row out of range throws EngineError, while a missing
 * cell or the lack of a valid current row gives a null QVariant.
 */
#include "VectorRowSource.h"

#include "EngineError.h"

namespace r20::engine {

// Rows passed here leave the current row at -1 until setRows() or setCurrentRow() moves it.
VectorRowSource::VectorRowSource(const QStringList &fields, std::vector<QVariantList> rows)
    : m_fields(fields), m_rows(std::move(rows))
{
}

void VectorRowSource::setFields(const QStringList &fields) { m_fields = fields; }

void VectorRowSource::setRows(std::vector<QVariantList> rows)
{
    m_rows = std::move(rows);
    // The old position could lie beyond the new rows, so it restarts at the first.
    m_current = m_rows.empty() ? -1 : 0;
}

void VectorRowSource::appendRow(const QVariantList &row) { m_rows.push_back(row); }

int VectorRowSource::rowCount() const { return int(m_rows.size()); }

int VectorRowSource::fieldIndex(const QString &field) const
{
    // Exact spelling first: a plain compare of a few short names is cheaper
    // than hashing, and definitions spell fields as the source does.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i) == field)
            return i;
    }
    // Runs only when no exact match exists: with fields "id" and "ID", asking for "ID" gives 1 and
    // "Id" gives 0.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw EngineError(QStringLiteral("Campo '%1' não encontrado.").arg(field));
}

QVariant VectorRowSource::value(int row, const QString &field) const
{
    const int col = fieldIndex(field);
    if (row < 0 || row >= rowCount())
        throw EngineError(QStringLiteral("Linha %1 fora do intervalo.").arg(row));
    const QVariantList &r = m_rows[size_t(row)];
    // A row may be shorter than the field list; its missing trailing values read as null.
    return col < r.size() ? r.at(col) : QVariant();
}

void VectorRowSource::setCurrentRow(int row) { m_current = row; }

QVariant VectorRowSource::currentValue(const QString &field) const
{
    if (m_current < 0 || m_current >= rowCount())
        return {};
    return value(m_current, field);
}

} // namespace r20::engine
