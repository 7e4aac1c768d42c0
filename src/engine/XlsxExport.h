// A workbook of plain tables (one header row, then data rows), written with
// libxlsxwriter through OutputFile like every other output of the engine.
#pragma once

#include "OutputFile.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace r20::engine {

// The rules for a spreadsheet output: replaces only an existing workbook
// (a ZIP file) or an empty file unless `force`; never one of
// `protectedFiles`.
OutputRules xlsxOutputRules(bool force = false, const QStringList &protectedFiles = {});

// The most characters a spreadsheet keeps in one cell.
inline constexpr int kCellTextLimit = 32767;

struct XlsxColumn
{
    enum Kind {
        Text,
        Integer,
        Number,
        Date
    };
    QString title;
    Kind kind = Text;
    // Excel display format of the cells (Integer, Number, Date); empty:
    // "#,##0", "#,##0.000" and "dd/mm/yyyy".
    QString format;
    double width = 12; // in characters of the default font
};

struct XlsxSheet
{
    QString name;
    QList<XlsxColumn> columns;
    // One QVariantList per row, one value per column: a null value leaves
    // the cell empty; Integer and Number cells take numbers, Date cells a
    // QDate or QDateTime (its time of day kept in the value).
    QList<QVariantList> rows;
};

// Writes the sheets, each with a bold, frozen header row, an autofilter
// over its columns and the columns' widths, to `path` through OutputFile:
// the file is replaced whole or not at all. Throws EngineError when the
// path is refused, a value does not fit its column's kind, or the workbook
// cannot be written (with the reason); the previous file is then untouched.
// A text longer than kCellTextLimit is written cut, ending in "…"; returns
// how many were.
int writeXlsx(const QList<XlsxSheet> &sheets, const QString &path, const OutputRules &rules = xlsxOutputRules());

} // namespace r20::engine
