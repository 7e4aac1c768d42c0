// r20-host --pdfa and --xlsx on a fresh demo plant per backend: the
// archival PDF's metadata and identification as poppler reads them, two
// runs that differ only in their times and document id, and the
// spreadsheet read back with openpyxl, row for row against the text of the
// PDF of the same run.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/filebytes.h"
#include "tests/common/hostrun.h"
#include "tests/common/xlsxparts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <string_view>

namespace {

// Every export in this test covers this month. The dates are typed as dd/MM/yyyy and come back
// literally in the PDF/A subject that samePdfTwice() expects, so a change here has to be made
// there too.
const QStringList kMonth{"--from", "15/11/2026", "--to", "15/12/2026"};

using r20test::run;
using r20test::Run;

// Debian's interpreter: the one python3-openpyxl installs for.
QString python()
{
    // The full path wins because another python3 may come first in PATH without openpyxl. The bare
    // name is only the fallback when that file does not exist.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// The parts of a PDF that differ between two exports of the same pages:
// the creation and modification times (information dictionary and XMP)
// and the document id.
QByteArray withoutTimesAndId(QByteArray pdf)
{
    // The optional space accepts both ways of writing the key, and the replacement writes one form
    // for both.
    static const QRegularExpression dates(QStringLiteral("/(CreationDate|ModDate) ?\\(D:[^)]*\\)"));
    // The match runs up to the next "<", which the replacement puts back, so the closing tag stays
    // as it was.
    static const QRegularExpression xmp(QStringLiteral("<xmp:(CreateDate|ModifyDate|MetadataDate)>[^<]*<"));
    static const QRegularExpression id(QStringLiteral("/ID ?\\[[^\\]]*\\]"));
    // Latin-1 maps each byte to one character and back again, so compressed streams pass through
    // unchanged. Decoding as UTF-8 would lose the bytes that are not valid text.
    QString text = QString::fromLatin1(pdf);
    text.replace(dates, QStringLiteral("/\\1 (D:-)")).replace(xmp, QStringLiteral("<xmp:\\1>-<")).replace(id, QStringLiteral("/ID [-]"));
    return text.toLatin1();
}

// Reads pdfinfo's "Key:   value" lines into a map. A failed run is not reported here: its keys are
// simply absent, and the caller's comparison with the expected value fails.
QMap<QString, QString> pdfInfo(const QString &pdf)
{
    const Run r = run(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), pdf});
    QMap<QString, QString> info;
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        // Only the first colon separates, because values hold colons themselves: "CreationDate:
        // 2026-12-15T10:20:30" gives the key CreationDate and keeps the time whole.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

// pt_BR figures as printed: "1.234" and "1.234,567".
double figure(QString s) { return s.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }

// The inverse of figure() for weights, always with three decimals, so a workbook number can be
// compared as text with the PDF: 1234.5 becomes "1.234,500".
QString weight(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 3); }
// Counts arrive from JSON as doubles. They are rounded to the nearest whole number and grouped, so
// 1234 becomes "1.234".
QString count(double v) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qint64(std::llround(v))); }
// An empty or null cell parses to an invalid time, which prints as an empty text. That equals the
// empty capture printedRows() leaves for a blank slaughter date.
QString ddmmyyyy(const QJsonValue &iso) { return QDateTime::fromString(iso.toString(), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")); }

// What the PDF prints of the report's rows, in order, as one text per row.
struct PrintedRows
{
    // Cells joined with "|": product, description with traceability code, pieces, boxes, weight,
    // O.P., conservation, destination.
    QStringList saidas;
    QStringList entradas;                       // the whole line, then the cells read from its end
    double pecas = 0, volumes = 0, peso = 0;    // the orders' TOTAL lines
    double entradasTotal = 0, entradasPeso = 0; // the entries' sums
};

// Tries four patterns on each line of the pdftotext output, the output row first, and takes the
// first that matches. Lines that match none, such as headings and the continuation of a wrapped
// cell, are dropped, so a row stands for its first printed line only.
PrintedRows printedRows(const QString &text)
{
    // A count is digits and dots alone, while a weight must have a comma and three decimals. That
    // difference is what lets the patterns tell the columns apart.
    static const QString n = QStringLiteral("([\\d.]+)");
    static const QString w = QStringLiteral("([\\d.]+,\\d{3})");
    // The description is matched lazily and ends where two counts and a weight can follow. In
    // "PALETA 5  12  3  45,600" it cannot end before the 5, since 5 and 12 would be the counts and
    // 3 is no weight, so it takes "PALETA 5".
    static const QRegularExpression saida(QStringLiteral("^\\s*(\\d+) (.*?)\\s+%1\\s+%1\\s+%2\\s+(\\d+) (\\S+)\\s+(.*)$").arg(n, w));
    // An entry: ends in its dates (the slaughter date may be blank), count,
    // weight and SIF.
    static const QRegularExpression entrada(
        QStringLiteral("(?:(\\d\\d/\\d\\d/\\d{4})\\s+)?(\\d\\d/\\d\\d/\\d{4})\\s+%1\\s+%2\\s+(\\S+)$").arg(n, w));
    // Anchored at both ends, so a row that merely contains the word TOTAL is not added up.
    static const QRegularExpression total(QStringLiteral("^TOTAL\\s+%1\\s+%1\\s+%2$").arg(n, w));
    // A sum of entries has no label: the line holds nothing but blanks, a count and a weight.
    static const QRegularExpression soma(QStringLiteral("^\\s+%1\\s+%2$").arg(n, w));
    PrintedRows p;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The second cell is simplified because the layout pads the gap between description and
        // traceability code with a varying number of blanks.
        if (const auto m = saida.match(line); m.hasMatch())
            p.saidas << QStringList{m.captured(1), m.captured(2).simplified(), m.captured(3), m.captured(4),
                                    m.captured(5), m.captured(6), m.captured(7), m.captured(8).trimmed()}
                            .join(QLatin1Char('|'));
        else if (const auto m = entrada.match(line); m.hasMatch())
            p.entradas << QStringList{line, m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5)}
                              .join(QLatin1Char('|'));
        else if (const auto m = total.match(line); m.hasMatch()) {
            // Added up and not assigned, since the text may hold more than one TOTAL line. The
            // sums are later compared with those of the whole sheet.
            p.pecas += figure(m.captured(1));
            p.volumes += figure(m.captured(2));
            p.peso += figure(m.captured(3));
        } else if (const auto m = soma.match(line); m.hasMatch()) {
            // These sums are accumulated in the same way, over all the unlabelled sum lines.
            p.entradasTotal += figure(m.captured(1));
            p.entradasPeso += figure(m.captured(2));
        }
    }
    return p;
}

// Finds a sheet of readBook()'s result by name. A missing sheet gives an empty object, whose
// lookups are empty too, so callers find out by checking for emptiness.
QJsonObject sheet(const QJsonObject &book, const QString &name)
{
    for (const QJsonValue &s : book.value(QStringLiteral("sheets")).toArray())
        if (s.toObject().value(QStringLiteral("name")).toString() == name)
            return s.toObject();
    return {};
}

} // namespace

// Each case takes the plant of its backend, runs the host program on it as a separate process and
// judges the files it leaves, through poppler's tools and a Python script. The plants live until
// cleanupTestCase(), so a case that changes data must restore it before it returns.
class TstR20Exports : public QObject
{
    Q_OBJECT

    r20test::DemoPlants plant;
    // Holds the exports of all cases but spreadsheetPath(), which uses a directory of its own. It
    // is removed with its contents when the test object goes.
    QTemporaryDir m_dir;

    // Prefixes the name with the current data row, so rows do not overwrite each other's files.
    // Each run of other characters becomes one underscore: "1.pdf" in the row "sqlite: PDF/A" is
    // "sqlite_PDF_A_1.pdf".
    QString file(const QString &name) const
    {
        return m_dir.filePath(QString(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"))
                              + QLatin1Char('_') + name);
    }
    // Runs the host program against the given plant, with the password handed to run() apart from
    // the arguments. The locale is set on every run because the cases compare Brazilian figures
    // and Portuguese messages.
    Run host(r20test::DemoPlantFixture &p, const QStringList &args)
    {
        return run(r20test::hostProgram(), r20test::connectionArgs(p) + QStringList{"--locale", "pt_BR"} + args, p.password());
    }
    // The script prints the workbook as JSON on its standard output. A failed run or unreadable
    // JSON gives an empty object; `error` receives the script's error output in either case, so
    // test the object and not the text.
    static QJsonObject readBook(const QString &xlsx, QString &error)
    {
        const Run r = run(python(), {QStringLiteral(R20_XLSX_ROWS), xlsx});
        error = r.err;
        return r.exitCode == 0 ? QJsonDocument::fromJson(r.out.toUtf8()).object() : QJsonObject();
    }

private slots:
    // A failure here keeps Qt Test from running any of the cases, so a missing tool shows up once
    // and not as a puzzling failure in each of them.
    void initTestCase()
    {
        R20_REQUIRE_HOST("pdftotext", "pdffonts", "pdfinfo");
        // The import is tried in the same interpreter that readBook() uses; a module installed for
        // another one would not help.
        QVERIFY2(run(python(), {"-c", "import openpyxl"}).exitCode == 0,
                 "python3-openpyxl is needed (scripts/install-deps.sh)");
        QVERIFY(m_dir.isValid());
    }
    // The plants are released only here, after the last case, and are therefore shared by all rows
    // of a backend.
    void cleanupTestCase() { plant.clear(); }

    // Two exports of the same data and filters, seconds apart, are the same
    // bytes once their times and document id are masked (an archive checks
    // them by digest); the archival one says what it is and carries its
    // metadata, with every font embedded.
    void samePdfTwice_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("pdfA");
        for (const char *be : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: PDF/A").arg(QLatin1String(be)))) << QString::fromLatin1(be) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1: plain").arg(QLatin1String(be)))) << QString::fromLatin1(be) << false;
        }
    }
    // The loop exports twice and compares the bytes; the rest examines the first file alone, which
    // by then is known to equal the second apart from the masked fields.
    void samePdfTwice()
    {
        QFETCH(QString, backend);
        QFETCH(bool, pdfA);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        // The two destinations come back as "Destino: MI, UE" in the subject and in the XMP packet
        // below.
        const QStringList args = kMonth + QStringList{"--destinations", "MI,UE"} + (pdfA ? QStringList{"--pdfa"} : QStringList{});
        QByteArray first;
        // One second is taken off because a PDF date carries whole seconds: an export started at
        // 10:00:00.900 may be stamped 10:00:00, which would lie before the start.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        for (const QString &name : {QStringLiteral("1.pdf"), QStringLiteral("2.pdf")}) {
            const Run r = host(p, args + QStringList{"--pdf", file(name)});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            // `first` is still empty on the first pass, which keeps the bytes and goes on to the
            // second export.
            if (first.isEmpty()) {
                first = r20test::readBytes(file(name));
                // The stamps count in whole seconds, so a wait of more than one second makes sure
                // that the two exports carry different times.
                QTest::qWait(1100); // another second on the clock
                continue;
            }
            const QByteArray second = r20test::readBytes(file(name));
            // The unmasked files have to differ. Otherwise the comparison below would pass without
            // showing that the times and the id are the only difference.
            QVERIFY(first != second);
            // The times and the id may change in value but not in length, so everything after them
            // stays at the same offset.
            QCOMPARE(second.size(), first.size());
            const QByteArray a = withoutTimesAndId(first), b = withoutTimesAndId(second);
            // Looks up the first differing byte only for the message, which shows the text around
            // it from both files.
            qsizetype at = 0;
            while (at < a.size() && a[at] == b[at])
                ++at;
            QVERIFY2(a == b, qPrintable(QStringLiteral("first difference at byte %1: %2 / %3")
                                            .arg(at)
                                            .arg(QString::fromLatin1(a.mid(at - 40, 80)), QString::fromLatin1(b.mid(at - 40, 80)))));
        }

        const QString pdf = file(QStringLiteral("1.pdf"));
        const QMap<QString, QString> info = pdfInfo(pdf);
        const Run meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
        // The plain export has a short title and no PDF/A identification. None of the checks below
        // apply to it.
        if (!pdfA) {
            QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("R20"));
            QVERIFY(!meta.out.contains(QStringLiteral("pdfaid")));
            return;
        }
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("R20 - Rastreabilidade - Síntese de Produção (Desossa)"));
        // The author is the database user that the export connected as.
        QCOMPARE(info.value(QStringLiteral("Author")), p.user());
        QCOMPARE(info.value(QStringLiteral("Subject")),
                 QStringLiteral("Linha de Produção: <Todas>; Data Produção: 15/11/2026 A 15/12/2026; Ordem Produção: "
                                "<Todas>; Destino: MI, UE; Tipo Peça: Traseiro / Ponta de Agulha / Dianteiro; "
                                "Produto: <Todos>"));
        // The expected company name is read from the plant itself. The table has a schema in
        // PostgreSQL and none in SQLite.
        QSqlQuery q(p.adminDb());
        QVERIFY(q.exec(QStringLiteral("SELECT RAZAO_SOCIAL FROM %1 WHERE CODIGO_EMPRESA = 1")
                           .arg(p.isSqlite() ? QStringLiteral("EMPRESA") : QStringLiteral("valto_fis.empresa")))
                && q.next());
        // The same name is searched for in the XMP packet below, there in its escaped form, since
        // a bare "&" or "<" cannot stand in XML text.
        QCOMPARE(info.value(QStringLiteral("Keywords")), q.value(0).toString());
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("R20"));
        // PDF/A-1 is built on PDF 1.4, so a later version number would contradict the conformance
        // that the file declares.
        QCOMPARE(info.value(QStringLiteral("PDF version")), QStringLiteral("1.4"));
        // The server's clock, here the same machine's.
        const QDateTime created = QDateTime::fromString(info.value(QStringLiteral("CreationDate")), Qt::ISODate);
        // The five seconds on either side allow for a server clock that is slightly off. The upper
        // end is the present and not the start, because two exports and a wait lie in between.
        QVERIFY2(created >= before.addSecs(-5) && created <= QDateTime::currentDateTime().addSecs(5),
                 qPrintable(info.value(QStringLiteral("CreationDate"))));
        QCOMPARE(info.value(QStringLiteral("ModDate")), info.value(QStringLiteral("CreationDate")));
        // The XMP packet names the conformance and repeats the information.
        for (const QString &s : {QStringLiteral("<pdfaid:part>1</pdfaid:part>"),
                                 QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>"),
                                 QStringLiteral("<rdf:li>%1</rdf:li>").arg(p.user()),
                                 QStringLiteral("Destino: MI, UE"),
                                 QStringLiteral("<pdf:Keywords>%1</pdf:Keywords>").arg(q.value(0).toString().toHtmlEscaped()),
                                 QStringLiteral("<xmp:CreateDate>%1").arg(created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))})
            QVERIFY2(meta.out.contains(s), qPrintable(s + QStringLiteral("\n") + meta.out));
        // The names can be looked up in the raw bytes because PDF 1.4 has no object streams that
        // would compress the dictionaries.
        QVERIFY(first.contains("/OutputIntents") && first.contains("/GTS_PDFA1"));
        const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
        // The first two lines of pdffonts are the column names and a row of dashes; the fonts
        // start at the third.
        const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // Without this check an empty font list would pass, as the loop below would have nothing
        // to look at.
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines)
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes (no|yes) "))), qPrintable(fonts.out));
    }

    // One run writes the PDF and the spreadsheet; the spreadsheet's rows are
    // the PDF's rows, in order, with the same totals; numbers are numbers
    // and dates dates with their formats; the header is frozen and
    // filtered. The spreadsheet alone is the same workbook.
    void spreadsheet_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("agrupadas");
        for (const char *be : {"sqlite", "postgresql"}) {
            // Starts a row and fills in its backend. It returns the row so that the caller can
            // stream the remaining two values, in the order in which the columns were added.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(name))))
                       << QString::fromLatin1(be);
            };
            row("detailed entries") << kMonth << false;
            // The flag does not influence the run. It only tells the test which heading to expect
            // in the fourth column of the entries.
            row("grouped entries") << kMonth + QStringList{"--group-entries"} << true;
            row("one destination, hind quarters")
                << kMonth + QStringList{"--destinations", "MI", "--piece-types", "T"} << false;
        }
    }
    // First checks the workbook's form, then compares it with the text of the PDF from the same
    // run, outputs before entries, and last with a workbook written without a PDF.
    void spreadsheet()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(bool, agrupadas);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = file(QStringLiteral("r20.pdf")), xlsx = file(QStringLiteral("r20.xlsx"));
        const Run r = host(p, args + QStringList{"--pdf", pdf, "--xlsx", xlsx});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("spreadsheet written to ") + xlsx), qPrintable(r.out));
        QString error;
        const QJsonObject book = readBook(xlsx, error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));

        const QJsonObject saidas = sheet(book, QStringLiteral("Saídas"));
        const QJsonObject entradas = sheet(book, QStringLiteral("Entradas"));
        QCOMPARE(book.value(QStringLiteral("sheets")).toArray().size(), 2);
        const QJsonArray rowsS = saidas.value(QStringLiteral("rows")).toArray();
        const QJsonArray rowsE = entradas.value(QStringLiteral("rows")).toArray();
        // Empty sheets would make the row comparisons below pass without comparing anything.
        QVERIFY(!rowsS.isEmpty() && !rowsE.isEmpty());
        for (const QJsonObject &s : {saidas, entradas}) {
            // Freezing at A2 keeps what lies above that cell in view, which is the header row.
            QCOMPARE(s.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
            const int columns = int(s.value(QStringLiteral("header")).toArray().size());
            const int rows = int(s.value(QStringLiteral("rows")).toArray().size());
            // The filter spans the header and all rows. With 11 columns and 40 rows it is A1:K41:
            // "A" plus 10 is "K", and the header adds one row. One letter is enough up to 26
            // columns.
            QCOMPARE(s.value(QStringLiteral("filter")).toString(),
                     QStringLiteral("A1:%1%2").arg(QChar(u'A' + columns - 1)).arg(rows + 1));
            for (const QJsonValue &width : s.value(QStringLiteral("widths")).toArray())
                QVERIFY(width.toDouble() >= 8);
        }
        QCOMPARE(saidas.value(QStringLiteral("header")).toVariant().toStringList(),
                 (QStringList{"O.P.", "Data Produção", "Habilitação", "Destino", "Produto", "Descrição",
                              "Código de Rastreabilidade", "Peças", "Volume (cx)", "Peso", "Conservação"}));
        // Grouped entries show the enablement where detailed ones show the health certificate.
        QCOMPARE(entradas.value(QStringLiteral("header")).toArray().at(3).toString(),
                 agrupadas ? QStringLiteral("Habilitação") : QStringLiteral("Certificado Sanitário"));
        // Kinds and formats per column: O.P. and product as plain integers,
        // dates as dates, counts and weights with their separators.
        const QJsonArray typesS = saidas.value(QStringLiteral("types")).toArray();
        const QJsonArray formatsS = saidas.value(QStringLiteral("formats")).toArray();
        QCOMPARE(typesS.at(0).toVariant().toStringList(), QStringList{"int"});
        QCOMPARE(typesS.at(1).toVariant().toStringList(), QStringList{"datetime"});
        QCOMPARE(formatsS.at(1).toVariant().toStringList(), QStringList{"dd/mm/yyyy"});
        // The product code has no thousands separator: 1234 has to read "1234" and not "1.234".
        QCOMPARE(formatsS.at(4).toVariant().toStringList(), QStringList{"0"});
        QCOMPARE(formatsS.at(7).toVariant().toStringList(), QStringList{"#,##0"});
        // A workbook stores its formats with "," for groups and "." for decimals whatever the
        // language; the spreadsheet program shows them in the user's own style.
        QCOMPARE(formatsS.at(9).toVariant().toStringList(), QStringList{"#,##0.000"});
        for (int c : {4, 5})
            QCOMPARE(entradas.value(QStringLiteral("types")).toArray().at(c).toVariant().toStringList(), QStringList{"datetime"});
        QCOMPARE(entradas.value(QStringLiteral("formats")).toArray().at(7).toVariant().toStringList(), QStringList{"#,##0.000"});

        // Against the PDF of the same run.
        const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        const PrintedRows printed = printedRows(text.out);
        QStringList fromBook;
        double pecas = 0, volumes = 0, peso = 0;
        for (const QJsonValue &v : rowsS) {
            // The cells are rearranged from the sheet's order into that of the printed row.
            // Description and traceability code are joined because the PDF's text has no mark
            // between them. Production date (1) and enablement (2) are not compared.
            const QJsonArray a = v.toArray();
            // product, traceability, pieces, boxes, weight, O.P., conservation, destination
            // product, description and traceability, pieces, boxes, weight,
            // O.P., conservation, destination
            fromBook << QStringList{QString::number(a[4].toInt()),
                                    (a[5].toString() + QLatin1Char(' ') + a[6].toString()).simplified(),
                                    count(a[7].toDouble()), count(a[8].toDouble()), weight(a[9].toDouble()),
                                    QString::number(a[0].toInt()), a[10].toString(), a[3].toString()}
                            .join(QLatin1Char('|'));
            // The sheet's own values are summed, not the formatted texts, so that the totals can
            // be checked independently of the rows.
            pecas += a[7].toDouble();
            volumes += a[8].toDouble();
            peso += a[9].toDouble();
        }
        // A different count ends the test here, so the loop can index both lists with the same
        // number.
        QCOMPARE(printed.saidas.size(), fromBook.size());
        for (int i = 0; i < fromBook.size(); ++i) {
            // A description or a destination that wraps prints its first
            // words on the row (the traceability code, after the
            // description, then comes whole); a planned item without an
            // output lot has no traceability code.
            const QString pdfRow = printed.saidas[i];
            const QStringList pdfCells = pdfRow.split(QLatin1Char('|'));
            const QStringList bookCells = fromBook[i].split(QLatin1Char('|'));
            const QString trace = rowsS[i].toArray()[6].toString();
            // Cells 2 to 6 (pieces, boxes, weight, O.P., conservation) and the product must be
            // equal; the destination may be cut. For the description the code is taken off the end
            // and the rest must begin the sheet's text: "PALETA T1" with the code "T1" leaves
            // "PALETA", which begins "PALETA COM OSSO T1". An empty code takes nothing off.
            bool same = pdfCells.mid(2, 5) == bookCells.mid(2, 5) && pdfCells[0] == bookCells[0]
                        && bookCells[7].startsWith(pdfCells[7]) && pdfCells[1].endsWith(trace)
                        && bookCells[1].startsWith(pdfCells[1].chopped(trace.size()).trimmed());
            QVERIFY2(same, qPrintable(QStringLiteral("row %1\nPDF:  %2\nXLSX: %3").arg(i + 1).arg(pdfRow, fromBook[i])));
        }
        QCOMPARE(pecas, printed.pecas);
        QCOMPARE(volumes, printed.volumes);
        // Printed weights are rounded to three decimals, so each row may be off by half a unit of
        // the last one. For 40 rows the sums may differ by less than 0.02.
        QVERIFY2(qAbs(peso - printed.peso) < 0.0005 * rowsS.size(), qPrintable(QStringLiteral("%1 / %2").arg(peso).arg(printed.peso)));

        // The codes are kept apart from the joined cells because they are not among those read
        // from the line's end; they serve to find the columns before the dates.
        QStringList entriesFromBook, traces;
        double total = 0, pesoE = 0;
        for (const QJsonValue &v : rowsE) {
            // Columns 4 to 8 are the two dates, count, weight and SIF, in the order of the entry
            // pattern's captures.
            const QJsonArray a = v.toArray();
            entriesFromBook << QStringList{ddmmyyyy(a[4]), ddmmyyyy(a[5]), count(a[6].toDouble()),
                                           weight(a[7].toDouble()), a[8].toString()}
                                   .join(QLatin1Char('|'));
            traces << a[2].toString();
            total += a[6].toDouble();
            pesoE += a[7].toDouble();
        }
        QCOMPARE(printed.entradas.size(), entriesFromBook.size());
        // The first date after the traceability code marks where the fourth column ends on the
        // printed line.
        static const QRegularExpression date(QStringLiteral("\\d\\d/\\d\\d/\\d{4}"));
        for (int i = 0; i < entriesFromBook.size(); ++i) {
            // The first cell is the whole printed line; the remaining ones are the values read
            // from its end.
            const QString line = printed.entradas[i].section(QLatin1Char('|'), 0, 0);
            // Every column in its place on the row's first line: the
            // description first (a memo that wraps starts the line with its
            // first word), then the traceability code, then the certificate
            // or the enablement (its first line, empty when it is), then the
            // dates, count, weight and SIF.
            const QJsonArray a = rowsE[i].toArray();
            // Runs of blanks and line breaks in the sheet's text become single blanks, as in the
            // printed text once that is simplified.
            const QString descricao = a[1].toString().simplified(), quarta = a[3].toString().simplified();
            // The first word on the line shows which column the row starts with. For a wrapped
            // description "CARNE BOVINA" the line may begin with "CARNE", which the sheet's text
            // has to start with as well.
            const QString inicio = line.simplified().section(QLatin1Char(' '), 0, 0);
            // Without a description the row starts with its order (detailed)
            // or its code (grouped), or its dates; without a code, the fourth column is
            // only looked for on the line.
            const bool inicioCerto = descricao.isEmpty()
                                         ? inicio == QString::number(a[0].toInt()) || inicio == traces[i]
                                               || (traces[i].isEmpty() && date.match(inicio).hasMatch())
                                         : !inicio.isEmpty() && descricao.startsWith(inicio);
            // This weaker test stands only for rows without a traceability code: the first word of
            // the fourth column has to occur somewhere on the line.
            bool quartaCerta = quarta.isEmpty() || line.contains(quarta.section(QLatin1Char(' '), 0, 0));
            if (!traces[i].isEmpty()) {
                // With a code to start from, the text between it and the next date is exactly the
                // printed fourth column.
                const QString depois = line.mid(line.indexOf(traces[i]) + traces[i].size());
                const QString impressa = depois.left(depois.indexOf(date)).simplified();
                // The column may be cut by wrapping, so the printed part must begin the sheet's
                // text: "AB 12" is right for "AB 12 34". Nothing printed is right only if the
                // sheet's cell is empty too.
                quartaCerta = impressa.isEmpty() ? quarta.isEmpty() : quarta.startsWith(impressa);
            }
            const bool emOrdem = inicioCerto && quartaCerta;
            // Everything after the first "|" is compared at once: dates, count, weight and SIF. In
            // the message each arg() call fills the lowest markers still open, so the order of the
            // calls must follow the numbers.
            QVERIFY2(printed.entradas[i].section(QLatin1Char('|'), 1) == entriesFromBook[i] && emOrdem,
                     qPrintable(QStringLiteral("entry %1 (start %7, fourth column %8)\nPDF:  %2\nXLSX: %3 | %4 | %5 | %6")
                                    .arg(i + 1)
                                    .arg(printed.entradas[i], descricao, traces[i], quarta, entriesFromBook[i])
                                    .arg(inicioCerto ? "right" : "wrong", quartaCerta ? "right" : "wrong")));
        }
        QCOMPARE(total, printed.entradasTotal);
        QVERIFY2(qAbs(pesoE - printed.entradasPeso) < 0.0005 * rowsE.size(),
                 qPrintable(QStringLiteral("%1 / %2").arg(pesoE).arg(printed.entradasPeso)));

        // The spreadsheet alone: no PDF, the same rows.
        const QString alone = file(QStringLiteral("alone.xlsx"));
        const Run r2 = host(p, args + QStringList{"--xlsx", alone});
        QVERIFY2(r2.exitCode == 0, qPrintable(r2.err));
        // The program reports pages only for a PDF, so their absence shows that none was made.
        QVERIFY2(!r2.out.contains(QStringLiteral("page(s)")), qPrintable(r2.out));
        // Compares everything the script reports, formats and widths included. A workbook that
        // cannot be read gives an empty object, which cannot equal the non-empty `book`.
        QCOMPARE(readBook(alone, error), book);
    }

    // Plant texts that XML cannot hold, or that read like the workbook's
    // own escapes, in the company's name (the PDF/A keywords) and a
    // product's description (the workbook): both files stay valid XML,
    // and a description over a cell's limit is cut with a warning while
    // the PDF of the same run is written.
    void hostilePlantTextsKeepTheXmlValid_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        // XML 1.0 allows neither these control characters nor U+FFFE and U+FFFF. In a workbook
        // "_x0041_" is the escape for "A" and has to survive as typed. The last text is 7 times
        // 5000, or 35000 characters, above the 32767 that a cell holds.
        const QList<std::pair<const char *, QString>> texts{
            {"control characters", QStringLiteral("FRIGO\x01\x08\x1F S/A")},
            {"noncharacters", QStringLiteral("FRIGO \uFFFE\uFFFF")},
            {"an escape typed as text", QStringLiteral("FRIGO _x0041_ <&>")},
            {"over a cell's limit", QStringLiteral("PALETA ").repeated(5000)},
        };
        // SQLite gets all four texts and PostgreSQL the three short ones. The backend goes through
        // a string_view so that its characters are compared and not two pointers.
        for (const char *be : {"sqlite", "postgresql"})
            for (const auto &[name, text] : texts)
                // PostgreSQL's column holds 400 characters; SQLite's any number.
                if (text.size() <= 400 || be == std::string_view("sqlite"))
                    QTest::addRow("%s: %s", be, name) << QString::fromLatin1(be) << text;
    }
    // Saves the plant's texts, overwrites them, exports both files in one run, then parses the
    // PDF's XMP packet and the workbook's shared strings.
    void hostilePlantTextsKeepTheXmlValid()
    {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString empresa = p.isSqlite() ? QStringLiteral("EMPRESA") : QStringLiteral("valto_fis.empresa");
        const QString produto = p.isSqlite() ? QStringLiteral("PRODUTO") : QStringLiteral("valto_ven.produto");
        // The plant is shared with the other cases: its texts are put back.
        QSqlQuery q(p.adminDb());
        QVERIFY(q.exec(QStringLiteral("SELECT RAZAO_SOCIAL FROM %1 WHERE CODIGO_EMPRESA = 1").arg(empresa)) && q.next());
        const QString razao = q.value(0).toString();
        QVERIFY(q.exec(QStringLiteral("SELECT SEQUENCIAL_PRODUTO, DESCRICAO FROM %1").arg(produto)));
        // The keys stay QVariants, so they are bound again below with the type the driver
        // returned.
        QList<std::pair<QVariant, QString>> descricoes;
        while (q.next())
            descricoes.append({q.value(0), q.value(1).toString()});
        // The guard is set up before the first UPDATE and runs on every way out, including the
        // return inside a failed QVERIFY. It refers to the locals above, so they have to be
        // declared before it to outlive it.
        const auto restore = qScopeGuard([&] {
            QSqlQuery r(p.adminDb());
            r.prepare(QStringLiteral("UPDATE %1 SET RAZAO_SOCIAL = ? WHERE CODIGO_EMPRESA = 1").arg(empresa));
            r.addBindValue(razao);
            r.exec();
            r.prepare(QStringLiteral("UPDATE %1 SET DESCRICAO = ? WHERE SEQUENCIAL_PRODUTO = ?").arg(produto));
            // After each exec() the positional values start again from the first, so the prepared
            // statement is reused with the description bound before the key.
            for (const auto &[seq, desc] : descricoes) {
                r.addBindValue(desc);
                r.addBindValue(seq);
                r.exec();
            }
        });
        QVERIFY(q.prepare(QStringLiteral("UPDATE %1 SET RAZAO_SOCIAL = ? WHERE CODIGO_EMPRESA = 1").arg(empresa)));
        // Only the oversized text is shortened by this; the others are far below 200 characters.
        // The cell limit is tested through the description alone.
        q.addBindValue(text.left(200));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // There is no WHERE on purpose of the check: every product carries the text, so it reaches
        // the workbook whichever products the export lists.
        QVERIFY(q.prepare(QStringLiteral("UPDATE %1 SET DESCRICAO = ?").arg(produto)));
        q.addBindValue(text);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // What the plant gives back (SQLite reads U+FFFE and U+FFFF as U+FFFD).
        QVERIFY(q.exec(QStringLiteral("SELECT DESCRICAO FROM %1").arg(produto)) && q.next());
        // The comparison uses the text as stored, not as sent. One row is enough, as all products
        // now hold the same description.
        const QString stored = q.value(0).toString();

        const QString pdf = file(QStringLiteral("r20.pdf")), xlsx = file(QStringLiteral("r20.xlsx"));
        const Run r = host(p, kMonth + QStringList{"--pdf", pdf, "--pdfa", "--xlsx", xlsx, "--destinations", "MI"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r20test::pdfPages(pdf) > 0);

        const Run meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
        QVERIFY2(meta.out.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>")), qPrintable(meta.out));
        // The reader must begin at the packet itself, so whatever pdfinfo prints before it is
        // skipped.
        QXmlStreamReader xmp(meta.out.mid(meta.out.indexOf(QStringLiteral("<?xpacket"))));
        // atEnd() also becomes true on an error, so the loop ends for malformed XML too and
        // hasError() tells the two apart.
        while (!xmp.atEnd())
            xmp.readNext();
        QVERIFY2(!xmp.hasError(), qPrintable(xmp.errorString() + QStringLiteral("\n") + meta.out));

        QString error;
        // Cell texts are kept once each in the workbook's shared strings, so the description is
        // looked up there without going through openpyxl.
        const QStringList shared = r20test::sharedStrings(r20test::zipMember(xlsx, QStringLiteral("xl/sharedStrings.xml")), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A cut text keeps 32766 characters and gets an ellipsis, which together make exactly the
        // 32767 allowed.
        const bool cut = stored.size() > 32767;
        QVERIFY2(shared.contains(cut ? stored.left(32766) + QChar(0x2026) : stored), qPrintable(shared.join(u'|').left(2000)));
        // Checked both ways: the warning must appear when the text was cut and must not appear
        // otherwise.
        QCOMPARE(r.err.contains(QStringLiteral("aviso:")), cut);
    }

    // What the spreadsheet may replace, checked before anything runs: a
    // refused path writes neither file and leaves the old one as it was.
    void spreadsheetPath_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorHas");
        // A workbook may be replaced without being asked, while any other file needs --force.
        QTest::newRow("an older workbook") << "xlsx" << false << 0 << "";
        QTest::newRow("a text file") << "text" << false << 1 << "não é";
        QTest::newRow("a text file, --force") << "text" << true << 0 << "";
        // Even --force does not allow the export to write over the database that it reads from.
        QTest::newRow("the plant file, --force") << "plant" << true << 1 << "que não pode ser substituído";
        QTest::newRow("a missing folder") << "missing folder" << false << 1 << "não existe";
        // Another spelling of the PDF's path: r20-host compares the texts,
        // the library the files.
        QTest::newRow("the PDF's path, spelled otherwise")
            << "pdf" << true << 1 << "O PDF e a planilha não podem ser o mesmo arquivo: \"";
    }
    // Runs on SQLite alone, because there the plant is a file that a path can point at. Each row
    // prepares what lies at the target, runs one export of both files and checks what is left.
    void spreadsheetPath()
    {
        QFETCH(QString, existing);
        QFETCH(bool, force);
        QFETCH(int, exitCode);
        QFETCH(QString, errorHas);
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        // A fresh directory per row, so the listing at the end shows only what this row left
        // behind.
        QTemporaryDir dir;
        QString xlsx = dir.filePath(QStringLiteral("r20.xlsx"));
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        // Stays empty where no file exists beforehand; the comparisons with the old content are
        // then skipped.
        QByteArray previous;
        if (existing == QLatin1String("xlsx")) {
            // The older workbook comes from a narrower run, with one destination, so the full
            // export that replaces it has other contents.
            const Run first = host(p, kMonth + QStringList{"--xlsx", xlsx, "--destinations", "MI"});
            QVERIFY2(first.exitCode == 0, qPrintable(first.err));
            previous = r20test::readBytes(xlsx);
        } else if (existing == QLatin1String("text")) {
            previous = "quality notes, not a workbook\n";
            QVERIFY(r20test::writeBytes(xlsx, previous));
        } else if (existing == QLatin1String("plant")) {
            xlsx = p.serverName();
            previous = r20test::readBytes(xlsx);
        } else if (existing == QLatin1String("pdf")) {
            // The "/./" leads to the same file through a different text, so comparing the two
            // paths as strings would not notice it.
            xlsx = dir.path() + QStringLiteral("/./r20.pdf");
        } else {
            xlsx = dir.filePath(QStringLiteral("no/such/r20.xlsx"));
        }
        // The PDF is always requested as well, to show that a refused spreadsheet path also stops
        // the PDF.
        const Run r = host(p, kMonth + QStringList{"--pdf", pdf, "--xlsx", xlsx} + (force ? QStringList{"--force"} : QStringList{}));
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        if (exitCode == 0) {
            QString error;
            const QJsonObject book = readBook(xlsx, error);
            QVERIFY2(!sheet(book, QStringLiteral("Saídas")).isEmpty(), qPrintable(error));
            // An exit code of 0 alone would not prove that the old file was replaced.
            if (!previous.isEmpty())
                QVERIFY(r20test::readBytes(xlsx) != previous);
            QVERIFY(QFileInfo::exists(pdf));
        } else {
            QVERIFY2(r.err.contains(errorHas), qPrintable(r.err));
            // The missing PDF shows that the path was refused before any output was written.
            QVERIFY(!QFileInfo::exists(pdf));
            if (!previous.isEmpty())
                QCOMPARE(r20test::readBytes(xlsx), previous);
        }
        // Hidden files are listed too, so a temporary file left by either outcome would be
        // noticed.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &f : left)
            QVERIFY2(f == QLatin1String("r20.xlsx") || f == QLatin1String("r20.pdf"), qPrintable(f));
    }
};

// No window system is needed: this main creates a QCoreApplication, which is enough for child
// processes and for the wait.
QTEST_GUILESS_MAIN(TstR20Exports)
#include "tst_r20exports.moc"
