#pragma once

#include <QString>
#include <QVariant>

namespace r20::engine {

// The engine's only view of data: a sequence of rows with fields by name.
// The report adapts its data sets to this; tests feed VectorRowSource.
// Any method may throw; the exception aborts generation and reaches the
// caller of Report::generate().
class RowSource
{
public:
    virtual ~RowSource() = default;

    // Read at the start of every run of the body that uses the source, so a
    // handler may re-open (re-query) it between runs.
    virtual int rowCount() const = 0;

    // Whether `row` exists, asked before the engine prints it. A source that
    // reads its rows a part at a time reads the next part here, so that the
    // first page does not wait for the last row; rows already read stay.
    virtual bool hasRow(int row) { return row < rowCount(); }

    // Value of `field` in `row` (0-based, a row hasRow() has seen); a null QVariant for
    // SQL null. Field names are matched as the source wishes (the report's
    // data sets use upper case).
    virtual QVariant value(int row, const QString &field) const = 0;

    // The engine calls this when it moves to `row`, before raising the
    // events of the bands that print it, so handlers that read the
    // underlying data set see the row being printed.
    virtual void setCurrentRow(int row) { Q_UNUSED(row); }
};

} // namespace r20::engine
