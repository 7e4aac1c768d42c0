// The workbook writer: a value that does not fit its column, a sheet name a
// workbook cannot hold or a path it may not replace is an error naming it,
// and the previous file stays as it was; a good workbook replaces it whole.
#include "engine/EngineError.h"
#include "engine/XlsxExport.h"
#include "tests/common/filebytes.h"
#include "tests/common/xlsxparts.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace r20::engine;
using r20test::sharedStrings;
using r20test::zipMember;

namespace {

// Builds a sheet whose four columns cover integer, date, number and text. Rows go in unchecked, so
// a test can pass one that is short or holds the wrong type and leave the refusal to the writer.
// Values in a row must follow the column order.
XlsxSheet sheet(const QList<QVariantList> &rows, const QString &name = QStringLiteral("Saídas"))
{
    XlsxSheet s;
    s.name = name;
    s.columns = {{QStringLiteral("O.P."), XlsxColumn::Integer, QStringLiteral("0"), 9},
                 {QStringLiteral("Data"), XlsxColumn::Date, {}, 12},
                 {QStringLiteral("Peso"), XlsxColumn::Number, {}, 12},
                 {QStringLiteral("Destino"), XlsxColumn::Text, {}, 20}};
    s.rows = rows;
    return s;
}

// A ZIP archive of empty stored members: enough for what tells a workbook
// from the other ZIP-based files (CRCs are not read there).
QByteArray zipOf(const QList<QByteArray> &names)
{
    // Appends v with its low byte first: le(b, 20, 2) gives 0x14 0x00. Bytes past the fourth are
    // written as zero instead of shifted, since shifting a 32-bit value by 32 or more is
    // undefined. That lets one call blank a run of fields.
    auto le = [](QByteArray &b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char(i < 4 ? (v >> (8 * i)) & 0xFF : 0));
    };
    QByteArray local, directory;
    for (const QByteArray &name : names) {
        // Taken before the header is appended, because the directory entry must point back to
        // where this member starts. The first is at 0; after "[Content_Types].xml" (19 bytes
        // behind a 30-byte header) the second is at 49.
        const quint32 at = quint32(local.size());
        local += QByteArrayLiteral("PK\x03\x04");
        le(local, 20, 2);
        // These 20 zero bytes also set the method to stored and both sizes to 0, so the next
        // header follows the name directly.
        le(local, 0, 2 + 2 + 2 + 2 + 4 + 4 + 4); // flags, method, time, date, crc, sizes
        le(local, quint32(name.size()), 2);
        le(local, 0, 2);
        local += name;
        directory += QByteArrayLiteral("PK\x01\x02");
        le(directory, 20, 2);
        le(directory, 20, 2);
        le(directory, 0, 2 + 2 + 2 + 2 + 4 + 4 + 4);
        le(directory, quint32(name.size()), 2);
        le(directory, 0, 2 + 2 + 2 + 2 + 4); // extra, comment, disk, attributes
        le(directory, at, 4);
        directory += name;
    }
    QByteArray zip = local + directory;
    // The 22-byte end record: disk numbers, the member count twice, then the directory's size and
    // its offset. The directory starts right after the members, so that offset is the size of the
    // local part. The closing zero is the comment length.
    zip += QByteArrayLiteral("PK\x05\x06");
    le(zip, 0, 4);
    le(zip, quint32(names.size()), 2);
    le(zip, quint32(names.size()), 2);
    le(zip, quint32(directory.size()), 4);
    le(zip, quint32(local.size()), 4);
    le(zip, 0, 2);
    return zip;
}

// The earlier file that a refused write must leave byte for byte, and the source of the cut
// archive below.
const QByteArray kOld = zipOf({"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"});

} // namespace

class TstXlsxExport : public QObject
{
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QList<XlsxSheet>>("sheets");
        QTest::addColumn<QString>("errorHas");
        const QVariantList good{1030, QDate(2026, 11, 16), 53.966, QStringLiteral("CHINA")};
        QTest::newRow("a row short of a cell")
            << QList<XlsxSheet>{sheet({good, {1031, QDate(2026, 11, 16), 1.5}})} << "linha 3";
        QTest::newRow("text in a number column")
            << QList<XlsxSheet>{sheet({{1030, QDate(2026, 11, 16), QStringLiteral("12,5 kg"), QString()}})}
            << "'12,5 kg' não é um número";
        QTest::newRow("text in a date column")
            << QList<XlsxSheet>{sheet({{1030, QStringLiteral("16/11"), 1.0, QString()}})} << "'16/11' não é uma data";
        QTest::newRow("a sheet name with '/'") << QList<XlsxSheet>{sheet({good}, QStringLiteral("Saídas/2026"))}
                                               << "nome de folha inválido";
        QTest::newRow("two sheets of one name")
            << QList<XlsxSheet>{sheet({good}), sheet({good})} << "Saídas";
    }
    void refused()
    {
        QFETCH(QList<XlsxSheet>, sheets);
        QFETCH(QString, errorHas);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r20.xlsx"));
        QVERIFY(r20test::writeBytes(path, kOld));
        try {
            writeXlsx(sheets, path);
            // Reached only if the writer returned without throwing.
            QFAIL("written");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(errorHas), qPrintable(e.message()));
        }
        QCOMPARE(r20test::readBytes(path), kOld);
        // Hidden files are listed too, so a temporary file left behind by the failed write would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r20.xlsx")});
    }

    // Texts a plant may hold that XML cannot, or that read like the
    // format's escapes: the workbook stays valid XML and a spreadsheet shows
    // each text as typed. A text over the cell limit is cut with "…", and
    // the writer says so.
    void hostileTextsShowAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cut");
        // "é" is one UTF-16 unit but two bytes in UTF-8, so the rows at and over the limit would
        // also catch a limit counted in bytes.
        const QString longText = QStringLiteral("é").repeated(kCellTextLimit + 10);
        QTest::newRow("plain") << QStringLiteral("PALETA S/OSSO") << QStringLiteral("PALETA S/OSSO") << 0;
        // Read as an escape, "_x0041_" would show as "A", so the writer has to protect the
        // underscore.
        QTest::newRow("an escape typed as text") << QStringLiteral("_x0041_ e _x005f_") << QStringLiteral("_x0041_ e _x005f_") << 0;
        QTest::newRow("control characters") << QStringLiteral("a\x01b\x1Fc\td\ne") << QStringLiteral("a\x01b\x1Fc\td\ne") << 0;
        QTest::newRow("a NUL") << QString(QStringLiteral("a%1b")).arg(QChar(0)) << QString(QStringLiteral("a%1b")).arg(QChar(0)) << 0;
        QTest::newRow("noncharacters") << QStringLiteral("x\uFFFEy\uFFFF") << QStringLiteral("x\uFFFEy\uFFFF") << 0;
        // A high surrogate with no low half after it, which UTF-8 cannot encode as it stands.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + u'z' << QString(QChar(0xD800)) + u'z' << 0;
        QTest::newRow("a character outside the BMP") << QStringLiteral("boi \U0001F402") << QStringLiteral("boi \U0001F402") << 0;
        QTest::newRow("at the cell limit") << longText.left(kCellTextLimit) << longText.left(kCellTextLimit) << 0;
        // The ellipsis counts towards the limit: the first kCellTextLimit - 1 characters stay and
        // "…" fills the last place.
        QTest::newRow("over the cell limit") << longText << longText.left(kCellTextLimit - 1) + QChar(0x2026) << 1;
    }
    void hostileTextsShowAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r20.xlsx"));
        XlsxSheet s{QStringLiteral("Saídas"), {{QStringLiteral("Descrição"), XlsxColumn::Text, {}}}, {{text}}};
        // The return value is the number of texts that were cut.
        QCOMPARE(writeXlsx({s}, path), cut);
        QString error;
        const QStringList texts = sharedStrings(zipMember(path, QStringLiteral("xl/sharedStrings.xml")), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Entry 0 is the column heading, entry 1 the only cell. value() gives an empty string if
        // the entry is missing, so the comparison fails instead of reading out of range.
        QCOMPARE(texts.value(1), shown);
    }

    void replacesOnlyAWorkbook_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a workbook") << kOld << false << true;
        QTest::newRow("an empty file") << QByteArray() << false << true;
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n") << false << false;
        QTest::newRow("a PDF, forced") << QByteArray("%PDF-1.4\n") << true << true;
        // ZIP archives, as a workbook is: only a workbook is replaced.
        QTest::newRow("a text document (.docx)")
            << zipOf({"[Content_Types].xml", "word/document.xml"}) << false << false;
        QTest::newRow("a text document, forced") << zipOf({"word/document.xml"}) << true << true;
        // The wanted name appears inside a longer member name and again as loose bytes at the end,
        // but no directory entry is exactly "xl/workbook.xml".
        QTest::newRow("a workbook's name in a member's data only")
            << zipOf({"notes/xl/workbook.xml.txt"}) + "xl/workbook.xml" << false << false;
        // The ten bytes removed belong to the end record, so the member headers are intact but the
        // archive has no complete end.
        QTest::newRow("a cut archive") << kOld.left(kOld.size() - 10) << false << false;
    }
    void replacesOnlyAWorkbook()
    {
        QFETCH(QByteArray, previous);
        QFETCH(bool, force);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r20.xlsx"));
        QVERIFY(r20test::writeBytes(path, previous));
        bool threw = false;
        try {
            writeXlsx({sheet({{1030, QDate(2026, 11, 16), 53.966, QStringLiteral("CHINA")}})}, path,
                      xlsxOutputRules(force));
        } catch (const EngineError &) {
            threw = true;
        }
        // A write either replaces the file or throws. Silently keeping the old file would fail
        // here.
        QCOMPARE(threw, !replaced);
        const QByteArray now = r20test::readBytes(path);
        // The size tells the new workbook from the old one: kOld starts with the same signature
        // but is only 366 bytes long.
        if (replaced)
            QVERIFY(now.startsWith("PK\x03\x04") && now.size() > 1000);
        else
            QCOMPARE(now, previous);
    }
};

QTEST_GUILESS_MAIN(TstXlsxExport)
#include "tst_xlsxexport.moc"
