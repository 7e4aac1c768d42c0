/*
 * Keeps a query's result in memory as typed rows with a cursor, and lets fields read and write the
 * row under it. open() derives the columns from the driver's description and the caller's declared
 * types, builds the fields, then reads the rows; append() adds rows with identical columns, and
 * loadRows() takes rows that are already in memory. Cells pass through convert() on each of these
 * paths and on both setters, so a stored value has its field's type, except under Auto, which
 * keeps what it is given. Access goes either through the cursor or by row number, over the same
 * m_rows.
 */
#include "ClientDataSet.h"

#include "Errors.h"
#include "Query.h"

#include "db/plantdates.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>

#include <cmath>
#include <limits>

using r20::GeneralError;

// Gives the Qt type used to build a typed null. Auto has no type of its own and gives UnknownType,
// which makes an invalid QVariant.
QMetaType::Type metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::SByte:
        return QMetaType::SChar;
    case FieldType::Int16:
        return QMetaType::Short;
    case FieldType::Int32:
        return QMetaType::Int;
    case FieldType::Int64:
        return QMetaType::LongLong;
    case FieldType::Double:
        return QMetaType::Double;
    case FieldType::Date:
        return QMetaType::QDate;
    case FieldType::DateTime:
        return QMetaType::QDateTime;
    case FieldType::String:
        return QMetaType::QString;
    case FieldType::Blob:
        return QMetaType::QByteArray;
    case FieldType::Boolean:
        return QMetaType::Bool;
    case FieldType::Auto:
        break;
    }
    return QMetaType::UnknownType;
}

// ---- DataSetField ---------------------------------------------------------

QVariant DataSetField::value() const
{
    // Reading without a current row is not an error: a closed or empty set gives a null of the
    // field's type, so asInteger() returns 0 and asString() an empty text. setValue() throws in
    // the same situation.
    if (!m_ds->m_active || m_ds->m_rows.isEmpty() || m_ds->m_cursor < 0
        || m_ds->m_cursor >= m_ds->m_rows.size())
        return QVariant(QMetaType(metaTypeOf(m_type)));
    return m_ds->m_rows.at(m_ds->m_cursor).at(m_index);
}

void DataSetField::setValue(const QVariant &v)
{
    if (!m_ds->m_active || m_ds->m_cursor < 0 || m_ds->m_cursor >= m_ds->m_rows.size())
        throw GeneralError(QStringLiteral("%1: no current record").arg(m_ds->m_name));
    // The value is converted before it is stored; one that does not fit the field's type throws
    // and leaves the cell as it was.
    m_ds->m_rows[m_ds->m_cursor][m_index] = ClientDataSet::convert(v, m_type, m_name);
}

// A null and an empty text both come back as an empty string; a caller that must tell them apart
// has to look at value(). Dates take TaggedValue's text form instead of QVariant's.
QString DataSetField::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    if (m_type == FieldType::Date || m_type == FieldType::DateTime)
        return TaggedValue::fromVariant(v).toString();
    return v.toString();
}

int DataSetField::asInteger() const { return value().toInt(); }
double DataSetField::asFloat() const { return value().toDouble(); }

QDate DataSetField::asDate() const
{
    // Auto fields may hold either kind of date, so the stored value's type is tested, not m_type.
    // The time of day is dropped.
    const QVariant v = value();
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QDateTime DataSetField::asDateTime() const
{
    const QVariant v = value();
    // A plain date becomes the first moment of that day in local time.
    if (v.metaType().id() == QMetaType::QDate)
        return v.isNull() ? QDateTime() : v.toDate().startOfDay();
    return v.toDateTime();
}

// ---- ClientDataSet --------------------------------------------------------

ClientDataSet::ClientDataSet(const QString &name) : m_name(name) {}
ClientDataSet::~ClientDataSet() = default;

namespace {

QString describe(const QVariant &v)
{
    // Cut to 60 characters so that a long text or blob does not flood the error message.
    return v.toString().left(60);
}

[[noreturn]] void notConvertible(const QVariant &raw, const char *what, const QString &field)
{
    throw GeneralError(QStringLiteral("Field '%1': '%2' is not a valid %3 value")
                           .arg(field, describe(raw), QLatin1String(what)));
}

// Turns a raw value into a whole number or throws; a fraction is refused, not rounded. "12" and
// "12.0" both give 12, while "12.5" throws.
qint64 wholeNumber(const QVariant &raw, const QString &field)
{
    bool ok = false;
    const int id = raw.metaType().id();
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QString s = raw.toString().trimmed();
        // The integer parse comes first because a double holds whole numbers exactly just up to
        // 2^53: 9007199254740993 read as a double would become 9007199254740992.
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        notConvertible(raw, "integer", field);
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = raw.toDouble();
        // The bound of 9.2e18 lies a little below 2^63, about 9.223e18, so the cast to qint64
        // cannot overflow. Infinity and NaN are refused as well.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.2e18)
            notConvertible(raw, "integer", field);
        return qint64(d);
    }
    if (id == QMetaType::Bool)
        return raw.toBool() ? 1 : 0;
    const qint64 n = raw.toLongLong(&ok);
    if (!ok)
        notConvertible(raw, "integer", field);
    return n;
}

// Checks the range before narrowing: 200 for a qint8 field throws, where a bare cast would store
// -56.
template <typename T>
QVariant ranged(qint64 n, const QVariant &raw, const QString &field)
{
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
        throw GeneralError(QStringLiteral("Field '%1': value %2 is out of range")
                               .arg(field, describe(raw)));
    return QVariant::fromValue(T(n));
}

QDateTime dateTimeOf(const QVariant &raw, const QString &field)
{
    switch (raw.metaType().id()) {
    case QMetaType::QDateTime:
        // Converted to local time first, because a Date field then takes the day from it. At
        // UTC-3, 01:00 UTC on 2 March is 22:00 on 1 March, and the field holds 1 March.
        return raw.toDateTime().toLocalTime();
    case QMetaType::QDate:
        return raw.toDate().startOfDay();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QDateTime dt = r20db::parseSqliteDate(raw.toString().trimmed());
        if (!dt.isValid())
            notConvertible(raw, "date", field);
        return dt;
    }
    default:
        notConvertible(raw, "date", field);
    }
}

} // namespace

// The single gate from raw values to stored ones: it returns the field's type or throws an error
// naming the field.
QVariant ClientDataSet::convert(const QVariant &raw, FieldType type, const QString &field)
{
    if (type == FieldType::Auto)
        return raw;
    // Nulls are settled before the switch, because the number and date helpers would reject them.
    // An empty text that is not null gets no such treatment: a numeric field throws on it.
    if (raw.isNull())
        return QVariant(QMetaType(metaTypeOf(type)));
    switch (type) {
    case FieldType::SByte:
        return ranged<qint8>(wholeNumber(raw, field), raw, field);
    case FieldType::Int16:
        return ranged<qint16>(wholeNumber(raw, field), raw, field);
    case FieldType::Int32:
        return ranged<qint32>(wholeNumber(raw, field), raw, field);
    case FieldType::Int64:
        return QVariant::fromValue(wholeNumber(raw, field));
    case FieldType::Double: {
        bool ok = false;
        const double d = raw.metaType().id() == QMetaType::QString
                             ? raw.toString().trimmed().toDouble(&ok)
                             : raw.toDouble(&ok);
        if (!ok)
            notConvertible(raw, "floating-point", field);
        return QVariant(d);
    }
    case FieldType::Date:
        return QVariant(dateTimeOf(raw, field).date());
    case FieldType::DateTime:
        return QVariant(dateTimeOf(raw, field));
    case FieldType::String:
        return QVariant(raw.toString());
    case FieldType::Blob:
        return QVariant(raw.toByteArray());
    case FieldType::Boolean:
        return QVariant(raw.toBool());
    case FieldType::Auto:
        break;
    }
    return raw;
}

// Picks a field type from the column's description, not from its values, so a column has the same
// type whether the result has rows or not. Driver types without a case here become String.
FieldType ClientDataSet::mappedType(const QSqlField &f)
{
    const int id = f.metaType().id();
    // The drivers describe a decimal by its digits (length) and scale
    // (precision); -1 means "not known", as for float columns.
    const bool isDecimal = id == QMetaType::Double && f.precision() >= 0 && f.length() > 0
                           && f.length() <= 38;
    if (isDecimal && f.precision() >= 1)
        return FieldType::Double;
    // Each limit keeps the largest number of that many digits within the type: 99 fits a qint8,
    // 9999 a qint16 and 99999999 a qint32. A whole decimal of 9 or more digits falls through to
    // the switch and stays Double, as does one with a scale, such as 10 digits with 2 decimals.
    if (isDecimal && f.precision() == 0) {
        if (f.length() <= 2)
            return FieldType::SByte;
        if (f.length() <= 4)
            return FieldType::Int16;
        if (f.length() <= 8)
            return FieldType::Int32;
    }
    switch (id) {
    case QMetaType::Short:
        return FieldType::Int16;
    case QMetaType::Int:
    case QMetaType::UShort:
        return FieldType::Int32;
    case QMetaType::LongLong:
    // An unsigned 32-bit value can exceed the Int32 maximum, so it takes the next wider type;
    // UShort goes to Int32 for the same reason.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FieldType::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Double;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::String;
    }
}

// Replaces the field objects; a field's index is its column position in the rows. The old objects
// are destroyed on return, so a reference or pointer taken from field() or findField() does not
// outlive a new open() or loadRows().
void ClientDataSet::setFields(const QList<QPair<QString, FieldType>> &fields)
{
    std::vector<std::unique_ptr<DataSetField>> old;
    old.swap(m_fields);
    for (int i = 0; i < fields.size(); ++i) {
        std::unique_ptr<DataSetField> f(
            new DataSetField(this, i, fields.at(i).first, fields.at(i).second));
        for (const auto &o : old) {
            // Flags and the required mark set on a field carry over to the new field of the same
            // name, so they survive a reopen.
            if (o->m_name == f->m_name) {
                f->m_flags = o->m_flags;
                f->m_required = o->m_required;
            }
        }
        m_fields.push_back(std::move(f));
    }
}

// Closes first and sets m_active last, so a failing statement or conversion leaves the set closed
// and without rows.
void ClientDataSet::open(r20::Query &query, const ColumnTypes &declared)
{
    close();
    query.exec();
    QList<QPair<QString, FieldType>> fields;
    for (const ColumnType &c : resultColumns(query.record(), declared, m_name))
        fields.append({c.name, c.type});
    // The fields must exist before readRows(), which takes the column count and the target types
    // from them.
    setFields(fields);
    m_rows = readRows(query);
    m_active = true;
    first();
}

// Adds a further result to an open set, for data fetched in parts. The columns must agree in
// number, order, name and type, so a caller passes declared types that lead to the same columns as
// in open().
void ClientDataSet::append(r20::Query &query, const ColumnTypes &declared)
{
    if (!m_active)
        throw GeneralError(QStringLiteral("%1: rows appended to a closed data set").arg(m_name));
    query.exec();
    const ColumnTypes columns = resultColumns(query.record(), declared, m_name);
    bool same = columns.size() == fieldCount();
    for (int i = 0; same && i < columns.size(); ++i)
        same = columns.at(i).name == m_fields[size_t(i)]->m_name && columns.at(i).type == m_fields[size_t(i)]->m_type;
    if (!same)
        throw GeneralError(QStringLiteral("%1: the appended rows' columns are not the data set's").arg(m_name));
    // The new rows are read and converted in full before m_rows is touched, so a failure here adds
    // none of them.
    QList<QVariantList> rows = readRows(query);
    const bool wasEmpty = m_rows.isEmpty();
    m_rows.reserve(m_rows.size() + rows.size());
    for (QVariantList &row : rows)
        m_rows.append(std::move(row));
    // An empty set stood at its end, so the cursor is put on the first new row. Otherwise cursor
    // and m_eof stay as they were: a set already walked to its end remains there until setRecNo()
    // or first() moves it.
    if (wasEmpty)
        first();
}

QList<QVariantList> ClientDataSet::readRows(r20::Query &query)
{
    // Texts repeat down a column (the inspection service's line, the user,
    // the conservation, the destination): each distinct text of a column is
    // held once and shared by the rows that have it, so a long result costs
    // its distinct texts rather than a copy per row; appended rows share the
    // same texts. A column of mostly distinct texts stops being pooled past
    // a bound.
    constexpr qsizetype kMaxPooledTexts = 4096;
    const int n = fieldCount();
    // Resizing keeps the pools filled by earlier calls, which lets appended rows share texts with
    // the first ones; close() empties them.
    m_textPools.resize(size_t(n));
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const DataSetField &f = *m_fields[size_t(i)];
            QVariant v = convert(query.value(i), f.m_type, f.m_name);
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                QSet<QString> &pool = m_textPools[size_t(i)];
                const QString texto = v.toString();
                // On a hit the cell takes the pooled string, whose buffer Qt shares implicitly:
                // 10,000 rows with three distinct texts in a column hold three buffers. Once the
                // pool is full, known texts are still shared and new ones stay with their own row.
                if (const auto it = pool.constFind(texto); it != pool.cend())
                    v = QVariant(*it);
                else if (pool.size() < kMaxPooledTexts)
                    pool.insert(texto);
            }
            row.append(std::move(v));
        }
        rows.append(std::move(row));
    }
    query.close();
    return rows;
}

// Starts from the driver's types under upper-case names, then lets the declared types override
// them, matching names without regard to case.
ColumnTypes ClientDataSet::resultColumns(const QSqlRecord &record, const ColumnTypes &declared,
                                         const QString &dataSet)
{
    ColumnTypes columns;
    for (int i = 0; i < record.count(); ++i)
        columns.append({record.fieldName(i).toUpper(), mappedType(record.field(i))});
    for (const ColumnType &d : declared) {
        bool found = false;
        for (ColumnType &c : columns) {
            if (c.name.compare(d.name, Qt::CaseInsensitive) == 0) {
                // Declaring a column as Auto keeps the mapped type but still demands that the
                // column be in the result. There is no break, so columns with the same name all
                // take the declared type.
                if (d.type != FieldType::Auto)
                    c.type = d.type;
                found = true;
            }
        }
        if (!found)
            throw GeneralError(QStringLiteral("%1: declared column '%2' is not in the result")
                                   .arg(dataSet, d.name));
    }
    return columns;
}

// Fills the set without a query. The column types are taken as given, so Auto fields are possible
// here, while open() yields none because mappedType() does not return Auto.
void ClientDataSet::loadRows(const ColumnTypes &columns, const QList<QVariantList> &rows)
{
    close();
    QList<QPair<QString, FieldType>> fields;
    for (const ColumnType &c : columns)
        fields.append({c.name.toUpper(), c.type});
    setFields(fields);
    QList<QVariantList> converted;
    for (const QVariantList &row : rows) {
        // A row of the wrong length would shift or lack cells that the fields address by index, so
        // it is refused. Rows gather in a separate list, and a throw leaves the set closed.
        if (row.size() != columns.size())
            throw GeneralError(QStringLiteral("%1: a row has %2 values for %3 fields")
                                   .arg(m_name)
                                   .arg(row.size())
                                   .arg(columns.size()));
        QVariantList out;
        for (int i = 0; i < row.size(); ++i)
            out.append(convert(row.at(i), fields.at(i).second, fields.at(i).first));
        converted.append(std::move(out));
    }
    m_rows = std::move(converted);
    m_active = true;
    first();
}

// The fields are kept, so their names can still be looked up and setFields() can carry their flags
// into the next open. With m_eof true, next() on a closed set does nothing.
void ClientDataSet::close()
{
    m_rows.clear();
    m_textPools.clear();
    m_active = false;
    m_cursor = 0;
    m_eof = true;
}

DataSetField &ClientDataSet::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw GeneralError(QStringLiteral("%1: field index %2 out of range").arg(m_name).arg(index));
    return *m_fields[size_t(index)];
}

// Searches in column order without regard to case; with duplicate names the first column wins.
// Returns nullptr when there is no match, where fieldByName() throws.
DataSetField *ClientDataSet::findField(const QString &name)
{
    for (auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

DataSetField &ClientDataSet::fieldByName(const QString &name)
{
    if (DataSetField *f = findField(name))
        return *f;
    throw GeneralError(m_name.isEmpty()
                           ? QStringLiteral("Field '%1' not found").arg(name)
                           : QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
}

const DataSetField &ClientDataSet::fieldByName(const QString &name) const
{
    // The cast serves to share the lookup and its error text; the lookup changes nothing in the
    // set.
    return const_cast<ClientDataSet *>(this)->fieldByName(name);
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out.append(f->m_name);
    return out;
}

void ClientDataSet::first()
{
    m_cursor = 0;
    m_eof = m_rows.isEmpty();
}

void ClientDataSet::next()
{
    if (m_eof)
        return;
    // At the end the cursor stays on the last row and m_eof alone changes, so fields still read
    // that row. With three rows the cursor goes 0, 1, 2, and the third call sets m_eof.
    if (m_cursor + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    ++m_cursor;
}

void ClientDataSet::last()
{
    m_cursor = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
    // Being on the last row is not yet the end: m_eof stays false while there are rows, and the
    // following next() sets it.
    m_eof = m_rows.isEmpty();
}

// Rows count from 0. Clearing m_eof lets a walk resume with next() from this row, even after the
// end was reached.
void ClientDataSet::setRecNo(int row)
{
    checkRow(row);
    m_cursor = row;
    m_eof = false;
}

void ClientDataSet::checkRow(int row) const
{
    // No separate test for a closed set is needed, because close() drops the rows and each number
    // is then out of range.
    if (row < 0 || row >= m_rows.size())
        throw GeneralError(QStringLiteral("%1: record %2 out of range").arg(m_name).arg(row));
}

// Reads by position and leaves the cursor alone, so it can be used in the middle of a walk.
QVariant ClientDataSet::value(int row, int column) const
{
    checkRow(row);
    if (column < 0 || column >= fieldCount())
        throw GeneralError(QStringLiteral("%1: field index %2 out of range").arg(m_name).arg(column));
    return m_rows.at(row).at(column);
}

QVariant ClientDataSet::value(int row, const QString &fieldName) const
{
    // The name is searched on each call; a loop over many rows does less work by taking the index
    // once.
    return value(row, this->fieldByName(fieldName).index());
}

// Writes a given row without moving the cursor, with the same conversion as
// DataSetField::setValue().
void ClientDataSet::setValue(int row, const QString &fieldName, const QVariant &v)
{
    checkRow(row);
    DataSetField &f = fieldByName(fieldName);
    m_rows[row][f.index()] = convert(v, f.dataType(), f.fieldName());
}
