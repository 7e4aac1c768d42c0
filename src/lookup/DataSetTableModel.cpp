/*
 * Presents the rows of a SearchData's data set as a flat Qt table without keeping a copy of them.
 * Each cell request resolves the model column through fieldIndex, reads the value from the data
 * set and formats it with displayText; setColumns and bindAllFields decide how columns map to
 * fields. Nothing here listens to the data set, so whoever changes it must call reload or
 * ticksChanged afterwards. The model holds a reference, so the SearchData must outlive it.
 */
#include "DataSetTableModel.h"

#include "SearchData.h"
#include "session/TaggedValue.h"

namespace r20::lookup {

DataSetTableModel::DataSetTableModel(SearchData &data, QObject *parent)
    : QAbstractTableModel(parent), m_data(data)
{
}

void DataSetTableModel::setColumns(const QStringList &fieldNames, int checkColumn)
{
    beginResetModel();
    m_allFields = false;
    m_fields = fieldNames;
    m_checkColumn = checkColumn;
    endResetModel();
}

void DataSetTableModel::bindAllFields()
{
    beginResetModel();
    m_allFields = true;
    m_fields.clear();
    // Cleared so that a column number left from setColumns does not turn an ordinary field into a
    // check box.
    m_checkColumn = -1;
    endResetModel();
}

QString DataSetTableModel::columnField(int column) const
{
    if (m_allFields)
        return column >= 0 && column < m_data.columnNames.size() ? m_data.columnNames.at(column)
                                                                 : QString();
    return column >= 0 && column < m_fields.size() ? m_fields.at(column) : QString();
}

void DataSetTableModel::reload()
{
    // The empty reset is enough because cells are read on demand, so views merely have to ask
    // again. It also drops a view's selection, which the narrower signal in ticksChanged does not.
    beginResetModel();
    endResetModel();
}

void DataSetTableModel::ticksChanged()
{
    const int rows = rowCount();
    if (m_checkColumn >= 0 && rows > 0)
        emit dataChanged(index(0, m_checkColumn), index(rows - 1, m_checkColumn),
                         {Qt::CheckStateRole, Qt::DisplayRole});
}

QString DataSetTableModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    return TaggedValue::fromVariant(value).toString();
}

int DataSetTableModel::fieldIndex(int column) const
{
    // With all fields bound, the column number is itself the field index, so columns that share a
    // name still reach their own fields.
    if (m_allFields)
        return column >= 0 && column < m_data.columnNames.size() ? column : -1;
    const QString name = columnField(column);
    if (name.isEmpty() || !m_data.cds.active())
        return -1;
    const DataSetField *f = m_data.cds.findField(name);
    return f ? f->index() : -1;
}

// Looks the field up by name in the data set, so it need not be bound to a model column. The row
// is a bare number here, hence the explicit range check.
QString DataSetTableModel::rowText(int row, const QString &fieldName) const
{
    if (!m_data.cds.active() || row < 0 || row >= m_data.cds.recordCount())
        return QString();
    const DataSetField *f = m_data.cds.findField(fieldName);
    return f ? displayText(m_data.cds.value(row, f->index())) : QString();
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_data.cds.active())
        return 0;
    return m_data.cds.recordCount();
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_allFields ? int(m_data.columnNames.size()) : int(m_fields.size());
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex compares the row with rowCount, which is 0 for a closed data set, so the read
    // below is not reached then.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = fieldIndex(index.column());
    const QVariant value = field >= 0 ? m_data.cds.value(index.row(), field) : QVariant();
    const bool tick = index.column() == m_checkColumn;
    switch (role) {
    case Qt::DisplayRole:
        // The tick column shows only its box.
        return tick ? QVariant() : QVariant(displayText(value));
    case FieldTextRole:
        return displayText(value);
    case Qt::CheckStateRole:
        if (!tick)
            return {};
        return displayText(value) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (tick)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

bool DataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An invalid index has column -1, which equals m_checkColumn when there is no tick column;
    // checkIndex is what rejects that case.
    if (role != Qt::CheckStateRole || index.column() != m_checkColumn
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int field = fieldIndex(index.column());
    if (field < 0)
        return false;
    // Qt::Checked is 2, so a partial state (1) is stored as 0, just like unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    m_data.cds.setValue(index.row(), m_data.cds.field(field).fieldName(), checked ? 1 : 0);
    emit dataChanged(index, index, {Qt::CheckStateRole, Qt::DisplayRole, FieldTextRole});
    return true;
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The box can be clicked only if its field resolves, the same condition setData needs in order
    // to store the tick.
    if (index.column() == m_checkColumn && fieldIndex(index.column()) >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    if (section == m_checkColumn)
        return QString();
    // Titles are the caller's column aliases.
    const int field = fieldIndex(section);
    // While a named column has no field index, for instance before the data set opens, its bound
    // name serves as the title.
    return field >= 0 ? m_data.columnNames.value(field) : columnField(section);
}

} // namespace r20::lookup
