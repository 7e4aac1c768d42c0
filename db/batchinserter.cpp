/*
 * Collects the rows of one table as a flat list of values in column order and writes them with
 * multi-row INSERTs. add() writes by itself whenever a full batch is pending; flush() writes the
 * rest and must be called at the end, because the destructor drops what is still pending. Full
 * batches share one prepared statement, while a shorter one is prepared on its own. Failures throw
 * PlantError with the table's name.
 */
#include "batchinserter.h"

#include "plantdates.h"
#include "planterror.h"
#include "sqlutil.h"

#include <QSqlError>

namespace r20db::detail {

BatchInserter::BatchInserter(QSqlDatabase db, const TableDef &table)
    : m_db(db), m_table(table), m_sqlite(isSqlite(db)), m_full(db)
{
    // Stay under SQLite's oldest limit of 999 bound variables per statement.
    m_batchRows = qMax(1, 900 / int(table.columns.size()));
    for (int i = 0; i < table.columns.size(); ++i)
        m_index.insert(table.columns.at(i).name, i);
}

void BatchInserter::add(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // The new row starts at `base` and is all NULL at first, so columns may be named in any order
    // and a repeated name keeps its last value.
    const int base = int(m_pending.size());
    const int n = int(m_table.columns.size());
    for (int i = 0; i < n; ++i)
        m_pending.append(QVariant());
    for (const auto &v : values) {
        const auto it = m_index.constFind(QLatin1String(v.first));
        if (it == m_index.constEnd())
            throw PlantError(QStringLiteral("Coluna desconhecida %1 em %2")
                                 .arg(QLatin1String(v.first), m_table.qualifiedName()));
        m_pending[base + it.value()] = bindableValue(v.second, m_sqlite);
    }
    ++m_rows;
    // With 7 columns a batch is 900 / 7 = 128 rows, so this writes at 896 pending values.
    if (m_pending.size() >= qsizetype(m_batchRows) * n)
        write(m_batchRows);
}

void BatchInserter::flush()
{
    const int n = int(m_table.columns.size());
    if (!m_pending.isEmpty())
        write(int(m_pending.size() / n));
}

QString BatchInserter::statement(int rowCount) const
{
    const int n = int(m_table.columns.size());
    QString one =
        QStringLiteral("(") + QStringLiteral("?, ").repeated(n - 1) + QStringLiteral("?)");
    QStringList rows;
    for (int r = 0; r < rowCount; ++r)
        rows << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(physicalName(m_table, m_sqlite), m_table.columnNames().join(QStringLiteral(", ")),
             rows.join(QStringLiteral(", ")));
}

void BatchInserter::write(int rowCount)
{
    QSqlQuery partial(m_db);
    QSqlQuery *q = &partial;
    // Only a full batch can use m_full: the statement's text depends on the row count.
    if (rowCount == m_batchRows) {
        if (!m_fullPrepared) {
            if (!m_full.prepare(statement(rowCount)))
                throw PlantError(QStringLiteral("%1: %2").arg(m_table.qualifiedName(),
                                                              m_full.lastError().text()));
            m_fullPrepared = true;
        }
        q = &m_full;
    } else if (!partial.prepare(statement(rowCount))) {
        throw PlantError(
            QStringLiteral("%1: %2").arg(m_table.qualifiedName(), partial.lastError().text()));
    }
    const int count = rowCount * int(m_table.columns.size());
    for (int i = 0; i < count; ++i)
        q->bindValue(i, m_pending.at(i));
    if (!q->exec())
        throw PlantError(QStringLiteral("%1: %2").arg(m_table.qualifiedName(),
                                                      q->lastError().text().simplified()));
    // Dropped only after exec() succeeded; a throw above leaves the rows pending.
    m_pending.remove(0, count);
}

} // namespace r20db::detail
