// Multi-row INSERT for the demo generator: rows are buffered and written
// many per statement (one round trip per batch on PostgreSQL).
#pragma once

#include "plantcatalog.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace r20db::detail {

class BatchInserter
{
public:
    BatchInserter(QSqlDatabase db, const TableDef &table);
    ~BatchInserter() = default;
    BatchInserter(const BatchInserter &) = delete;
    BatchInserter &operator=(const BatchInserter &) = delete;

    // Columns not named are NULL. An unknown column name throws PlantError.
    void add(std::initializer_list<std::pair<const char *, QVariant>> values);
    void flush();
    qint64 rows() const { return m_rows; }

private:
    QString statement(int rowCount) const;
    void write(int rowCount);

    QSqlDatabase m_db;
    const TableDef &m_table;
    bool m_sqlite;
    int m_batchRows;
    QHash<QString, int> m_index;
    QVariantList m_pending;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    qint64 m_rows = 0;
};

} // namespace r20db::detail
