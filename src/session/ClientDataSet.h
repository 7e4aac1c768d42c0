// The in-memory data set the forms and the report read: every row of a
// query is fetched when it opens, fields are found by upper-case name, and
// values arrive typed the same on every backend whatever the driver
// returned (SQLite hands dates over as text and whole numbers as 64-bit).
//
// Column types: a statement declares the type of the columns whose driver
// type is not already right (dates, whole numbers, ...); undeclared columns
// follow the mapping rules below. Declaring a column the result lacks is an
// error, so a typo does not go unnoticed.
//
// Mapping rules for undeclared columns (by the driver's field description):
//   decimal with a scale of 1 or more      -> Double
//   decimal without scale, precision 1-2   -> SByte (8-bit)
//                                    3-4   -> Int16
//                                    5-8   -> Int32
//   date-time                              -> DateTime
//   anything else                          -> the driver's own type
#pragma once

#include "TaggedValue.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlField;
class QSqlRecord;

namespace r20 {
class Query;
}

enum class ProviderFlag {
    InUpdate = 0x1,
    InWhere = 0x2,
    InKey = 0x4,
    Hidden = 0x8
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

enum class FieldType {
    Auto, // only in declarations and loadRows: let the mapping rules decide
    SByte,
    Int16,
    Int32,
    Int64,
    Double,
    Date,     // QDate
    DateTime, // QDateTime, local time
    String,
    Blob,
    Boolean,
};

// The QMetaType a field of this type delivers (Auto -> UnknownType).
QMetaType::Type metaTypeOf(FieldType type);

struct ColumnType
{
    QString name; // compared without regard to case
    FieldType type;
};
using ColumnTypes = QList<ColumnType>;

class ClientDataSet;

class DataSetField
{
public:
    const QString &fieldName() const { return m_name; } // upper case
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }

    // Defaults: {InUpdate, InWhere}, not required.
    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags flags) { m_flags = flags; }
    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }

    // The value in the current record; null when the data set is empty.
    QVariant value() const;
    // Edits the current record in memory (converted to the field's type;
    // GeneralError when it does not convert or there is no current record).
    void setValue(const QVariant &value);
    bool isNull() const { return value().isNull(); }
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    TaggedValue asTagged() const { return TaggedValue::fromVariant(value()); }

private:
    friend class ClientDataSet;
    DataSetField(ClientDataSet *ds, int index, const QString &name, FieldType type)
        : m_ds(ds), m_index(index), m_name(name), m_type(type)
    {
    }
    ClientDataSet *m_ds;
    int m_index;
    QString m_name;
    FieldType m_type;
    ProviderFlags m_flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    bool m_required = false;
};

class ClientDataSet
{
public:
    explicit ClientDataSet(const QString &name = QString());
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet &) = delete;
    ClientDataSet &operator=(const ClientDataSet &) = delete;

    const QString &name() const { return m_name; }

    // Runs the query (its parameters bound beforehand) and fetches every
    // row; the cursor stands on the first row. Reopening keeps the provider
    // flags and required state of fields that keep their name. Throws what
    // the query throws, or GeneralError for a value that does not convert to
    // its declared type or a declared column that is not in the result; on
    // failure the data set is closed.
    void open(r20::Query &query, const ColumnTypes &declared = {});
    // Runs the query and adds its rows after the data set's, for a result
    // read a part at a time. The result must have the open data set's
    // columns (names, order and types, `declared` as for open()); GeneralError
    // otherwise, or when the data set is closed. The cursor stays where it
    // was (on the first row when there was none). On failure no row of the
    // part is added.
    void append(r20::Query &query, const ColumnTypes &declared = {});
    // Fills the data set from rows in memory (each row one value per
    // column); values are converted to the given types (Auto keeps them).
    void loadRows(const ColumnTypes &columns, const QList<QVariantList> &rows);
    void close();
    bool active() const { return m_active; }

    int fieldCount() const { return int(m_fields.size()); }
    DataSetField &field(int index);
    // Throws GeneralError "Field 'NAME' not found" (the name as asked).
    DataSetField &fieldByName(const QString &name);
    const DataSetField &fieldByName(const QString &name) const;
    DataSetField *findField(const QString &name);
    QStringList fieldNames() const;

    // Cursor. recNo() is 0-based; eof() is true past the last row and on an
    // empty data set.
    int recordCount() const { return int(m_rows.size()); }
    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    int recNo() const { return m_cursor; }
    void setRecNo(int row);

    // Row access without moving the cursor.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &fieldName) const;
    void setValue(int row, const QString &fieldName, const QVariant &value);

    // A driver value as a field of this type delivers it; GeneralError names
    // the field and the value when it does not convert. Null stays null (of
    // the field's type).
    static QVariant convert(const QVariant &raw, FieldType type, const QString &fieldName);
    // The mapping rules above for a field of a result.
    static FieldType mappedType(const QSqlField &field);
    // The columns of a result as open() types them: the mapping rules, the
    // declared types over them. GeneralError, naming `dataSet`, for a
    // declared column the result lacks.
    static ColumnTypes resultColumns(const QSqlRecord &record, const ColumnTypes &declared,
                                     const QString &dataSet);

private:
    friend class DataSetField;
    void checkRow(int row) const;
    void setFields(const QList<QPair<QString, FieldType>> &fields);
    // Fetches what the executed query returns, converted to the fields'
    // types, and closes it.
    QList<QVariantList> readRows(r20::Query &query);

    QString m_name;
    bool m_active = false;
    std::vector<std::unique_ptr<DataSetField>> m_fields;
    QList<QVariantList> m_rows;
    std::vector<QSet<QString>> m_textPools; // per column, see readRows
    int m_cursor = 0;
    bool m_eof = true;
};
