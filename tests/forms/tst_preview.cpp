// The preview window over a real generated report: generation once per
// showing, paging keys, the page box, zoom, thumbnails, printing, closing,
// errors of the report and what may happen while it generates.
#include "forms/PageSearch.h"
#include "forms/PageThumbnails.h"
#include "forms/PageViewer.h"
#include "forms/SignDialog.h"
#include "forms/TCF_Preview7.h"
#include "forms/TCF_Print_Form7.h"
#include "forms/TNumEdit.h"
#include "forms/UiRecorder.h"
#include "tests/common/duringmodal.h"
#include "tests/common/samplepages.h"

#include "engine/DisplayList.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <stdexcept>

using namespace r20::engine;

namespace {

// A report of `pages` pages with `rowsPerPage` rows on each: a page header
// with a title, rows "Item N" / "Página P" / a weight, and the page number in
// the footer. Counts its generations; `failures` makes that many of them
// fail the way a database error inside a report event would.
struct SampleReport
{
    VectorRowSource rows;
    Report report;
    int runs = 0;
    int failures = 0;
    std::function<void()> onRun;        // after a generation starts
    std::function<void(int row)> onRow; // before each row is laid out

    explicit SampleReport(int pages, int rowsPerPage = 1)
    {
        std::vector<QVariantList> data;
        for (int p = 1; p <= pages; ++p)
            for (int i = 0; i < rowsPerPage; ++i) {
                const int n = (p - 1) * rowsPerPage + i + 1;
                data.push_back({QStringLiteral("Item %1").arg(n), QStringLiteral("Página %1").arg(p), n * 12.375});
            }
        rows = VectorRowSource({"ITEM", "PAGINA", "PESO"}, data);
        r20test::frameSamplePages(report, rows, rowsPerPage);
        report.pageHeader.addLabel(QStringLiteral("titulo"), QStringLiteral("R20 - Relatório de teste"))
            .at(0, 2, 120, 7)
            .withFont(arial(14, Bold));
        report.pageHeader.addLine(QStringLiteral("regua")).at(0, 18, 184.6, 0.265);
        report.body.detail.addDataText(QStringLiteral("item"), QStringLiteral("ITEM")).at(0, 0, 40, 4.5);
        report.body.detail.addDataText(QStringLiteral("pag"), QStringLiteral("PAGINA")).at(50, 0, 40, 4.5);
        r20test::addPesoColumn(report.body.detail, 120, 4.5);
        report.beforePrint = [this](Report &) {
            ++runs;
            if (onRun)
                onRun();
            if (failures > 0) {
                --failures;
                throw std::runtime_error("ORA-01013: o usuário solicitou o cancelamento da operação atual");
            }
        };
        report.body.detail.beforeGenerate = [this, row = 0](Band &) mutable {
            if (runs == 1 && onRow)
                onRow(row++);
        };
    }
    // The R20's two signature lines in the footer.
    void addSignatureLines()
    {
        report.pageFooter.addLabel(QStringLiteral("inspetor"), QStringLiteral("Inspetor da Rastreabilidade")).at(10, 5, 60, 4);
        report.pageFooter.addLabel(QStringLiteral("supervisor"), QStringLiteral("Supervisor da Rastreabilidade"))
            .at(100, 5, 60, 4);
    }
};

bool activate(QWidget *w)
{
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// Whether a generation after the `before`th has started and ended (made
// every page, or failed). The window may be active before the page box has
// the focus that starts it, so "not generating" alone can be read too early.
bool generationEnded(const TCF_Preview7 &w, int before = 0)
{
    return w.ppViewer1->generationCount() > before && !w.ppViewer1->isGenerating();
}

// Shows the window as Execute does, without the modal loop; the report is
// generated when the page box first gets the focus.
bool showPreview(TCF_Preview7 &w, Report &report)
{
    const int before = w.ppViewer1->generationCount();
    w.ppViewer1->setReport(&report);
    w.placeMaximized();
    w.show();
    return activate(&w) && QTest::qWaitFor([&] { return generationEnded(w, before); }, 20000);
}

// Shows the window as Execute does over rows made slow (3 ms each), so that
// pages are still being made while the test acts; true once `pages` are there.
bool showWhileGenerating(TCF_Preview7 &w, SampleReport &s, int pages)
{
    s.onRow = [](int) { QThread::msleep(3); };
    w.ppViewer1->setReport(&s.report);
    w.placeMaximized();
    w.show();
    return QTest::qWaitFor([&] { return w.ppViewer1->pageCount() >= pages; });
}

// Runs w.Execute(report); once the window is up and nothing generates,
// `action` runs (inside the modal loop). A window still open 20 s later is
// closed and reported through `forced`.
void executeWith(TCF_Preview7 &w, Report &report, const std::function<void()> &action, bool *forced = nullptr)
{
    auto *poll = new QTimer(&w);
    poll->setInterval(10);
    const int before = w.ppViewer1->generationCount();
    QObject::connect(poll, &QTimer::timeout, &w, [&w, poll, action, before] {
        if (!w.isVisible() || QApplication::activeWindow() != &w || !generationEnded(w, before))
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, &w, [&] {
        if (forced)
            *forced = true;
        w.reject();
    });
    failsafe.start(20000);
    w.Execute(&report);
}

// Answers every print dialog that opens (accept or reject) and counts them.
struct PrintDialogAnswer
{
    QTimer timer;
    int seen = 0;
    explicit PrintDialogAnswer(bool accept)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, accept] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QPrintDialog *>(top); d && d->isVisible()) {
                    ++seen;
                    accept ? d->accept() : d->reject();
                }
        });
        timer.start();
    }
};

// Answers the save dialogs through UiServices and records what they asked.
struct SaveDialogAnswer
{
    QList<r20::SaveFileRequest> requests;
    QString path; // empty: the user cancels
    int filterIndex = 0;
    r20::UiServices::SaveFileHandler old;
    SaveDialogAnswer()
    {
        old = r20::UiServices::setSaveFileHandler([this](const r20::SaveFileRequest &r) {
            requests << r;
            return r20::SaveFileAnswer{path, r.filters.value(filterIndex)};
        });
    }
    ~SaveDialogAnswer() { r20::UiServices::setSaveFileHandler(old); }
};

void wheel(QWidget *target, int notches)
{
    const QPointF at = target->rect().center();
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

// Whether `image` has a pixel of the find's highlight (strong yellow or
// orange, which the sample pages, black on white, never have) in `area`.
bool highlighted(const QImage &image, const QRect &area)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() > 90 && c.blue() < 120)
                return true;
        }
    return false;
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void generatesOncePerShowing();
    void pageKeysScrollAndCrossPageEdges_data();
    void pageKeysScrollAndCrossPageEdges();
    void arrowKeysScrollSideways();
    void typedPageNumberGoesToAnExistingPage_data();
    void typedPageNumberGoesToAnExistingPage();
    void zoomItems_data();
    void zoomItems();
    void menuShortcutsWinOverTheEditsKeys();
    void outputControlsKeepTheirDesignNames_data();
    void outputControlsKeepTheirDesignNames();
    void escClosesFromAnywhere_data();
    void escClosesFromAnywhere();
    void escInTheFindBarClosesOnlyTheBar();
    void pageCountShowsTheTotalAndWhetherItStillGrows();
    void emptyResultSaysNoRecordMatched();
    void thumbnailsFollowTheViewerAndCanBeHidden();
    void engineErrorIsShownAndTheNextFocusGeneratesAgain_data();
    void engineErrorIsShownAndTheNextFocusGeneratesAgain();
    void errorOfALaterPageIsShownAndTheNextFocusGeneratesAgain();
    void actionsWhileThePagesAreMade_data();
    void actionsWhileThePagesAreMade();
    void printSendsThePages_data();
    void printSendsThePages();
    void previewOfThePrintFormOpensAndReleasesTheWindow();
    void wheelAndScrollBarRunThroughThePages_data();
    void wheelAndScrollBarRunThroughThePages();
    void cancelStopsAtTheNextPageAndKeepsThePages();
    void findCountsStepsAndHighlights_data();
    void findCountsStepsAndHighlights();
    void findFollowsThePagesAsTheyAreMade();
    void saveAndExportFromTheToolbar_data();
    void saveAndExportFromTheToolbar();
    void signsTheSavedPdf_data();
    void signsTheSavedPdf();
    void screenshots();
};

void TstPreview::generatesOncePerShowing()
{
    SampleReport s(5);
    TCF_Preview7 w;
    for (int showing = 1; showing <= 2; ++showing) {
        bool forced = false;
        executeWith(
            w, s.report,
            [&] {
                QCOMPARE(s.runs, showing);
                QVERIFY(w.Executed());
                QVERIFY(w.isMaximized());
                QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
                QCOMPARE(w.ppViewer1->pageCount(), 5);
                QCOMPARE(w.NumEdit1->text(), QStringLiteral("1"));
                // The list shows page width and the viewer is in that mode,
                // whatever the first showing left.
                QCOMPARE(w.ZoomComboBox->currentIndex(), 0);
                QCOMPARE(w.ppViewer1->zoomSetting(), PageViewer::zsPageWidth);
                // The status line repeats the viewer's texts (an engine error
                // may quote plant data): never read as markup.
                for (const QLabel *l : w.findChildren<QLabel *>())
                    QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
                // Leaving the page box and coming back does not generate again.
                QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(QApplication::focusWidget(), w.ZoomComboBox);
                QTest::keyClick(w.ZoomComboBox, Qt::Key_G, Qt::ControlModifier);
                QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
                w.SpeedButton5->click();
                QCOMPARE(s.runs, showing);
                w.ppViewer1->setZoomPercentage(50);
                w.B_Sair->click();
            },
            &forced);
        QVERIFY(!forced);
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(s.runs, 2);
}

void TstPreview::pageKeysScrollAndCrossPageEdges_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("startAt");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("at");

    const Qt::KeyboardModifiers none;
    QTest::newRow("page up at the top goes to the previous page's bottom")
        << 3 << "top" << int(Qt::Key_PageUp) << none << 2 << "bottom";
    QTest::newRow("page up inside a page scrolls ten lines")
        << 3 << "bottom" << int(Qt::Key_PageUp) << none << 3 << "bottom - 10 lines";
    QTest::newRow("page down at the bottom goes to the next page's top")
        << 2 << "bottom" << int(Qt::Key_PageDown) << none << 3 << "top";
    QTest::newRow("page down inside a page scrolls ten lines")
        << 2 << "top" << int(Qt::Key_PageDown) << none << 2 << "10 lines";
    // No page before the first or after the last: the key leaves the view as it is.
    QTest::newRow("page up at the top of the first page") << 1 << "top" << int(Qt::Key_PageUp) << none << 1 << "top";
    QTest::newRow("page down at the bottom of the last page")
        << 5 << "bottom" << int(Qt::Key_PageDown) << none << 5 << "bottom";
    QTest::newRow("ctrl+end goes to the last page")
        << 2 << "top" << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 5 << "top";
    // Ctrl is not the only modifier: an ordinary End.
    QTest::newRow("ctrl+shift+end scrolls to the bottom of the page")
        << 2 << "top" << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << 2
        << "bottom";
    QTest::newRow("end scrolls to the bottom") << 2 << "top" << int(Qt::Key_End) << none << 2 << "bottom";
    QTest::newRow("ctrl+home goes to the first page")
        << 4 << "bottom" << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << "top";
    QTest::newRow("home scrolls to the top") << 4 << "bottom" << int(Qt::Key_Home) << none << 4 << "top";
    QTest::newRow("down scrolls one line") << 2 << "top" << int(Qt::Key_Down) << none << 2 << "1 line";
    QTest::newRow("up scrolls one line back") << 2 << "bottom" << int(Qt::Key_Up) << none << 2 << "bottom - 1 line";
    // The scroll bar keeps positions within its range.
    QTest::newRow("up at the top stays there") << 2 << "top" << int(Qt::Key_Up) << none << 2 << "top";
}

void TstPreview::pageKeysScrollAndCrossPageEdges()
{
    QFETCH(int, startPage);
    QFETCH(QString, startAt);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, page);
    QFETCH(QString, at);

    SampleReport s(5);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    // Actual size: a page is taller than the view by more than ten lines.
    w.ppViewer1->setZoomPercentage(100);
    QScrollBar *v = w.ppViewer1->verticalScrollBar();
    const int line = v->singleStep();
    // The pages scroll as one; the keys see the shown page's own range.
    const auto position = [&](const QString &where) {
        const int top = w.ppViewer1->pageTopPosition();
        const int bottom = w.ppViewer1->pageBottomPosition();
        if (where == QLatin1String("top"))
            return top;
        if (where == QLatin1String("bottom"))
            return bottom;
        if (where == QLatin1String("10 lines"))
            return top + 10 * line;
        if (where == QLatin1String("bottom - 10 lines"))
            return bottom - 10 * line;
        if (where == QLatin1String("1 line"))
            return top + line;
        if (where == QLatin1String("bottom - 1 line"))
            return bottom - line;
        qFatal("unknown position %s", qPrintable(where));
    };
    QVERIFY2(position("bottom") - position("top") > 11 * line, qPrintable(QString::number(v->maximum())));

    w.ppViewer1->gotoPage(startPage);
    v->setValue(position(startAt));
    QTest::keyClick(w.NumEdit1, Qt::Key(key), modifiers);
    QCOMPARE(w.ppViewer1->absolutePageNo(), page);
    QCOMPARE(v->value(), position(at));
    QCOMPARE(w.NumEdit1->text(), QString::number(page));
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
}

void TstPreview::arrowKeysScrollSideways()
{
    SampleReport s(2);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    w.ppViewer1->setZoomPercentage(150);
    QScrollBar *h = w.ppViewer1->horizontalScrollBar();
    QVERIFY(h->maximum() > h->singleStep());
    QTest::keyClick(w.NumEdit1, Qt::Key_Right);
    QCOMPARE(h->value(), h->singleStep());
    QTest::keyClick(w.NumEdit1, Qt::Key_Left);
    QCOMPARE(h->value(), 0);
    QTest::keyClick(w.NumEdit1, Qt::Key_Left);
    QCOMPARE(h->value(), 0);
}

void TstPreview::typedPageNumberGoesToAnExistingPage_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted"); // put in the box as a paste would, else typed into the selected text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");

    QTest::newRow("4 and enter") << 1 << "4" << false << int(Qt::Key_Return) << 4;
    QTest::newRow("leaving the box by tab goes too") << 1 << "3" << false << int(Qt::Key_Tab) << 3;
    QTest::newRow("zero goes to the first page") << 3 << "0" << false << int(Qt::Key_Return) << 1;
    QTest::newRow("past the last page goes to the last") << 1 << "9" << false << int(Qt::Key_Return) << 5;
    // Already on the last page, no page change comes to correct the box.
    QTest::newRow("past the last page while on it") << 5 << "7" << false << int(Qt::Key_Return) << 5;
    QTest::newRow("absurdly large") << 2 << "99999999999999999999999999" << true << int(Qt::Key_Return) << 5;
    QTest::newRow("negative") << 2 << "-3" << true << int(Qt::Key_Return) << 1;
    QTest::newRow("fraction is cut to its whole part") << 1 << "3,9" << true << int(Qt::Key_Return) << 3;
}

void TstPreview::typedPageNumberGoesToAnExistingPage()
{
    QFETCH(int, startPage);
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(int, key);
    QFETCH(int, page);

    SampleReport s(5);
    TCF_Preview7 w;
    r20::UiRecorder ui; // the box beeps at Enter, as its key filter does
    QVERIFY(showPreview(w, s.report));
    w.ppViewer1->gotoPage(startPage);
    QCOMPARE(w.NumEdit1->text(), QString::number(startPage));
    w.NumEdit1->selectAll();
    if (pasted)
        w.NumEdit1->setText(input);
    else
        QTest::keyClicks(w.NumEdit1, input);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(w.ppViewer1->absolutePageNo(), page);
    QCOMPARE(w.NumEdit1->text(), QString::number(page));
    QCOMPARE(w.NumEdit1->paintedText(), QString::number(page));
    QVERIFY(ui.messages().isEmpty());
}

void TstPreview::zoomItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("percent");

    QTest::newRow("page width") << "Largura da Página" << int(PageViewer::zsPageWidth) << 0;
    QTest::newRow("whole page") << "Página Inteira" << int(PageViewer::zsWholePage) << 0;
    // Normal size is 100 %: the same scale as the "100%" row.
    QTest::newRow("normal size") << "Tamanho Normal" << int(PageViewer::zsPercentage) << 100;
    for (int p : {10, 25, 50, 75, 100, 150})
        QTest::newRow(qPrintable(QStringLiteral("%1%").arg(p))) << QStringLiteral("%1%").arg(p)
                                                                << int(PageViewer::zsPercentage) << p;
}

void TstPreview::zoomItems()
{
    QFETCH(QString, item);
    QFETCH(int, setting);
    QFETCH(int, percent);

    SampleReport s(3);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.ZoomComboBox);
    const int index = w.ZoomComboBox->findText(item);
    QVERIFY(index >= 0);
    w.ZoomComboBox->setCurrentIndex(index);
    emit w.ZoomComboBox->activated(index);

    PageViewer *v = w.ppViewer1;
    QCOMPARE(int(v->zoomSetting()), setting);
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    const QRect page = v->pageRect();
    const QSize view = v->viewport()->size();
    const int dead = PageViewer::DeadSpace;
    switch (setting) {
    case PageViewer::zsPercentage:
        QCOMPARE(v->zoomPercentage(), percent);
        QVERIFY(qFuzzyCompare(v->pixelsPerMm(), v->logicalDpiX() / 25.4 * percent / 100.0));
        break;
    case PageViewer::zsPageWidth:
        // The page and its dead space fill the width; nothing to scroll sideways.
        QCOMPARE(page.left(), dead);
        QVERIFY(qAbs(view.width() - (page.width() + 2 * dead)) <= 1);
        QCOMPARE(v->horizontalScrollBar()->maximum(), 0);
        break;
    case PageViewer::zsWholePage:
        // The page shown fits; the others are a scroll away.
        QCOMPARE(v->pageTopPosition(), v->pageBottomPosition());
        QCOMPARE(v->horizontalScrollBar()->maximum(), 0);
        QVERIFY(page.left() >= dead && page.top() >= dead);
        QVERIFY(page.right() < view.width() - dead + 1 && page.bottom() < view.height() - dead + 1);
        break;
    }
}

void TstPreview::menuShortcutsWinOverTheEditsKeys()
{
    SampleReport s(3);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    w.NumEdit1->setText(QStringLiteral("2"));
    // Ctrl+Z would be the edit's undo.
    QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.ZoomComboBox);
    QCOMPARE(w.ppViewer1->absolutePageNo(), 2); // leaving the box went to its page
    QTest::keyClick(w.ZoomComboBox, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    PrintDialogAnswer answer(false);
    QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(answer.seen, 1);
    QVERIFY(w.isVisible());
}

// The outputs' buttons and menu items come from one table (ReportOutput.h);
// the design fixes their names, captions, hints and keys.
void TstPreview::outputControlsKeepTheirDesignNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("print button") << "B_Imprime"
                                  << "&Imprime"
                                  << "Imprimir o relatório" << QKeySequence();
    QTest::newRow("pdf button") << "B_SalvaPdf"
                                << "&PDF"
                                << "Salvar o relatório como PDF" << QKeySequence();
    QTest::newRow("xlsx button") << "B_ExportaXlsx"
                                 << "&XLSX"
                                 << "Exportar as linhas do relatório para uma planilha"
                                 << QKeySequence();
    QTest::newRow("print item") << "Imprime1"
                                << "Imprime" << QString() << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("pdf item") << "SalvaPdf1"
                              << "Salvar como PDF ..." << QString()
                              << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("xlsx item") << "ExportaXlsx1"
                               << "Exportar para XLSX ..." << QString() << QKeySequence();
}

void TstPreview::outputControlsKeepTheirDesignNames()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence, shortcut);
    TCF_Preview7 w;
    if (const auto *b = w.findChild<QToolButton *>(name)) {
        QCOMPARE(b->text(), text);
        QCOMPARE(b->toolTip(), toolTip);
        QVERIFY(!b->icon().isNull());
        return;
    }
    const auto *a = w.findChild<QAction *>(name);
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->text(), text);
    QCOMPARE(a->shortcut(), shortcut);
}

void TstPreview::escClosesFromAnywhere_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("page box") << "page box";
    QTest::newRow("zoom list") << "zoom list";
    QTest::newRow("after a thumbnail click") << "thumbnail";
}

void TstPreview::escClosesFromAnywhere()
{
    QFETCH(QString, where);
    SampleReport s(4);
    TCF_Preview7 w;
    bool forced = false;
    executeWith(
        w, s.report,
        [&] {
            if (where == QLatin1String("zoom list"))
                w.ZoomComboBox->setFocus();
            if (where == QLatin1String("thumbnail"))
                QTest::mouseClick(w.Thumbnails->viewport(), Qt::LeftButton, {}, w.Thumbnails->thumbnailRect(2).center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        &forced);
    QVERIFY(!forced);
    QVERIFY(!w.isVisible());
}

void TstPreview::escInTheFindBarClosesOnlyTheBar()
{
    SampleReport s(4);
    TCF_Preview7 w;
    bool forced = false;
    bool barClosed = false;
    bool windowOpen = false;
    QWidget *focusAfter = nullptr;
    executeWith(
        w, s.report,
        [&] {
            QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
            QTest::keyClicks(w.edtLocalizar, QStringLiteral("Item"));
            QTest::keyClick(w.edtLocalizar, Qt::Key_Escape);
            barClosed = !w.FindBar->isVisible() && w.ppViewer1->findText().isEmpty();
            windowOpen = w.isVisible();
            focusAfter = QApplication::focusWidget();
            // Out of the find bar, Esc is the window's close key again.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        },
        &forced);
    QVERIFY(!forced);
    QVERIFY(barClosed);
    QVERIFY(windowOpen);
    QCOMPARE(focusAfter, w.NumEdit1);
    QVERIFY(!w.isVisible());
}

void TstPreview::pageCountShowsTheTotalAndWhetherItStillGrows()
{
    const int pages = 40;
    SampleReport s(pages);
    TCF_Preview7 w;
    QVERIFY(showWhileGenerating(w, s, 2));
    if (w.ppViewer1->isGenerating()) {
        static const QRegularExpression growing(QStringLiteral("^Página 1 de \\d+…$"));
        QVERIFY2(growing.match(w.L_Paginas->text()).hasMatch(), qPrintable(w.L_Paginas->text()));
    }
    QVERIFY(QTest::qWaitFor([&] { return generationEnded(w); }, 20000));
    QCOMPARE(w.L_Paginas->text(), QStringLiteral("Página 1 de %1").arg(pages));
    QVERIFY(activate(&w));
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.L_Paginas->text(), QStringLiteral("Página %1 de %1").arg(pages));
    w.SpeedButton4->click();
    QCOMPARE(w.L_Paginas->text(), QStringLiteral("Página %1 de %2").arg(pages - 1).arg(pages));
}

void TstPreview::emptyResultSaysNoRecordMatched()
{
    SampleReport empty(0);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, empty.report));
    // The document stays as the report makes it; the status line says why it is blank.
    QCOMPARE(w.ppViewer1->pageCount(), 1);
    QVERIFY(w.ppViewer1->document()->noRecords);
    QCOMPARE(w.L_Status->text(), QStringLiteral("Nenhum registro encontrado para os filtros informados."));
    QCOMPARE(w.L_Paginas->text(), QStringLiteral("Página 1 de 1"));

    SampleReport some(2);
    TCF_Preview7 w2;
    QVERIFY(showPreview(w2, some.report));
    QVERIFY(!w2.ppViewer1->document()->noRecords);
    QCOMPARE(w2.L_Status->text(), QString());
}

void TstPreview::thumbnailsFollowTheViewerAndCanBeHidden()
{
    SampleReport s(40);
    TCF_Preview7 w;
    PageThumbnails *t = w.Thumbnails;
    QAbstractItemModelTester modelTester(t->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(t->model()->rowCount(), 0);
    QVERIFY(showPreview(w, s.report));
    QVERIFY(t->isVisible());
    QCOMPARE(t->model()->rowCount(), 40);
    // Painted as they come into view, not all forty.
    QVERIFY(QTest::qWaitFor([&] { return t->paintedCount() > 0; }));
    QVERIFY2(t->paintedCount() < 10, qPrintable(QString::number(t->paintedCount())));

    // The page box stays first in tab order and keeps the focus.
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    QTest::keyClick(w.NumEdit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.ZoomComboBox);
    QTest::keyClick(w.ZoomComboBox, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);

    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->thumbnailRect(3).center());
    QCOMPARE(w.ppViewer1->absolutePageNo(), 3);
    QCOMPARE(w.NumEdit1->text(), QStringLiteral("3"));
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    w.SpeedButton6->click();
    QCOMPARE(t->currentIndex().row(), 39);

    // Hidden from the toolbar: the page gets the room.
    const double scale = w.ppViewer1->pixelsPerMm();
    w.B_Miniaturas->click();
    QVERIFY(QTest::qWaitFor([&] { return w.ppViewer1->pixelsPerMm() > scale; }));
    QVERIFY(!t->isVisible());
    QVERIFY(!w.Miniaturas1->isChecked());
    // Back from the menu.
    w.Miniaturas1->trigger();
    QVERIFY(t->isVisible());
    QVERIFY(w.B_Miniaturas->isChecked());
    QVERIFY(QTest::qWaitFor([&] { return qFuzzyCompare(w.ppViewer1->pixelsPerMm(), scale); }));
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
}

void TstPreview::engineErrorIsShownAndTheNextFocusGeneratesAgain_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("focus leaves the box and comes back") << false;
    // The box keeps the focus after the error: no focus change would come.
    QTest::newRow("go to page from the menu") << true;
}

void TstPreview::engineErrorIsShownAndTheNextFocusGeneratesAgain()
{
    QFETCH(bool, byMenu);
    SampleReport s(5);
    s.failures = 1;
    TCF_Preview7 w;
    r20::UiRecorder ui;
    QVERIFY(showPreview(w, s.report));
    QCOMPARE(s.runs, 1);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("ORA-01013: o usuário solicitou o cancelamento da operação atual")});
    QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
    QVERIFY(!w.Executed());
    QVERIFY(w.isVisible());
    QCOMPARE(w.ppViewer1->pageCount(), 0);
    QCOMPARE(w.L_Status->text(), QString()); // not left at "Gerando página 1..."

    if (byMenu) {
        QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
        QTest::keyClick(w.NumEdit1, Qt::Key_G, Qt::ControlModifier);
    } else {
        QTest::keyClick(w.NumEdit1, Qt::Key_Tab);
        QTest::keyClick(w.ZoomComboBox, Qt::Key_Tab);
    }
    QCOMPARE(s.runs, 2);
    QVERIFY(w.Executed());
    QVERIFY(w.ppViewer1->pageCount() >= 1);
    QCOMPARE(ui.messages().size(), 1);
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.NumEdit1->text(), QStringLiteral("5"));
    QCOMPARE(w.ppViewer1->pageCount(), 5);
}

void TstPreview::errorOfALaterPageIsShownAndTheNextFocusGeneratesAgain()
{
    SampleReport s(40);
    s.onRow = [](int row) {
        QThread::msleep(2);
        if (row == 30)
            throw std::runtime_error("ORA-03113: fim de arquivo no canal de comunicação");
    };
    TCF_Preview7 w;
    r20::UiRecorder ui;
    w.ppViewer1->setReport(&s.report);
    w.placeMaximized();
    w.show();
    QVERIFY(QTest::qWaitFor([&] { return w.ppViewer1->pageCount() > 0; }));
    QVERIFY(w.Executed());
    QVERIFY(QTest::qWaitFor([&] { return !w.ppViewer1->isGenerating(); }));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação")});
    QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
    // As when the first page fails: nothing half made stays, the window
    // stays open and the next focus of the page box tries again.
    QVERIFY(!w.Executed());
    QVERIFY(w.isVisible());
    QCOMPARE(w.ppViewer1->pageCount(), 0);
    QCOMPARE(w.L_Status->text(), QString());
    QVERIFY(activate(&w));
    QTest::keyClick(w.NumEdit1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(s.runs, 2);
    QVERIFY(w.Executed());
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.NumEdit1->text(), QStringLiteral("40"));
    QCOMPARE(ui.messages().size(), 1);
}

void TstPreview::actionsWhileThePagesAreMade_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");

    QTest::newRow("the viewer asked to generate") << "generate" << false;
    QTest::newRow("the page box entered again") << "enter" << false;
    // Printing waits for the last page, then prints what the preview made.
    QTest::newRow("the print button") << "print" << false;
    QTest::newRow("ctrl+p") << "ctrl+p" << false;
    // Paging to a page not made yet waits for it.
    QTest::newRow("a page typed in the box") << "type" << false;
    QTest::newRow("ctrl+end") << "ctrl+end" << false;
    // Closing ends the generation at once.
    QTest::newRow("the close box") << "close" << true;
    QTest::newRow("esc") << "esc" << true;
}

void TstPreview::actionsWhileThePagesAreMade()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);

    const int pages = 60;
    SampleReport s(pages);
    TCF_Preview7 w;
    r20::UiRecorder ui;
    PrintDialogAnswer answer(false);
    QStringList statusMidway;
    // Slow rows, as a report reading the database per order has: the pages
    // take several turns of the event loop.
    s.onRow = [&](int row) {
        QThread::msleep(2);
        if (row == 10 || row == 20)
            statusMidway << w.L_Status->text();
    };
    w.ppViewer1->setReport(&s.report);
    w.placeMaximized();
    w.show();
    // The first page shows while the others are still to come.
    QVERIFY(QTest::qWaitFor([&] { return w.ppViewer1->pageCount() > 0; }));
    QVERIFY(w.ppViewer1->isGenerating());
    QVERIFY(w.Executed());
    QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
    QCOMPARE(w.NumEdit1->text(), QStringLiteral("1"));
    QVERIFY(w.ppViewer1->pageCount() < pages);
    QVERIFY(w.L_Status->text().startsWith(QStringLiteral("Gerando página ")));
    QVERIFY(activate(&w));
    QVERIFY(w.ppViewer1->isGenerating());

    const int target = pages - 5;
    if (action == QLatin1String("generate")) {
        QVERIFY(!w.ppViewer1->generate());
    } else if (action == QLatin1String("enter")) {
        w.NumEdit1Enter(w.NumEdit1);
    } else if (action == QLatin1String("print")) {
        w.B_Imprime->click();
    } else if (action == QLatin1String("ctrl+p")) {
        QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    } else if (action == QLatin1String("type")) {
        w.NumEdit1->selectAll();
        QTest::keyClicks(w.NumEdit1, QString::number(target));
        QTest::keyClick(w.NumEdit1, Qt::Key_Return);
        QCOMPARE(w.ppViewer1->absolutePageNo(), target);
        QCOMPARE(w.NumEdit1->text(), QString::number(target));
        QVERIFY(w.ppViewer1->pageCount() >= target);
        QVERIFY(w.ppViewer1->pageCount() < pages); // no further than needed
        QVERIFY(w.ppViewer1->isGenerating());
    } else if (action == QLatin1String("ctrl+end")) {
        QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w.ppViewer1->absolutePageNo(), pages);
        QVERIFY(!w.ppViewer1->isGenerating());
    } else if (action == QLatin1String("close")) {
        w.close();
    } else if (action == QLatin1String("esc")) {
        QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
    }
    if (action.contains(QLatin1String("p")) && action != QLatin1String("type")) {
        // Printed once the last page existed, from the preview's pages.
        QCOMPARE(answer.seen, 1);
        QCOMPARE(w.ppViewer1->pageCount(), pages);
    } else {
        QCOMPARE(answer.seen, 0);
    }
    if (closes) {
        QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));
        QVERIFY(!w.ppViewer1->isGenerating());
        QVERIFY(w.ppViewer1->document()->cancelled);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !w.ppViewer1->isGenerating(); }, 20000));
        QVERIFY(w.isVisible());
    }
    QCOMPARE(s.runs, 1);
    QCOMPARE(w.ppViewer1->generationCount(), 1);
    // Nothing refused (the box beeps at Enter, as its key filter does).
    QCOMPARE(ui.beeps(), action == QLatin1String("type") ? 1 : 0);
    QVERIFY(ui.messages().isEmpty());
    // The status line counted the pages as they were made.
    if (!closes) {
        QCOMPARE(statusMidway.size(), 2);
        const QRegularExpression progress(QStringLiteral("^Gerando página (\\d+)\\.\\.\\.$"));
        const auto first = progress.match(statusMidway[0]);
        const auto second = progress.match(statusMidway[1]);
        QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(statusMidway.join(u'|')));
        QVERIFY(first.captured(1).toInt() >= 2);
        QCOMPARE(second.captured(1).toInt(), first.captured(1).toInt() + 10);
    }
    QCOMPARE(w.ppViewer1->pageCount() == pages, !closes);
    QVERIFY(w.ppViewer1->pageCount() >= 1);
    QCOMPARE(w.L_Status->text(), QString());
}

void TstPreview::printSendsThePages_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("status"); // %1: the file printed to
    // The shown pages are printed: no second run of the report.
    QTest::newRow("after the preview") << 0 << 1 << "3 páginas gravadas no arquivo %1";
    // Nothing shown (the preview's run failed): the report runs for the printer.
    QTest::newRow("after a failed generation") << 1 << 2 << "Relatório gravado no arquivo %1";
}

void TstPreview::printSendsThePages()
{
    QFETCH(int, failures);
    QFETCH(int, runs);
    QFETCH(QString, status);
    SampleReport s(3);
    s.failures = failures;
    TCF_Preview7 w;
    r20::UiRecorder ui;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("preview.pdf")));
    w.ppViewer1->setPrinter(&printer);
    QVERIFY(showPreview(w, s.report));
    PrintDialogAnswer answer(true);
    QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(answer.seen, 1);
    QCOMPARE(s.runs, runs);
    const QString text = pdfText(printer.outputFileName());
    for (int p = 1; p <= 3; ++p)
        QVERIFY2(text.contains(QStringLiteral("Página %1").arg(p)), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("R20 - Relatório de teste")), 3);
    QVERIFY(w.isVisible());
    // The status line says where the pages went.
    QCOMPARE(w.L_Status->text(), status.arg(printer.outputFileName()));
}

// A report form that gives its preview a period and a spreadsheet export.
class ExportingForm : public TCF_Print_Form7
{
protected:
    void PreparaVisualizacao(TCF_Preview7 &Preview) override
    {
        PreviewExports e;
        e.firstDate = QDate(2026, 2, 1);
        e.lastDate = QDate(2026, 2, 28);
        e.exportRows[r20::ReportOutputKind::Xlsx] = [](const QString &) {};
        Preview.setExports(e);
    }
};

void TstPreview::previewOfThePrintFormOpensAndReleasesTheWindow()
{
    SampleReport s(3);
    ExportingForm form;
    QString proposed;
    bool xlsxOffered = false;
    QPointer<TCF_Preview7> seen;
    int pagesSeen = 0;
    auto *poll = new QTimer(&form);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, &form, [&] {
        TCF_Preview7 *w = CF_Preview7;
        // Read once every page is made: a busy machine shows the window
        // long before the last one.
        if (!w || !w->isVisible() || !w->Executed() || QApplication::activeWindow() != w || !generationEnded(*w))
            return;
        poll->stop();
        seen = w;
        pagesSeen = w->ppViewer1->pageCount();
        proposed = w->defaultFileName(QStringLiteral(".pdf"));
        xlsxOffered = w->B_ExportaXlsx->isVisible();
        QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
    });
    poll->start();
    form.Preview(&form, &s.report);
    QCOMPARE(pagesSeen, 3);
    // The form prepared the window before it showed.
    QCOMPARE(proposed, QStringLiteral("R20_2026-02-01_2026-02-28.pdf"));
    QVERIFY(xlsxOffered);
    QVERIFY(seen);
    QCOMPARE(CF_Preview7, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!seen);

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, form.Preview(&form, nullptr));
    QCOMPARE(CF_Preview7, nullptr);
}

void TstPreview::wheelAndScrollBarRunThroughThePages_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("zoom");
    QTest::newRow("wheel at actual size") << "wheel"
                                          << "100%";
    QTest::newRow("scroll bar at actual size") << "bar"
                                               << "100%";
    // Several pages in view: the page box names the one taking most of it.
    QTest::newRow("scroll bar with whole pages") << "bar"
                                                 << "Página Inteira";
}

void TstPreview::wheelAndScrollBarRunThroughThePages()
{
    QFETCH(QString, how);
    QFETCH(QString, zoom);
    SampleReport s(6);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    w.ZoomComboBox->setCurrentIndex(w.ZoomComboBox->findText(zoom));
    emit w.ZoomComboBox->activated(w.ZoomComboBox->currentIndex());
    PageViewer *v = w.ppViewer1;
    QScrollBar *bar = v->verticalScrollBar();
    // One range for the whole document.
    QVERIFY(bar->maximum() >= 5 * v->pageRect().height());

    // Down to the fourth page and back up to the second.
    for (int target : {4, 2}) {
        const int goal = v->pageRectOf(target).top() - v->pageRectOf(1).top();
        if (how == QLatin1String("wheel")) {
            for (int i = 0; i < 1000 && qAbs(bar->value() - goal) > 3 * bar->singleStep(); ++i)
                wheel(v->viewport(), bar->value() < goal ? 1 : -1);
        } else {
            bar->setValue(goal);
        }
        QCOMPARE(v->absolutePageNo(), target);
        QCOMPARE(w.NumEdit1->text(), QString::number(target));
        QCOMPARE(w.Thumbnails->currentIndex().row(), target - 1);
        QVERIFY(v->pageRect().intersects(v->viewport()->rect()));
    }
    // Paging still lands on the page's top, and the keys keep to its edges.
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v->absolutePageNo(), 6);
    QCOMPARE(bar->value(), v->pageTopPosition());
    QCOMPARE(s.runs, 1);
}

void TstPreview::cancelStopsAtTheNextPageAndKeepsThePages()
{
    const int pages = 60;
    SampleReport s(pages);
    TCF_Preview7 w;
    r20::UiRecorder ui;
    SaveDialogAnswer dialog;
    QTemporaryDir dir;
    dialog.path = dir.filePath(QStringLiteral("partial.pdf"));
    QVERIFY(showWhileGenerating(w, s, 3));
    QVERIFY(activate(&w));
    QVERIFY(w.ppViewer1->isGenerating());
    QVERIFY(w.B_Cancelar->isVisible());
    QTest::mouseClick(w.B_Cancelar, Qt::LeftButton);
    QVERIFY(!w.ppViewer1->isGenerating());
    const int made = w.ppViewer1->pageCount();
    QVERIFY2(made >= 3 && made < pages, qPrintable(QString::number(made)));
    QVERIFY(w.ppViewer1->document()->cancelled);
    QVERIFY(!w.B_Cancelar->isVisible());
    QCOMPARE(w.L_Status->text(), QStringLiteral("Geração cancelada: %1 páginas geradas.").arg(made));
    QTest::qWait(50);
    QCOMPARE(w.ppViewer1->pageCount(), made); // nothing more comes
    // What was made stays viewable, and the window stays open.
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.NumEdit1->text(), QString::number(made));
    QVERIFY(ui.messages().isEmpty());
    // An excerpt is not saved as if it were the report.
    w.B_SalvaPdf->click();
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(ui.messages().first().icon, QMessageBox::Warning);
    QVERIFY(dialog.requests.isEmpty());
    QVERIFY(!QFile::exists(dialog.path));
    QCOMPARE(s.runs, 1);
}

void TstPreview::findCountsStepsAndHighlights_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("pagesWithMatches");

    // Items 1 and 10 to 18, three per page.
    QTest::newRow("part of a run") << "item 1" << 10 << QList<int>{1, 4, 5, 6};
    // Case is ignored, blanks around the typed text too.
    QTest::newRow("case and blanks") << "  PÁGINA 2 " << 3 << QList<int>{2};
    QTest::newRow("one per page") << "Relatório de teste" << 6 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("nothing") << "ORA-" << 0 << QList<int>{};
}

void TstPreview::findCountsStepsAndHighlights()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    QFETCH(QList<int>, pagesWithMatches);

    SampleReport s(6, 3);
    TCF_Preview7 w;
    r20::UiRecorder ui;
    QVERIFY(showPreview(w, s.report));
    w.ppViewer1->gotoPage(3);
    QVERIFY(!w.FindBar->isVisible());
    QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.FindBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.edtLocalizar);
    w.edtLocalizar->insert(typed); // as pasted: keyClicks takes ASCII only
    PageViewer *v = w.ppViewer1;
    QCOMPARE(v->matchCount(), count);
    const QString shown = typed.trimmed();
    if (count == 0) {
        QCOMPARE(w.L_Status->text(), QStringLiteral("\"%1\": nenhuma ocorrência").arg(shown));
        QTest::keyClick(w.edtLocalizar, Qt::Key_Return);
        QCOMPARE(ui.beeps(), 1);
        QCOMPARE(v->absolutePageNo(), 3);
        return;
    }
    QList<int> pages;
    for (const PageMatch &m : v->search().matches())
        if (!pages.contains(m.page + 1))
            pages << m.page + 1;
    QCOMPARE(pages, pagesWithMatches);
    // The first match at or after the page shown comes into view.
    const PageMatch first = v->search().matches()[size_t(v->currentMatch())];
    QCOMPARE(v->absolutePageNo(), first.page + 1);
    QVERIFY(first.page + 1 >= 3 || pagesWithMatches.last() < 3);
    const auto status = [&] {
        return QStringLiteral("\"%1\": ocorrência %2 de %3").arg(shown).arg(v->currentMatch() + 1).arg(count);
    };
    QCOMPARE(w.L_Status->text(), status());

    // Enter and F3 forward, Shift+Enter and Shift+F3 back, wrapping around.
    const int start = v->currentMatch();
    QTest::keyClick(w.edtLocalizar, Qt::Key_Return);
    QCOMPARE(v->currentMatch(), (start + 1) % count);
    QTest::keyClick(w.edtLocalizar, Qt::Key_F3);
    QCOMPARE(v->currentMatch(), (start + 2) % count);
    QTest::keyClick(w.edtLocalizar, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(w.edtLocalizar, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(w.edtLocalizar, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(v->currentMatch(), (start - 1 + count) % count);
    const PageMatch current = v->search().matches()[size_t(v->currentMatch())];
    QCOMPARE(v->absolutePageNo(), current.page + 1);
    QCOMPARE(w.NumEdit1->text(), QString::number(current.page + 1));
    QCOMPARE(w.L_Status->text(), status());

    // Highlighted on the page, over the matched characters only...
    const QImage view = v->viewport()->grab().toImage();
    const double scale = view.width() / double(v->viewport()->width());
    const QRectF mm = v->search().matchBox(v->document()->page(current.page), current);
    const QRect page = v->pageRect();
    const QRect px(QPoint(int((page.left() + mm.left() * v->pixelsPerMm()) * scale),
                          int((page.top() + mm.top() * v->pixelsPerMm()) * scale)),
                   QSize(int(mm.width() * v->pixelsPerMm() * scale), int(mm.height() * v->pixelsPerMm() * scale)));
    QVERIFY(highlighted(view, px));
    QVERIFY(!highlighted(view, px.translated(0, int(v->pixelsPerMm() * 12 * scale))) || count > 6);
    // ...and in the thumbnails of the pages that have matches.
    for (int p = 1; p <= 6; ++p) {
        const QImage thumb = w.Thumbnails->model()->index(p - 1, 0).data(Qt::DecorationRole).value<QImage>();
        QCOMPARE(highlighted(thumb, thumb.rect()), pagesWithMatches.contains(p));
    }

    // Closing the bar ends the find: no count, no highlight.
    w.B_FechaLocalizar->click();
    QVERIFY(!w.FindBar->isVisible());
    QCOMPARE(v->matchCount(), 0);
    QCOMPARE(w.L_Status->text(), QString());
    QCOMPARE(QApplication::focusWidget(), w.NumEdit1);
    QVERIFY(!highlighted(v->viewport()->grab().toImage(), px));
    // Esc in the find field closes the bar only; the next closes the window.
    QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(w.edtLocalizar, Qt::Key_Escape);
    QVERIFY(!w.FindBar->isVisible());
    QVERIFY(w.isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));
    QVERIFY(ui.messages().isEmpty());
}

void TstPreview::findFollowsThePagesAsTheyAreMade()
{
    // "Página 40" is on the last page only: found when that page comes.
    const int pages = 40;
    SampleReport s(pages);
    TCF_Preview7 w;
    QVERIFY(showWhileGenerating(w, s, 1));
    QVERIFY(activate(&w));
    QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    w.edtLocalizar->insert(QStringLiteral("Página %1").arg(pages));
    QVERIFY(w.ppViewer1->isGenerating());
    QCOMPARE(w.ppViewer1->matchCount(), 0);
    QVERIFY(w.L_Status->text().endsWith(QStringLiteral("nenhuma ocorrência (nas páginas já geradas)")));
    QVERIFY(QTest::qWaitFor([&] { return !w.ppViewer1->isGenerating(); }, 20000));
    QCOMPARE(w.ppViewer1->matchCount(), 1);
    // The match that was asked for is brought into view when it arrives.
    QCOMPARE(w.ppViewer1->currentMatch(), 0);
    QCOMPARE(w.NumEdit1->text(), QString::number(pages));
    QCOMPARE(w.L_Status->text(), QStringLiteral("\"Página %1\": ocorrência 1 de 1").arg(pages));
    QCOMPARE(s.runs, 1);
}

void TstPreview::saveAndExportFromTheToolbar_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("hooks");      // the caller gave its writers
    QTest::addColumn<int>("filterIndex"); // chosen in the dialog
    QTest::addColumn<QString>("outcome");

    QTest::newRow("pdf by the engine") << "pdf" << false << 0 << "pdf written";
    QTest::newRow("pdf through the caller") << "pdf" << true << 0 << "caller plain";
    QTest::newRow("pdf/a through the caller") << "pdf" << true << 1 << "caller archival";
    QTest::newRow("xlsx through the caller") << "xlsx" << true << 0 << "caller xlsx";
    QTest::newRow("dialog cancelled") << "pdf" << false << 0 << "cancelled";
    // The path names a spreadsheet: refused with a message, the file kept.
    QTest::newRow("write refused") << "pdf" << false << 0 << "refused";
}

void TstPreview::saveAndExportFromTheToolbar()
{
    QFETCH(QString, button);
    QFETCH(bool, hooks);
    QFETCH(int, filterIndex);
    QFETCH(QString, outcome);

    // A home of its own, without a Documents folder yet.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    SampleReport s(3);
    TCF_Preview7 w;
    r20::UiRecorder ui;
    SaveDialogAnswer dialog;
    QTemporaryDir dir;
    QString written;
    PreviewExports exports;
    exports.firstDate = QDate(2026, 3, 1);
    exports.lastDate = QDate(2026, 3, 31);
    if (hooks) {
        exports.savePdf = [&](const QString &path, bool archival, const Document &doc) {
            written = QStringLiteral("%1 %2 %3").arg(archival ? "archival" : "plain", path).arg(doc.pageCount());
        };
        exports.exportRows[r20::ReportOutputKind::Xlsx] = [&](const QString &path) { written = QStringLiteral("xlsx ") + path; };
    }
    w.setExports(exports);
    QVERIFY(showPreview(w, s.report));
    QVERIFY(w.B_SalvaPdf->isVisible());
    QCOMPARE(w.B_ExportaXlsx->isVisible(), hooks);

    const QString name = dir.filePath(button == QLatin1String("xlsx") ? "planilha" : "relatorio");
    const QString path = name + (button == QLatin1String("xlsx") ? ".xlsx" : ".pdf");
    if (outcome == QLatin1String("refused")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("PK\x03\x04 a spreadsheet");
    }
    // Typed without its suffix: it is added.
    dialog.path = outcome == QLatin1String("cancelled") ? QString() : name;
    dialog.filterIndex = filterIndex;
    (button == QLatin1String("xlsx") ? w.B_ExportaXlsx : w.B_SalvaPdf)->click();

    QCOMPARE(dialog.requests.size(), 1);
    const r20::SaveFileRequest &asked = dialog.requests.first();
    QCOMPARE(asked.parent, &w);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(home.path()));
    QCOMPARE(QFileInfo(asked.path).absolutePath(), QDir(documents).absolutePath());
    // A folder that does not exist would open the dialog somewhere else.
    QVERIFY(QFileInfo(QFileInfo(asked.path).absolutePath()).isDir());
    QCOMPARE(QFileInfo(asked.path).fileName(),
             button == QLatin1String("xlsx") ? "R20_2026-03-01_2026-03-31.xlsx" : "R20_2026-03-01_2026-03-31.pdf");
    // PDF/A is offered only by a caller that writes it.
    if (button == QLatin1String("pdf")) {
        QCOMPARE(asked.caption, QStringLiteral("Salvar como PDF"));
        QStringList filters{QStringLiteral("PDF (*.pdf)")};
        if (hooks)
            filters << QStringLiteral("PDF/A-1b, para arquivamento (*.pdf)");
        QCOMPARE(asked.filters, filters);
    } else {
        QCOMPARE(asked.caption, QStringLiteral("Exportar para XLSX"));
        QCOMPARE(asked.filters, QStringList{QStringLiteral("Planilha XLSX (*.xlsx)")});
    }

    if (outcome == QLatin1String("pdf written")) {
        const QString text = pdfText(path);
        for (int p = 1; p <= 3; ++p)
            QVERIFY2(text.contains(QStringLiteral("Página %1").arg(p)), qPrintable(text));
        QVERIFY(w.L_Status->text().contains(QDir::toNativeSeparators(path)));
    } else if (outcome == QLatin1String("caller plain")) {
        QCOMPARE(written, QStringLiteral("plain %1 3").arg(path));
    } else if (outcome == QLatin1String("caller archival")) {
        QCOMPARE(written, QStringLiteral("archival %1 3").arg(path));
    } else if (outcome == QLatin1String("caller xlsx")) {
        QCOMPARE(written, QStringLiteral("xlsx ") + path);
    } else if (outcome == QLatin1String("cancelled")) {
        QVERIFY(dir.isValid() && QDir(dir.path()).isEmpty());
    } else if (outcome == QLatin1String("refused")) {
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("PK\x03\x04 a spreadsheet"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }
    if (outcome != QLatin1String("refused"))
        QVERIFY(ui.messages().isEmpty());
    QCOMPARE(s.runs, 1);
    QVERIFY(w.isVisible());
}

void TstPreview::signsTheSavedPdf_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<bool>("signs");
    QTest::addColumn<QString>("message");
    QTest::newRow("signed") << "segredo" << true << "O arquivo salvo está assinado";
    QTest::newRow("wrong passphrase") << "errada" << false
                                      << "O PDF não foi assinado: Senha incorreta para o certificado";
}

// "Assinar" signs the PDF last saved from the window through r20-sign, as
// the role chosen, and says what the check of the signed file found; a
// refused certificate leaves the file as it was.
void TstPreview::signsTheSavedPdf()
{
    QFETCH(QString, passphrase);
    QFETCH(bool, signs);
    QFETCH(QString, message);
    if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))
        QSKIP("R20_BINARY_DIR not set: run through CTest (r20-sign is needed)");
    QTemporaryDir dir;
    const auto openssl = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    const QString p12 = dir.filePath(QStringLiteral("maria.p12"));
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.filePath("k.pem"), "-out",
                     dir.filePath("c.pem"), "-days", "2", "-subj", "/CN=Maria Supervisora", "-addext",
                     "keyUsage=critical,digitalSignature,nonRepudiation"})
            && openssl({"pkcs12", "-export", "-inkey", dir.filePath("k.pem"), "-in", dir.filePath("c.pem"), "-out", p12,
                        "-passout", "pass:segredo", "-name", "Maria Supervisora"}));

    SampleReport s(2);
    s.addSignatureLines();
    TCF_Preview7 w;
    r20::UiRecorder ui;
    SaveDialogAnswer dialog;
    PreviewExports exports;
    exports.signingLocation = QStringLiteral("Chapecó");
    w.setExports(exports);
    QVERIFY(showPreview(w, s.report));
    QVERIFY(!w.B_Assina->isEnabled());
    dialog.path = dir.filePath(QStringLiteral("r20.pdf"));
    w.B_SalvaPdf->click();
    QVERIFY(QFile::exists(dialog.path));
    QVERIFY(w.B_Assina->isEnabled());
    QFile saved(dialog.path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    bool filled = false;
    r20test::DuringModal fill([&] {
        auto *d = qobject_cast<SignDialog *>(QApplication::activeModalWidget());
        if (!d)
            return false;
        d->cbPapel->setCurrentIndex(d->cbPapel->findData(QStringLiteral("supervisor")));
        d->edtCertificado->setText(p12);
        d->edtSenha->setText(passphrase);
        d->Botoes->button(QDialogButtonBox::Ok)->click();
        filled = true;
        return true;
    });
    w.B_Assina->click();
    QVERIFY(filled);
    QCOMPARE(ui.messages().size(), 1);
    const r20::MessageRequest &box = ui.messages().first();
    QVERIFY2(box.text.contains(message), qPrintable(box.text));
    QCOMPARE(box.icon, signs ? QMessageBox::Information : QMessageBox::Warning);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray after = saved.readAll();
    if (signs) {
        QVERIFY(after.size() > before.size() && after.startsWith(before));
        for (const char *line : {"Assinatura 1: Supervisor da Rastreabilidade", "Assinante: Maria Supervisora",
                                 "local: Chapecó", "Assinatura: íntegra"})
            QVERIFY2(box.detail.contains(QString::fromUtf8(line)), qPrintable(box.detail));
        QVERIFY(w.L_Status->text().contains(QStringLiteral("Assinado")));
    } else {
        QVERIFY(after == before);
    }
}

// Not a check: pictures for people, taken under a real X server when
// R20_SCREENSHOT_DIR names a folder.
void TstPreview::screenshots()
{
    const QString dir = qEnvironmentVariable("R20_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("R20_SCREENSHOT_DIR not set");
    SampleReport s(6, 40);
    TCF_Preview7 w;
    QVERIFY(showPreview(w, s.report));
    QTest::keyClick(w.NumEdit1, Qt::Key_PageDown);
    QTest::keyClick(w.NumEdit1, Qt::Key_End);
    QTest::keyClick(w.NumEdit1, Qt::Key_PageDown);
    QCOMPARE(w.ppViewer1->absolutePageNo(), 2);
    QTest::qWait(300);
    QVERIFY(w.grab().save(dir + QStringLiteral("/preview-page2-thumbnails.png")));
    w.B_Miniaturas->click();
    QTest::qWait(300);
    QVERIFY(w.grab().save(dir + QStringLiteral("/preview-page2-no-thumbnails.png")));
    w.B_Miniaturas->click();

    // Between two pages: the scroll bar runs through the document.
    QScrollBar *bar = w.ppViewer1->verticalScrollBar();
    bar->setValue(w.ppViewer1->pageRectOf(3).top() - w.ppViewer1->pageRectOf(1).top() - bar->pageStep() / 2);
    QTest::qWait(300);
    QVERIFY(w.grab().save(dir + QStringLiteral("/preview-continuous-scroll.png")));

    // Find, with the save and export buttons of a caller that gives both.
    PreviewExports exports;
    exports.savePdf = [](const QString &, bool, const Document &) {};
    exports.exportRows[r20::ReportOutputKind::Xlsx] = [](const QString &) {};
    w.setExports(exports);
    QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(w.edtLocalizar, QStringLiteral("Item 1"));
    QTest::keyClick(w.edtLocalizar, Qt::Key_F3);
    QTest::qWait(300);
    QVERIFY(w.grab().save(dir + QStringLiteral("/preview-find.png")));

    // The real save dialog, in the Documents folder with the proposed name.
    exports.firstDate = QDate(2026, 3, 1);
    exports.lastDate = QDate(2026, 3, 31);
    w.setExports(exports);
    bool shot = false;
    QTimer::singleShot(800, &w, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->inherits("QFileDialog") && top->isVisible()) {
                shot = top->screen()->grabWindow(0).save(dir + QStringLiteral("/preview-save-dialog.png"));
                static_cast<QDialog *>(top)->reject();
            }
    });
    w.B_SalvaPdf->click();
    QVERIFY(shot);
    w.close();

    // A long generation with its cancel button, then after the cancel.
    SampleReport slow(80, 40);
    slow.onRow = [](int) { QThread::usleep(300); };
    TCF_Preview7 w2;
    w2.ppViewer1->setReport(&slow.report);
    w2.placeMaximized();
    w2.show();
    activate(&w2);
    QVERIFY(QTest::qWaitFor([&] { return w2.ppViewer1->pageCount() >= 3; }));
    QVERIFY(w2.B_Cancelar->isVisible());
    QVERIFY(w2.grab().save(dir + QStringLiteral("/preview-generating-cancel-button.png")));
    w2.B_Cancelar->click();
    QTest::qWait(300);
    QVERIFY(w2.grab().save(dir + QStringLiteral("/preview-cancelled.png")));
    w2.close();

    // Who signs the saved PDF: role, certificate and passphrase.
    {
        SignDialog sign(QStringLiteral("/home/ana/Documentos/R20_2026-11-15_2026-12-15.pdf"));
        sign.edtCertificado->setText(QStringLiteral("/home/ana/certificados/maria.p12"));
        sign.edtSenha->setText(QStringLiteral("segredo"));
        sign.show();
        QTest::qWait(300);
        QVERIFY(sign.grab().save(dir + QStringLiteral("/preview-sign-dialog.png")));
    }

    // A report whose filters matched nothing: the status line says so.
    SampleReport empty(0);
    TCF_Preview7 w3;
    QVERIFY(showPreview(w3, empty.report));
    QTest::qWait(300);
    QVERIFY(w3.grab().save(dir + QStringLiteral("/preview-empty-result.png")));
}

QTEST_MAIN(TstPreview)
#include "tst_preview.moc"
