// A table model over the rows of a search dialog's data set.
//
// Each model column shows one field, bound by name; an unbound column is
// empty (the dialog hides it). One column may be the tick column: it shows
// its field as a check box, checked when the value reads "1", and a click
// writes 1 or 0 into the in-memory row (never into the database). All other
// cells are read-only.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace r20::lookup {

class SearchData;

class DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The display text of a row's field, for any column; see rowText().
    static constexpr int FieldTextRole = Qt::UserRole + 1;

    explicit DataSetTableModel(SearchData &data, QObject *parent = nullptr);

    // Fixed set of columns, each bound to a field name (compared without
    // regard to case) or left empty; checkColumn -1 for none.
    void setColumns(const QStringList &fieldNames, int checkColumn = -1);
    // One column per field of the data set, in result order.
    void bindAllFields();
    // Field bound to a column; empty when unbound.
    QString columnField(int column) const;
    // Re-reads the data set (after it opened, closed or changed in bulk).
    void reload();
    // Tells the view that the tick column of every row changed.
    void ticksChanged();

    // Display text of a value: dates with the short date format, numbers with
    // the locale's decimal separator, null as empty text.
    static QString displayText(const QVariant &value);
    // The display text of the named field in a row (empty when absent).
    QString rowText(int row, const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    int fieldIndex(int column) const;

    SearchData &m_data;
    QStringList m_fields;
    int m_checkColumn = -1;
    bool m_allFields = true;
};

} // namespace r20::lookup
