/*
 * Builds one small three-page report and checks what each output makes of it: PDF files, the
 * archive file and the on-screen preview. Most tests follow the same path: sampleReport() fills a
 * row source, generate() lays out the pages, a device writes or draws them, and the result is
 * measured. PDFs are read back through the external programs pdfinfo, pdftotext and pdffonts,
 * images by looking at pixels, archives by reading them in again. The expected positions are the
 * millimetres set in sampleReport() plus a 12.7 mm page margin, so moving an item there means
 * changing the numbers in the tests too.
 */
#include "engine/Archive.h"
#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/PagePainter.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"
#include "engine/ScreenDevice.h"
#include "engine/VectorRowSource.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace r20::engine;

namespace {

// pdftotext reports positions in points, 72 to the inch, while the report is laid out in
// millimetres. One point is about 0.3528 mm, so 121.04 pt is 42.7 mm.
constexpr double kMmPerPt = 25.4 / 72.0;

// Returns what the program printed, or a "<... failed: ...>" text when it could not start, ran
// over 30 seconds or ended with a non-zero code. Failures come back as text so that the caller's
// own check fails and shows the reason in its message.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Three pages; the page header holds the label "MARCO" at 30 mm, 40 mm from
// the margins and a grey box; each page prints its number.
std::unique_ptr<Report> sampleReport(VectorRowSource &src)
{
    // The source is filled through the caller's reference and the report is given its address, so
    // the caller must keep the source alive as long as the report. That is why the tests declare
    // it before the report.
    std::vector<QVariantList> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back({QStringLiteral("Linha %1").arg(i)});
    // Has to come before addPipeline(), which takes its field list from the filled source.
    src = VectorRowSource({"T"}, rows);
    auto r = std::make_unique<Report>();
    r->addPipeline(QStringLiteral("Main"), &src, src.fields());
    r->pageHeader.height = 50;
    r->pageHeader.addLabel(QStringLiteral("marco"), QStringLiteral("MARCO")).at(30, 40, 20, 5).withFont(arial(12, Bold));
    r->pageHeader.addShape(QStringLiteral("box"), QColor(238, 238, 238)).at(100, 10, 20, 10);
    // 184.6 mm is the 210 mm paper width less two margins of 12.7 mm. The height of 0.265 mm is
    // about 0.75 pt.
    r->pageHeader.addLine(QStringLiteral("rule")).at(0, 48, 184.6, 0.265);
    // A single flat colour keeps the pixel checks exact: stretching the image can't produce a
    // shade other than the fill.
    QImage logo(2, 2, QImage::Format_RGB32); // stretched to 20 x 10 mm
    logo.fill(QColor(200, 0, 0));
    r->pageHeader.addImage(QStringLiteral("logo")).at(2, 2, 20, 10).image = logo;
    r->pageFooter.height = 10;
    r->pageFooter.addSystemValue(QStringLiteral("num"), SystemValueKind::PageNumber).at(170, 2, 10, 4);
    // Two rows would need 400 mm and the paper is 297 mm tall, so the three rows make three pages.
    // The page counts expected in the tests rest on this height.
    r->body.detail.height = 200; // one row per page
    r->body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(0, 0, 60, 5).withFont(arial(9));
    return r;
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the table of rows
// for the slot it is named after. The tests share no members: each one builds its own report and,
// where it needs files, its own temporary directory, so they can run alone or in a different
// order.
class TestDevices : public QObject
{
    Q_OBJECT

private slots:
    void pdfPlacesTextAtItsMillimetresAndEmbedsTheFont()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        QCOMPARE(doc->pageCount(), 3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        // writePdf() returns the number of pages it wrote, which the range tests rely on as well.
        QCOMPARE(writePdf(*doc, pdf), 3);

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Report"))), qPrintable(info));
        // A4 is 210 x 297 mm, or 595.28 x 841.89 pt, which gives 595 x 842 in whole points.
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts (A4)")), qPrintable(info));

        // Reading is limited to page 1 because the header, and so "MARCO", is repeated on the
        // other pages. The final "-" sends the result to standard output, where run() collects it.
        const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                               QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">MARCO</word>"));
        const auto m = word.match(html);
        QVERIFY2(m.hasMatch(), qPrintable(html.left(2000)));
        const double xMin = m.captured(1).toDouble() * kMmPerPt;
        const double yMin = m.captured(2).toDouble() * kMmPerPt;
        const double yMax = m.captured(4).toDouble() * kMmPerPt;
        // Label box at 12.7 + 30 mm, 12.7 + 40 mm on the paper.
        QVERIFY2(qAbs(xMin - 42.7) <= 0.3, qPrintable(QString::number(xMin)));
        QVERIFY2(qAbs(yMin - 52.7) <= 0.3, qPrintable(QString::number(yMin)));
        // The label box is 5 mm high; the extra 0.5 mm leaves room for the font's line height, so
        // the bottom must stay above 58.2 mm.
        QVERIFY2(yMax > yMin && yMax < 52.7 + 5.5, qPrintable(QString::number(yMax)));
        // pdftotext splits at spaces, so "Linha 0" arrives as two words and only the first is
        // looked for.
        QVERIFY(html.contains(QStringLiteral(">Linha</word>")));

        // The report asks for arial(), but the font expected in the file is Liberation Sans, so
        // the result depends on the fonts installed on the machine.
        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
        // Regular and bold text can be listed as separate fonts, so each matching line has to show
        // the font as embedded, not just the first one.
        for (const QString &line : fonts.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("LiberationSans")))
                QVERIFY2(line.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes"))), qPrintable(line)); // "emb" column
        }
    }

    // At the PDF's 1200 dpi each glyph after a text's first starts on a
    // whole pixel from it: every word ends within half a pixel of the exact
    // layout, a text starts exactly where it did (poppler orders blocks by
    // where they start), and the text poppler reads is the same.
    void pdfGlyphsOnPixelsMoveNoWordFurtherThanHalfAPixel()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        QTemporaryDir dir;
        // Paints the first page directly instead of through writePdf(), so that glyphsOnPixels is
        // the one setting that differs between the two files. The writer has no margins of its
        // own; the transform's origin supplies them: 12.7 mm at 1200 dpi is 600 pixels.
        const auto paint = [&](const QString &name, bool onPixels) {
            const QString path = dir.filePath(name);
            QPdfWriter writer(path);
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            PageTransform t = PageTransform::forResolution(1200, QPointF(12.7 * 1200 / 25.4, 12.7 * 1200 / 25.4));
            t.glyphsOnPixels = onPixels;
            paintPage(doc->page(0), painter, t);
            // Ending the painter finishes the PDF, which must be complete before pdftotext opens
            // it.
            painter.end();
            return path;
        };
        const QString exact = paint(QStringLiteral("exact.pdf"), false);
        const QString onPixels = paint(QStringLiteral("pixels.pdf"), true);
        // The two modes order text differently: -layout follows the place on the page, -raw the
        // order in the file. Shifted glyphs could upset one and not the other.
        for (const char *mode : {"-layout", "-raw"})
            QCOMPARE(run(QStringLiteral("pdftotext"), {QLatin1String(mode), onPixels, QStringLiteral("-")}),
                     run(QStringLiteral("pdftotext"), {QLatin1String(mode), exact, QStringLiteral("-")}));

        // Captures the left edge, the right edge and the text. The vertical positions are matched
        // but not kept, as only horizontal movement is measured.
        const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
        const auto words = [&](const QString &pdf) {
            QList<QRegularExpressionMatch> out;
            auto it = word.globalMatch(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
            while (it.hasNext())
                out << it.next();
            return out;
        };
        const auto a = words(exact);
        const auto b = words(onPixels);
        // Without a minimum, two empty lists would compare as equal and the loop below would check
        // nothing.
        QVERIFY(a.size() >= 3);
        QCOMPARE(b.size(), a.size());
        // Half of 1/1200 inch in points: 0.5 * 72 / 1200 = 0.03 pt.
        const double halfPixelPt = 0.5 * 72.0 / 1200;
        for (qsizetype i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].captured(3), a[i].captured(3));
            const double startMoved = qAbs(b[i].captured(1).toDouble() - a[i].captured(1).toDouble());
            const double endMoved = qAbs(b[i].captured(2).toDouble() - a[i].captured(2).toDouble());
            // The label and the data text each start a text of their own.
            const bool startsAText = a[i].captured(3) == QLatin1String("MARCO") || a[i].captured(3) == QLatin1String("Linha");
            // The first word of a text may not move beyond printing precision (1e-4 pt); other
            // words may shift by up to 0.03 pt. The small 1e-6 absorbs rounding in the printed
            // coordinates.
            QVERIFY2(startMoved <= (startsAText ? 1e-4 : halfPixelPt + 1e-6) && endMoved <= halfPixelPt + 1e-6,
                     qPrintable(QStringLiteral("%1 moved %2 / %3 pt").arg(a[i].captured(3)).arg(startMoved).arg(endMoved)));
        }
    }

    void pdfWritesThePageRange()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("range.pdf"));
        PdfOptions o;
        // Page numbers here start at 1 and both ends are included, while the row labels start at
        // 0. Pages 2 to 3 therefore hold "Linha 1" and "Linha 2", and "Linha 0" must be absent.
        o.fromPage = 2;
        o.toPage = 3;
        QCOMPARE(writePdf(*doc, pdf, o), 2);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(!text.contains(QStringLiteral("Linha 0")) && text.contains(QStringLiteral("Linha 1")) && text.contains(QStringLiteral("Linha 2")),
                 qPrintable(text));
    }

    // A PDF written page by page while the report generates holds what the
    // PDF of the generated document holds, page for page at the same
    // places, the range included; no page stays in memory. An archival one
    // gets its metadata at the first page, once the report has set its
    // captions, and holds the same metadata as the document's.
    void pdfWhileGeneratingMatchesTheDocumentsPdf_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("archival");
        // Zero at both ends selects the whole document, and an end past the last page stops at the
        // last page: 2 to 9 of three pages gives 2.
        QTest::newRow("every page") << 0 << 0 << 3 << false;
        QTest::newRow("pages 2 to 3") << 2 << 3 << 2 << false;
        QTest::newRow("page 2 to past the end") << 2 << 9 << 2 << false;
        QTest::newRow("archival, every page") << 0 << 0 << 3 << true;
        QTest::newRow("archival, pages 2 to 3") << 2 << 3 << 2 << true;
    }
    void pdfWhileGeneratingMatchesTheDocumentsPdf()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        QFETCH(bool, archival);
        VectorRowSource src;
        auto r = sampleReport(src);
        QString caption;
        // The caption gets its value only while a report is being generated, so it shows whether
        // the metadata was asked for before or after that point.
        r->beforePrint = [&caption](Report &) { caption = QStringLiteral("Linha de Produção: 2 - DESOSSA"); };
        QTemporaryDir dir;
        PdfOptions o;
        o.fromPage = from;
        o.toPage = to;
        o.pdfA = archival;
        // Reads the caption by reference at the moment it is called. The creation time is fixed
        // because pdfinfo prints it, and two different times would make the comparison of the two
        // files fail.
        const auto metadata = [&caption](PdfOptions &x) {
            x.author = QStringLiteral("demo");
            x.subject = caption;
            x.keywords = QStringLiteral("Frigorífico Modelo");
            x.created = QDateTime(QDate(2026, 12, 15), QTime(10, 30));
        };
        const QString doDocumento = dir.filePath(QStringLiteral("document.pdf"));
        const QString aoGerar = dir.filePath(QStringLiteral("streamed.pdf"));
        const auto documento = r->generate();
        PdfOptions doDocumentoOpcoes = o;
        if (archival)
            metadata(doDocumentoOpcoes);
        QCOMPARE(writePdf(*documento, doDocumento, doDocumentoOpcoes), pages);
        // Drops the caption left by the first generation. The streamed PDF can then get it only
        // from its own run; metadata taken too early would have no subject and differ from the
        // document's.
        caption.clear();
        int vistas = 0;
        GenerateOptions g;
        g.progress = [&vistas](int n) { vistas = n; };
        if (archival)
            o.completeAtFirstPage = metadata;
        QCOMPARE(writePdf(*r, aoGerar, o, g), pages);
        // Progress reaches 3 even when two pages are written: the pages before the range still
        // have to be generated.
        QCOMPARE(vistas, 3);
        if (archival) {
            // The first option covers the document information with its dates, the second the XMP
            // metadata, as PDF/A files carry both.
            for (const QString &option : {QStringLiteral("-isodates"), QStringLiteral("-meta")}) {
                const QString a = run(QStringLiteral("pdfinfo"), {option, doDocumento});
                QVERIFY2(a.contains(QStringLiteral("Linha de Produção: 2 - DESOSSA")), qPrintable(a));
                QCOMPARE(run(QStringLiteral("pdfinfo"), {option, aoGerar}), a);
            }
        }
        // -bbox compares the position of each word, -layout the text as arranged on the page.
        for (const QStringList &args : {QStringList{QStringLiteral("-bbox")}, QStringList{QStringLiteral("-layout")}}) {
            // The creation time (in -bbox's head) is the only thing apart.
            static const QRegularExpression meta(QStringLiteral("<meta [^>]*>"));
            const QString a =
                run(QStringLiteral("pdftotext"), args + QStringList{doDocumento, QStringLiteral("-")}).remove(meta);
            const QString b =
                run(QStringLiteral("pdftotext"), args + QStringList{aoGerar, QStringLiteral("-")}).remove(meta);
            QVERIFY2(a.contains(QStringLiteral("Linha")), qPrintable(a));
            QCOMPARE(b, a);
        }

        // With pageFinished set, each page is moved out to the callback, so the returned document
        // is left with no pages. The counter checks the order too: the pages must arrive as 1, 2,
        // 3.
        GenerateOptions soContando;
        int entregues = 0;
        soContando.pageFinished = [&entregues](Page &&page) { QCOMPARE(page.number(), ++entregues); };
        QCOMPARE(r->generate(soContando)->pageCount(), 0);
        QCOMPARE(entregues, 3);
    }

    void pdfFailuresAreClearErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fromPage");
        QTest::newRow("missing-folder") << "/nonexistent-folder/x.pdf" << 0;
        QTest::newRow("empty-range") << "" << 5;
    }

    void pdfFailuresAreClearErrors()
    {
        QFETCH(QString, path);
        QFETCH(int, fromPage);
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        QTemporaryDir dir;
        PdfOptions o;
        o.fromPage = fromPage;
        // The range row starts at page 5 of a three-page document, leaving nothing to write. It
        // gets a file in the temporary directory so that the folder can't be what causes the
        // error.
        QVERIFY_THROWS_EXCEPTION(EngineError, writePdf(*doc, path.isEmpty() ? dir.filePath("r.pdf") : path, o));
    }

    void defaultPdfGoesToTheDocumentsFolder()
    {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(defaultPdfPath(), QDir(docs).filePath(QStringLiteral("Report.pdf")));
    }

    // An archive gives back the same pages: texts, fonts, boxes, the logo.
    void archiveRoundTrips()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.raf"));
        writeArchive(*doc, path);
        const auto back = readArchive(path);
        // Must come before the loop, which uses the original's page count to index the pages read
        // back. A failed QCOMPARE leaves the test at once.
        QCOMPARE(back->pageCount(), doc->pageCount());
        QCOMPARE(back->pageSizeMm, doc->pageSizeMm);
        for (int p = 0; p < doc->pageCount(); ++p) {
            const Page &a = doc->page(p);
            const Page &b = back->page(p);
            QCOMPARE(b.number(), a.number());
            QCOMPARE(b.items().size(), a.items().size());
            QCOMPARE(b.flatText(), a.flatText());
            const auto ta = a.texts();
            const auto tb = b.texts();
            for (size_t i = 0; i < ta.size(); ++i) {
                QCOMPARE(tb[i].box, ta[i].box);
                QCOMPARE(tb[i].font, ta[i].font);
            }
        }
        // Painted from the archive, the page is the page.
        QCOMPARE(renderPageImage(back->page(0), back->pageSizeMm, 1.0), renderPageImage(doc->page(0), doc->pageSizeMm, 1.0));
        // Only the file name is compared, as the folder may differ between machines.
        QCOMPARE(QFileInfo(defaultArchivePath()).fileName(), QStringLiteral("ReportArchive.raf"));
        QVERIFY_THROWS_EXCEPTION(EngineError, writeArchive(*doc, QStringLiteral("/nonexistent-folder/r.raf")));
    }

    void archiveRefusesOtherFiles_data()
    {
        // "truncate" and "version" are not file contents but instructions to the test, which then
        // damages a real archive. The second column is a part of the message that the error must
        // contain.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("not-an-archive") << QByteArray("%PDF-1.4 hello") << "não é um arquivo de relatório";
        QTest::newRow("empty") << QByteArray() << "não é um arquivo de relatório";
        QTest::newRow("truncated") << QByteArray("truncate") << "não é um arquivo de relatório";
        QTest::newRow("other-version") << QByteArray("version") << "versão diferente";
    }

    void archiveRefusesOtherFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.raf"));
        if (content == "truncate" || content == "version") {
            VectorRowSource src;
            auto r = sampleReport(src);
            writeArchive(*r->generate(), path);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // Cutting off a third, say 900 bytes down to 600, keeps the mark at the start, so the
            // error has to come from the data running out. Changing the version byte likewise
            // leaves the four mark bytes as they were.
            if (content == "truncate")
                bytes.chop(bytes.size() / 3);
            else
                bytes[5] = char(99); // the version, right after the 4-byte mark
            // readAll() left the position at the end of the file. Without resize(0) a shortened
            // archive would keep its old tail, and without seek(0) the bytes would be written at
            // the old offset.
            f.resize(0);
            f.seek(0);
            f.write(bytes);
        } else {
            // The file object lives only in this block; its destructor flushes and closes the file
            // before readArchive() opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Caught by hand because the message is examined as well. QFAIL returns from the test
        // instead of throwing, so the handler below does not intercept it.
        try {
            readArchive(path);
            QFAIL("expected an error");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(EngineError, readArchive(dir.filePath(QStringLiteral("missing.raf"))));
    }

    // The preview generates once, then pages come from the cache at any zoom.
    void screenDeviceGeneratesOnceAndReportsStatus()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        int runs = 0;
        // beforePrint runs once per generation, which makes the counter a count of generations.
        r->beforePrint = [&](Report &) { ++runs; };
        ScreenDevice screen(r.get());
        QCOMPARE(screen.pageSizeMm(), QSizeF(210, 297));
        QStringList statuses;
        screen.onStatusChange = [&](const QString &s) { statuses << s; };
        QVERIFY(screen.generate());
        QCOMPARE(runs, 1);
        QCOMPARE(screen.pageCount(), 3);
        // After each finished page the next one is announced, so page 4 appears in the list
        // although the document ends at 3.
        QCOMPARE(statuses, (QStringList{"Gerando página 1...", "Gerando página 2...", "Gerando página 3...",
                                        "Gerando página 4...", ""}));
        // Returns to 0.5 at the end to cover a zoom that was already drawn before another one was
        // used.
        for (double zoom : {0.5, 1.0, 0.5}) {
            for (int page = 0; page < 3; ++page)
                QVERIFY(!screen.renderPage(page, zoom).isNull());
        }
        QCOMPARE(runs, 1);
        // Page indexes start at 0 here, so 3 is the first one past the end, unlike the page
        // numbers in PdfOptions.
        QVERIFY(screen.renderPage(3, 1.0).isNull()); // past the end: nothing, no crash
    }

    void screenDeviceCancelsAndSurvivesErrors()
    {
        VectorRowSource src;
        auto r = sampleReport(src);
        ScreenDevice screen(r.get());
        // Cancels from inside the progress callback, while generate() is still running. The run
        // then returns false and keeps the one page already finished.
        screen.onProgress = [&](int pages) {
            if (pages == 1)
                screen.cancel();
        };
        QVERIFY(!screen.generate());
        QCOMPARE(screen.pageCount(), 1);

        // Shows that a cancel applies to one run only: the same device must then generate all
        // three pages.
        screen.onProgress = nullptr;
        QVERIFY(screen.generate());
        QCOMPARE(screen.pageCount(), 3);
        // The exception is deliberately not an EngineError: generate() has to let it through with
        // its own type after restoring its state.
        r->beforePrint = [](Report &) { throw std::runtime_error("ORA-03113"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, screen.generate());
        QCOMPARE(screen.pageCount(), 3); // the pages shown before stay
        QCOMPARE(screen.statusText(), QString());
    }

    // The screen device draws the same display list at any zoom: the grey
    // box lands on its pixels, text ink stays near its box.
    void screenImageFollowsTheZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("50%") << 0.5;
        QTest::newRow("100%") << 1.0;
        QTest::newRow("150%") << 1.5;
    }

    void screenImageFollowsTheZoom()
    {
        QFETCH(double, zoom);
        VectorRowSource src;
        auto r = sampleReport(src);
        const auto doc = r->generate();
        const QImage img = renderPageImage(doc->page(0), doc->pageSizeMm, zoom, 96);
        // Pixels per millimetre of paper: about 1.89 at 50%, 3.78 at 100% and 5.67 at 150%. All
        // sample points below are given in millimetres and scaled by this.
        const double pxPerMm = 96 / 25.4 * zoom;
        // A partly covered last pixel still counts: at 100%, 793.7 becomes 794.
        QCOMPARE(img.width(), int(std::ceil(210 * pxPerMm)));
        // Inside the box (paper 112.7..132.7 x 22.7..32.7 mm) and just outside.
        QCOMPARE(QColor(img.pixel(int(122 * pxPerMm), int(27 * pxPerMm))), QColor(238, 238, 238));
        // 136 mm is 3.3 mm to the right of the box's edge at 132.7, more than six pixels even at
        // 50%.
        QCOMPARE(QColor(img.pixel(int(136 * pxPerMm), int(27 * pxPerMm))), QColor(Qt::white));
        // The logo fills its box (paper 14.7..34.7 x 14.7..24.7 mm), corners included.
        for (auto [x, y] : {std::pair{15.5, 15.5}, std::pair{34.0, 24.0}, std::pair{25.0, 20.0}})
            QCOMPARE(QColor(img.pixel(int(x * pxPerMm), int(y * pxPerMm))), QColor(200, 0, 0));
        QCOMPARE(QColor(img.pixel(int(36 * pxPerMm), int(20 * pxPerMm))), QColor(Qt::white));
        // The 0.75 pt rule lies along the top of its box (paper y 60.7 mm), full width.
        int darkest = 255;
        // Looks at a few pixel rows instead of one, since the rule's row depends on rounding: at
        // 50% these are rows 114 to 116. The rule is only about half a pixel thick there and may
        // be drawn as grey, hence the loose limit of 200 below.
        for (int y = int(60.7 * pxPerMm); y <= int(61.1 * pxPerMm) + 1; ++y)
            darkest = qMin(darkest, qGray(img.pixel(int(100 * pxPerMm), y)));
        QVERIFY2(darkest < 200, qPrintable(QString::number(darkest)));
        QCOMPARE(QColor(img.pixel(int(100 * pxPerMm), int(59.5 * pxPerMm))), QColor(Qt::white));
        // Ink of "MARCO" (12 pt bold, about 4.2 mm tall) within its box.
        auto inkIn = [&](double x0, double y0, double x1, double y1) {
            // Counts pixels darker than mid-grey, so that faint smoothed edges of letters are not
            // taken for ink.
            int n = 0;
            for (int y = int(y0 * pxPerMm); y < int(y1 * pxPerMm); ++y)
                for (int x = int(x0 * pxPerMm); x < int(x1 * pxPerMm); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        ++n;
            return n;
        };
        QVERIFY(inkIn(42.7, 52.7, 62.7, 57.7) > 0);
        // The strip above the label ends 0.3 mm short of its box, leaving room for smoothing. No
        // other header item reaches it: the grey box ends at 32.7 mm and the rule starts at 60.7
        // mm.
        QCOMPARE(inkIn(42.7, 47.0, 62.7, 52.4), 0);
    }
};

// Supplies main() and runs the slots. The class is declared in a .cpp file, so its generated moc
// code has to be included after it.
QTEST_MAIN(TestDevices)
#include "tst_devices.moc"
