/*
 * Runs a search statement and copies its whole result into the in-memory data set, so that the
 * query can be closed before the grid uses the rows. The column types are worked out from the
 * result's record before any row is read, because each value is converted by its column's type.
 */
#include "SearchData.h"

#include "SearchCondition.h"
#include "session/Query.h"

#include <QSqlField>
#include <QSqlRecord>

namespace r20::lookup {

void SearchData::open(Connection &connection, const QStringList &lines, const QVariant &searchValue)
{
    close();
    Query q(connection);
    q.setSql(lines);
    if (searchValue.isValid() && q.hasParam(SearchParameter))
        q.bindValue(SearchParameter, searchValue);
    q.exec();
    const QSqlRecord rec = q.record();
    ColumnTypes columns;
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        columns.append({rec.fieldName(i), ClientDataSet::mappedType(rec.field(i))});
    }
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.append(ClientDataSet::convert(q.value(i), columns.at(i).type, columns.at(i).name));
        rows.append(std::move(row));
    }
    q.close();
    cds.loadRows(columns, rows);
    // Set last, so that a failure above leaves the names empty, as close() left them.
    columnNames = names;
}

void SearchData::close()
{
    cds.close();
    columnNames.clear();
}

} // namespace r20::lookup
