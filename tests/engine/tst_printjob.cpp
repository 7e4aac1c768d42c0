/*
 * Prints generated reports through PrintJob to PDF files in temporary directories, then reads the
 * text back with pdftotext to see which pages arrived. Each test prepares a QPrinter, then lets
 * PrintJob send a finished document, show the print dialog, or do the whole action from generation
 * to output. Dialogs appear while those calls block, so the tests start a timer first and answer
 * from its callback.
 */
#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"
#include "engine/ui/PrintJob.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

using namespace r20::engine;

namespace {

// Relies on the external pdftotext program; the final "-" sends its text to standard output. If it
// can't start, the result is empty and the callers' comparisons fail. Output is read as UTF-8 so
// that "Página" survives.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One page per row, each printing "Página N".
std::shared_ptr<const Document> pages(int count)
{
    std::vector<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Página %1").arg(i)});
    // The report receives a pointer to this local source, so generation has to finish before the
    // function returns.
    VectorRowSource src({"T"}, rows);
    Report r;
    r.addPipeline(QStringLiteral("Main"), &src, src.fields());
    // A detail band as tall as the printable area leaves no room for a second row, which forces
    // one page per row.
    r.body.detail.height = r.page.printableHeight();
    r.body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(0, 0, 60, 5);
    return r.generate();
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT

private slots:
    void sendsRangeAndCopies_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QStringList>("expected");

        // A "from" of 0 means the test sets no page range on the printer.
        QTest::newRow("all") << 0 << 0 << 1 << true << QStringList{"Página 1", "Página 2", "Página 3"};
        QTest::newRow("range") << 2 << 3 << 1 << true << QStringList{"Página 2", "Página 3"};
        QTest::newRow("collated-copies") << 2 << 3 << 2 << true
                                         << QStringList{"Página 2", "Página 3", "Página 2", "Página 3"};
        // Uncollated, each page is repeated before the next one starts; the collated row above
        // repeats the whole range instead.
        QTest::newRow("uncollated-copies") << 2 << 3 << 2 << false
                                           << QStringList{"Página 2", "Página 2", "Página 3", "Página 3"};
        // A range past the end is cut to the last page.
        QTest::newRow("range-past-end") << 3 << 9 << 1 << true << QStringList{"Página 3"};
    }

    void sendsRangeAndCopies()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QStringList, expected);
        const auto doc = pages(3);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
        // Preparation comes before range and copies, just as the dialog test prepares the printer
        // before the user can choose anything.
        PrintJob::preparePrinter(printer, *doc);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        PrintJob job;
        QVERIFY(job.send(*doc, printer));
        QCOMPARE(printer.copyCount(), copies); // settings survive for the next job
        QStringList printed;
        // pdftotext ends each page with a form feed, so splitting there gives one entry per page.
        // Trimming removes the padding that -layout adds.
        for (const QString &page : pdfText(printer.outputFileName()).split(QLatin1Char('\f'), Qt::SkipEmptyParts))
            if (!page.trimmed().isEmpty())
                printed << page.trimmed();
        QCOMPARE(printed, expected);
    }

    void cancelStopsSending()
    {
        const auto doc = pages(40);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("cancel.pdf")));
        PrintJob::preparePrinter(printer, *doc);
        PrintJob job;
        bool sawDialog = false;
        // Queued before send(), the callback runs once send() turns the event loop. The dialog is
        // asked for inside it, at a time when sending is under way. Capturing by reference is fine
        // because send() blocks while the locals are alive.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QProgressDialog *>(job.progressDialog());
            sawDialog = dlg && dlg->objectName() == QLatin1String("PrintProgress");
            if (dlg)
                dlg->cancel();
        });
        QVERIFY(!job.send(*doc, printer));
        QVERIFY(sawDialog);
    }

    // Print to file: the PDF at the path is replaced whole when the job
    // ends; a cancelled, refused or failed job leaves what was there.
    void printToFileReplacesWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("target"); // "old pdf", "text" or a device
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error"); // empty: send() returns
        QTest::newRow("over an older PDF") << "old pdf" << false << "";
        QTest::newRow("cancelled over an older PDF") << "old pdf" << true << "";
        // The existing file doesn't begin like a PDF, so the job must refuse to overwrite it and
        // say why.
        QTest::newRow("over another kind of file") << "text" << false << "não é um PDF";
        // On Linux every write to /dev/full fails with ENOSPC. The expected text comes from
        // strerror(), so it follows the locale of the machine running the test.
        QTest::newRow("to a full device") << "/dev/full" << false << QString::fromLocal8Bit(std::strerror(ENOSPC));
    }
    void printToFileReplacesWholeOrNotAtAll()
    {
        QFETCH(QString, target);
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        const auto doc = pages(40);
        QTemporaryDir dir;
        QString path = target;
        QByteArray previous;
        // A leading slash marks a device: nothing is created beforehand, and "previous" stays
        // empty, which skips the file checks at the end.
        if (!target.startsWith(QLatin1Char('/'))) {
            path = dir.filePath(QStringLiteral("print.pdf"));
            previous = target == QLatin1String("text") ? QByteArray("notes\n")
                                                       : QByteArray("%PDF-1.4\n% older\n%%EOF\n");
            // The block closes f before the job starts, so the old content is flushed to disk by
            // the time the job looks at the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(previous) == previous.size());
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        PrintJob::preparePrinter(printer, *doc);
        PrintJob job;
        if (cancel)
            QTimer::singleShot(0, [&] {
                if (auto *dlg = qobject_cast<QProgressDialog *>(job.progressDialog()))
                    dlg->cancel();
            });
        bool sent = false;
        QString message;
        // Refusal and write errors arrive as an EngineError, while cancelling is an ordinary
        // false. After a throw "sent" keeps its false, so the last check expects the old bytes.
        try {
            sent = job.send(*doc, printer);
        } catch (const EngineError &e) {
            message = e.message();
        }
        if (!error.isEmpty()) {
            QVERIFY2(message.contains(error), qPrintable(message));
        } else {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(sent, !cancel);
        }
        if (previous.isEmpty())
            return;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A finished job must show all 40 pages, one "Página" on each; otherwise the file must
        // match its former content byte for byte.
        if (sent)
            QCOMPARE(pdfText(path).count(QStringLiteral("Página")), 40);
        else
            QCOMPARE(f.readAll(), previous);
        // Hidden files are listed too, so a leftover working file with a dot name would also fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("print.pdf")});
    }

    // The whole action regenerates the report (its handlers run again),
    // then prints what the dialog accepted.
    void printRegeneratesAndSends()
    {
        std::vector<QVariantList> rows;
        for (int i = 1; i <= 2; ++i)
            rows.push_back({QStringLiteral("Página %1").arg(i)});
        VectorRowSource src({"T"}, rows);
        Report r;
        r.addPipeline(QStringLiteral("Main"), &src, src.fields());
        r.body.detail.height = r.page.printableHeight();
        r.body.detail.addDataText(QStringLiteral("t"), QStringLiteral("T")).at(0, 0, 60, 5);
        int runs = 0;
        // Counts generations: the handler runs once per print(), so two calls must give 2.
        r.beforePrint = [&](Report &) { ++runs; };

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("job.pdf")));
        // Generation turns the event loop too: poll until the dialog is up.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [] {
            // The print dialog is found among the top-level widgets, and only a visible one is
            // accepted. The timer keeps repeating, so it answers the dialogs of both print()
            // calls.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
                    d->accept();
        });
        answer.start();
        PrintJob job;
        QVERIFY(job.print(r, &printer));
        // Repeats the action with the same job, report and printer, which shows that none of them
        // is used up by the first run.
        QVERIFY(job.print(r, &printer));
        answer.stop();
        QCOMPARE(runs, 2);
        // The report has two rows and so two pages. The second job replaces the first file;
        // appending would give 4.
        QCOMPARE(pdfText(printer.outputFileName()).count(QStringLiteral("Página")), 2);
    }

    void printDialogOffersRangeCopiesAndFile()
    {
        const auto doc = pages(5);
        QPrinter printer(QPrinter::HighResolution);
        PrintJob::preparePrinter(printer, *doc);
        // The report from pages() is given no title, and the document name is then "Report".
        QCOMPARE(printer.docName(), QStringLiteral("Report"));
        PrintJob job;
        // The dialog lives only inside exec(): look at it from a timer.
        bool seen = false;
        // Values are copied out in the callback and compared after exec() has returned, when the
        // dialog no longer exists.
        QString name;
        bool toFile = false, range = false;
        int maxPage = 0;
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible()) {
                    seen = true;
                    name = d->objectName();
                    toFile = d->testOption(QAbstractPrintDialog::PrintToFile);
                    range = d->testOption(QAbstractPrintDialog::PrintPageRange);
                    maxPage = d->maxPage();
                    // Ends the modal loop; without it the call below would wait for a user.
                    // Rejecting is also what makes execPrintDialog() return false.
                    d->reject();
                }
            }
        });
        QVERIFY(!job.execPrintDialog(printer, doc->pageCount()));
        QVERIFY(seen);
        QCOMPARE(name, QStringLiteral("PrintDialog"));
        QVERIFY(toFile);
        QVERIFY(range);
        // The upper limit of the range is the page count passed in, here 5.
        QCOMPARE(maxPage, 5);
    }
};

// Unlike the guiless variant this creates a QApplication, which the progress and print dialogs
// need as widgets.
QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
