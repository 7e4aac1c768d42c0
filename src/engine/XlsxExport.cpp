#include "XlsxExport.h"

#include "EngineError.h"
#include "XmlText.h"
#include "common/TempFileCleanup.h"
#include "common/TimingTotal.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace r20::engine {

namespace {

quint32 little(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Whether a ZIP archive lists "xl/workbook.xml" in its central directory:
// what makes a workbook of the archives an .xlsx, a .docx or a .jar all are.
// A damaged archive, or one in the 64-bit form no workbook we write needs,
// is not taken for a workbook.
bool holdsWorkbook(QIODevice &file)
{
    // The end record is in the last 22 bytes plus a comment of up to 64 KiB.
    const qint64 size = file.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + 22 > tail.size())
        return false;
    const quint32 directorySize = little(tail, end + 12, 4);
    const quint32 directoryAt = little(tail, end + 16, 4);
    if (directoryAt == 0xFFFFFFFFu || directorySize > (64u << 20) || qint64(directoryAt) + directorySize > size
        || !file.seek(directoryAt))
        return false;
    const QByteArray directory = file.read(directorySize);
    const QByteArray wanted = QByteArrayLiteral("xl/workbook.xml");
    for (qsizetype at = 0; at + 46 <= directory.size();) {
        if (!directory.mid(at, 4).startsWith("PK\x01\x02"))
            return false;
        const quint32 nameLength = little(directory, at + 28, 2);
        const quint32 extraLength = little(directory, at + 30, 2);
        const quint32 commentLength = little(directory, at + 32, 2);
        if (directory.mid(at + 46, nameLength) == wanted)
            return true;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return false;
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A cell's text as the workbook's XML must hold it for a spreadsheet to
// show it as typed. Characters XML 1.0 cannot hold (control characters but
// tab, line feed and carriage return; U+FFFE, U+FFFF; a lone surrogate) are
// written in the format's own escape, "_xHHHH_", and a text that already
// reads like one ("_x0041_") gets its underscore escaped ("_x005F_"), or a
// spreadsheet would show "A". Texts over the cell limit end in "…" at the
// limit; `cut` is set then.
QString cellText(const QString &text, bool &cut)
{
    QString shown = text;
    cut = shown.size() > kCellTextLimit;
    if (cut) {
        qsizetype keep = kCellTextLimit - 1;
        if (shown[keep - 1].isHighSurrogate())
            --keep; // never half a character
        shown = shown.left(keep) + QChar(0x2026);
    }
    // "_x" and four hex digits and "_": the underscore goes as "_x005F_".
    const auto typedEscape = [](const QString &t, qsizetype i) {
        return t[i] == u'_' && i + 6 < t.size() && t[i + 1] == u'x' && isHex(t[i + 2]) && isHex(t[i + 3])
               && isHex(t[i + 4]) && isHex(t[i + 5]) && t[i + 6] == u'_';
    };
    return rewriteForXml(
        shown,
        [](char16_t u) { return QStringLiteral("_x") + QString::number(u, 16).toUpper().rightJustified(4, u'0') + u'_'; },
        typedEscape);
}

} // namespace

OutputRules xlsxOutputRules(bool force, const QStringList &protectedFiles)
{
    // An .xlsx file is a ZIP archive that holds a workbook part.
    return OutputRules{QByteArrayLiteral("PK\x03\x04"), holdsWorkbook, QStringLiteral("uma planilha"), force,
                       protectedFiles};
}

namespace {

// Time spent writing workbooks, printed at exit when R20_TIMING is set, as
// the PDF writer's (the report bench reads both).
r20::TimingTotal &xlsxTimeTotal()
{
    static r20::TimingTotal total("xlsx");
    return total;
}

struct WorkbookCloser
{
    void operator()(lxw_workbook *w) const
    {
        if (w)
            workbook_close(w);
    }
};

QString failure(const QString &path, const QString &why)
{
    return QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(QDir::toNativeSeparators(path), why);
}

void check(lxw_error e, const QString &path, const QString &where)
{
    if (e != LXW_NO_ERROR)
        throw EngineError(failure(path, where + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(e))));
}

lxw_datetime excelDateTime(const QDateTime &t)
{
    lxw_datetime d{};
    d.year = t.date().year();
    d.month = t.date().month();
    d.day = t.date().day();
    d.hour = t.time().hour();
    d.min = t.time().minute();
    d.sec = t.time().second() + t.time().msec() / 1000.0;
    return d;
}

QString defaultFormat(XlsxColumn::Kind kind)
{
    switch (kind) {
    case XlsxColumn::Integer:
        return QStringLiteral("#,##0");
    case XlsxColumn::Number:
        return QStringLiteral("#,##0.000");
    case XlsxColumn::Date:
        return QStringLiteral("dd/mm/yyyy");
    case XlsxColumn::Text:
        break;
    }
    return QString();
}

// Writes one non-null value of `col` at (r, c); counts a text cut to the
// cell's limit in `cutTexts`.
lxw_error writeCell(lxw_worksheet *ws, lxw_row_t r, int c, const QVariant &v, const XlsxColumn &col, lxw_format *format,
                    const QString &path, const QString &sheetName, int &cutTexts)
{
    const auto cc = lxw_col_t(c);
    switch (col.kind) {
    case XlsxColumn::Text: {
        bool cut = false;
        const lxw_error e = worksheet_write_string(ws, r, cc, cellText(v.toString(), cut).toUtf8().constData(), format);
        cutTexts += cut ? 1 : 0;
        return e;
    }
    case XlsxColumn::Integer:
    case XlsxColumn::Number: {
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok)
            throw EngineError(failure(path, QStringLiteral("'%1' não é um número (folha '%2', coluna '%3')")
                                                .arg(v.toString(), sheetName, col.title)));
        return worksheet_write_number(ws, r, cc, n, format);
    }
    case XlsxColumn::Date: {
        const QDateTime t = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        if (!t.isValid())
            throw EngineError(failure(path, QStringLiteral("'%1' não é uma data (folha '%2', coluna '%3')")
                                                .arg(v.toString(), sheetName, col.title)));
        lxw_datetime d = excelDateTime(t);
        return worksheet_write_datetime(ws, r, cc, &d, format);
    }
    }
    return LXW_NO_ERROR;
}

// Column widths, formats and the header row; the formats of the columns, in
// order (null where the column has none).
QList<lxw_format *> writeColumns(lxw_workbook *book, lxw_worksheet *ws, lxw_format *header, const XlsxSheet &sheet,
                                 const QString &path)
{
    QList<lxw_format *> formats;
    for (int c = 0; c < int(sheet.columns.size()); ++c) {
        const XlsxColumn &col = sheet.columns[c];
        lxw_format *f = nullptr;
        const QString fmt = col.format.isEmpty() ? defaultFormat(col.kind) : col.format;
        if (!fmt.isEmpty()) {
            f = workbook_add_format(book);
            format_set_num_format(f, fmt.toUtf8().constData());
        }
        formats << f;
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width, f), path, sheet.name);
        bool cut = false;
        check(worksheet_write_string(ws, 0, lxw_col_t(c), cellText(col.title, cut).toUtf8().constData(), header), path,
              sheet.name);
    }
    return formats;
}

// One sheet: header row, rows, frozen header and filter. Returns how many
// texts were cut.
int writeSheet(lxw_workbook *book, lxw_format *header, const XlsxSheet &sheet, const QString &path)
{
    int cutTexts = 0;
    const QByteArray name = sheet.name.toUtf8();
    if (workbook_validate_sheet_name(book, name.constData()) != LXW_NO_ERROR)
        throw EngineError(failure(path, QStringLiteral("nome de folha inválido '%1'").arg(sheet.name)));
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        throw EngineError(failure(path, QStringLiteral("folha '%1'").arg(sheet.name)));
    const int ncols = int(sheet.columns.size());
    const QList<lxw_format *> formats = writeColumns(book, ws, header, sheet, path);
    lxw_row_t r = 1;
    for (const QVariantList &row : sheet.rows) {
        if (row.size() != ncols)
            throw EngineError(failure(path, QStringLiteral("linha %1 da folha '%2' com %3 valores, esperado %4")
                                                .arg(r + 1)
                                                .arg(sheet.name)
                                                .arg(row.size())
                                                .arg(ncols)));
        for (int c = 0; c < ncols; ++c) {
            if (!row[c].isNull())
                check(writeCell(ws, r, c, row[c], sheet.columns[c], formats[c], path, sheet.name, cutTexts), path,
                      sheet.name);
        }
        ++r;
    }
    if (ncols > 0) {
        worksheet_freeze_panes(ws, 1, 0);
        check(worksheet_autofilter(ws, 0, 0, r - 1, lxw_col_t(ncols - 1)), path, sheet.name);
    }
    return cutTexts;
}

// Copies the finished workbook to `path` through OutputFile.
void copyToOutput(const QByteArray &bookPath, const QString &path, const OutputRules &rules)
{
    QFile built(QFile::decodeName(bookPath));
    if (!built.open(QIODevice::ReadOnly))
        throw EngineError(failure(path, built.errorString()));
    OutputFile output(path, rules);
    QIODevice *out = output.device();
    QByteArray chunk;
    while (!(chunk = built.read(1 << 16)).isEmpty()) {
        if (out->write(chunk) != chunk.size())
            break; // commit() reports the device's error
    }
    if (built.error() != QFile::NoError)
        throw EngineError(failure(path, built.errorString()));
    output.commit();
}

} // namespace

int writeXlsx(const QList<XlsxSheet> &sheets, const QString &path, const OutputRules &rules)
{
    int cutTexts = 0;
    const r20::TimingClock clock(xlsxTimeTotal());

    // Checked before any work, and again by OutputFile when it opens.
    checkOutputPath(path, rules);
    // libxlsxwriter writes only to a named file: it builds the workbook in a
    // private folder, and OutputFile then puts it in place (or into a pipe).
    std::optional<r20::SignalsHeld> held(std::in_place);
    QTemporaryDir work;
    if (!work.isValid())
        throw EngineError(failure(path, work.errorString()));
    const QByteArray bookPath = QFile::encodeName(work.filePath(QStringLiteral("book.xlsx")));
    // A TERM, INT or HUP meanwhile removes them as the end of this scope does.
    const QByteArray workPath = QFile::encodeName(work.path());
    const r20::TempFileGuard workGuard(workPath.constData(), r20::TempFileCleanup::Folder);
    const r20::TempFileGuard bookGuard(bookPath.constData());
    held.reset();
    QByteArray tmpdir = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    {
        std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new_opt(bookPath.constData(), &options));
        if (!book)
            throw EngineError(failure(path, QStringLiteral("sem memória para a planilha")));
        lxw_format *header = workbook_add_format(book.get());
        format_set_bold(header);
        format_set_bottom(header, LXW_BORDER_THIN);

        for (const XlsxSheet &sheet : sheets)
            cutTexts += writeSheet(book.get(), header, sheet, path);
        const lxw_error closed = workbook_close(book.release());
        check(closed, path, QStringLiteral("workbook"));
    }

    copyToOutput(bookPath, path, rules);
    return cutTexts;
}

} // namespace r20::engine
