// Base forms, the print guard, exit handlers and the UI error boundary.
#include "forms/DateTyping.h"
#include "forms/ExitHandler.h"
#include "forms/SilentAbort.h"
#include "forms/TCF_Global_Form7.h"
#include "forms/TCF_Print_Form7.h"
#include "forms/TNumEdit.h"
#include "forms/UiRecorder.h"
#include "forms/UiServices.h"
#include "session/ClientDataSet.h"
#include "session/Errors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {

// Shows the window and waits until it is the active one, returning false if that does not happen
// in time. Qt delivers focus events only within the active window, so tests on focus, Tab or exit
// handlers must call this first and check the result.
bool activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// A base form with one control of each kind below the toolbar, in tab order.
struct KeyForm : TCF_Global_Form7
{
    // The controls are children of the form, which deletes them. Qt's default tab order is the
    // order of creation, so the order of these declarations is what the Enter tests walk through:
    // edit, num, memo, grid, last.
    QLineEdit *edit = new QLineEdit(this);
    TNumEdit *num = new TNumEdit(this);
    QPlainTextEdit *memo = new QPlainTextEdit(this);
    QTableView *grid = new QTableView(this);
    QLineEdit *last = new QLineEdit(this);
    // Two rows by three columns, so column 2 is the last one in the wrap test.
    QStandardItemModel model{2, 3};
    int gridKeys = 0;

    // Counts the key presses that reach the grid.
    struct KeyCounter : QObject
    {
        int *count;
        explicit KeyCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*count;
            // Never consumes the event: the grid still handles the key as if the counter were not
            // there.
            return false;
        }
    } gridCounter{&gridKeys};

    KeyForm()
    {
        // The names are how the tests find a starting control with findChild() and how they report
        // which control ended up with the focus.
        edit->setObjectName(QStringLiteral("edit"));
        num->setObjectName(QStringLiteral("num"));
        memo->setObjectName(QStringLiteral("memo"));
        grid->setObjectName(QStringLiteral("grid"));
        last->setObjectName(QStringLiteral("last"));
        // The toolbar panel covers the first 37 pixels, so the controls start below it.
        edit->setGeometry(10, 45, 120, 22);
        num->setGeometry(10, 75, 120, 22);
        memo->setGeometry(10, 105, 200, 60);
        grid->setGeometry(220, 45, 300, 120);
        last->setGeometry(10, 280, 120, 22);
        grid->setModel(&model);
        grid->installEventFilter(&gridCounter);
    }
};

// A report form whose actions record how they were called.
struct ReportForm : TCF_Print_Form7
{
    QLineEdit *edit = new QLineEdit(this);
    TNumEdit *num = new TNumEdit(this);
    QStringList calls; // "visualiza:<sender>" / "imprime:<sender>"
    // Runs inside an action, to click again or to throw while the guard is held.
    std::function<void()> during;
    // What BotaoClicado() returned while the last action was running.
    bool flagDuringAction = false;

    ReportForm()
    {
        setWindowTitle(QStringLiteral("R20"));
        edit->setObjectName(QStringLiteral("edit"));
        num->setObjectName(QStringLiteral("num"));
        edit->setGeometry(10, 50, 100, 22);
        num->setGeometry(10, 80, 100, 22);
    }

protected:
    // Both overrides only record the call, so a test can tell which handler ran and which object
    // was passed as its sender.
    void B_VisualizaClick(QObject *sender) override { run(QStringLiteral("visualiza"), sender); }
    void B_ImprimeClick(QObject *sender) override { run(QStringLiteral("imprime"), sender); }

private:
    void run(const QString &what, QObject *sender)
    {
        calls << what + QLatin1Char(':') + (sender ? sender->objectName() : QString());
        // The call and the guard's state are stored before the hook runs, so both are kept even
        // when the hook throws.
        flagDuringAction = BotaoClicado();
        if (during) {
            auto d = std::move(during); // once
            d();
        }
    }
};

} // namespace

// Forms are driven by synthetic clicks and keys, and a UiRecorder stands in for message boxes and
// beeps. Where a test needs a real box or dialog, a zero timer is set beforehand and answers it
// from inside its own event loop; otherwise the call that opened it would never return.
class TstForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Error boundary
    void boundaryShowsErrorsAndCountsFailures_data();
    void boundaryShowsErrorsAndCountsFailures();
    void databaseErrorShowsWhatToDoWithTheDriverTextAsDetail();
    void dateTypedAfterAClickSetsTheWholeDate_data();
    void dateTypedAfterAClickSetsTheWholeDate();

    // Exit handlers
    void exitHandlerRunsOnlyWhenLeavingForTheSameWindow_data();
    void exitHandlerRunsOnlyWhenLeavingForTheSameWindow();
    void exitHandlerErrorIsShownOnce();
    void focusBouncedBackIsNoVisit();
    void realErrorBoxInsideAFocusChange();
    void realMessageBoxShowsTextLiterally_data();
    void realMessageBoxShowsTextLiterally();

    // Base form
    void baseFormFrameAndToolBar();
    void enterMovesLikeTab_data();
    void enterMovesLikeTab();
    void enterInGridMovesColumn_data();
    void enterInGridMovesColumn();
    void ctrlEnterReachesTheControl();
    void escapeDoesNotCloseTheForm();
    void setFlagField_data();
    void setFlagField();
    void setFlagKey_data();
    void setFlagKey();

    // Printable form
    void printFormToolBarAndMenu();
    void menuShortcutsAreNotActive();
    void actionsRunThroughTheGuard_data();
    void actionsRunThroughTheGuard();
    void secondClickDuringAnActionIsRefused();
    void failingActionShowsMessageAndResetsGuard();
    void exitValidationFailureStopsTheAction_data();
    void exitValidationFailureStopsTheAction();
    void formWithoutHandlersOnlyClearsFocus();
    void sairEndsTheModalLoop_data();
    void sairEndsTheModalLoop();
    void configuraOpensPrintDialog();
    void previewRefusesANullReport();
};

void TstForms::initTestCase()
{
    // QTest runs this once before the other tests. Widgets created later take the default locale,
    // and the expected texts use the Brazilian decimal comma, as in "12,00".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// ------------------------------------------------------------ error boundary

void TstForms::boundaryShowsErrorsAndCountsFailures_data()
{
    QTest::addColumn<int>("kind"); // 0 ok, 1 std::exception, 2 silent, 3 non-standard
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("shown"); // empty: no box

    QTest::newRow("completes") << 0 << true << QString();
    QTest::newRow("error shows what()") << 1 << false << QStringLiteral("Produto não localizado.");
    // A silent abort still makes runGuarded() return false and still counts as a failure; only the
    // box is left out.
    QTest::newRow("silent abort shows nothing") << 2 << false << QString();
    // An int has no what(), so a fixed text is expected instead.
    QTest::newRow("unknown exception still shown") << 3 << false << QStringLiteral("Erro desconhecido.");
}

void TstForms::boundaryShowsErrorsAndCountsFailures()
{
    QFETCH(int, kind);
    QFETCH(bool, result);
    QFETCH(QString, shown);

    r20::UiRecorder ui;
    // The counter carries over from earlier tests, so only the difference is compared.
    const quint64 before = r20::uiFailureCount();
    const bool ok = r20::runGuarded([&] {
        // Kind 0 matches no case: the function returns normally and the guard reports success.
        switch (kind) {
        case 1:
            throw std::runtime_error("Produto não localizado.");
        case 2:
            throw r20::SilentAbort();
        case 3:
            throw 42;
        }
    });
    QCOMPARE(ok, result);
    QCOMPARE(r20::uiFailureCount() - before, quint64(result ? 0 : 1));
    if (shown.isEmpty()) {
        QVERIFY(ui.messages().isEmpty());
    } else {
        QCOMPARE(ui.texts(), QStringList{shown});
        QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
        QCOMPARE(ui.messages().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

// A database failure staff can act on: what to do in the box, titled with
// the program's name; the driver's words under the box's details.
void TstForms::databaseErrorShowsWhatToDoWithTheDriverTextAsDetail()
{
    r20::UiRecorder ui;
    QVERIFY(!r20::runGuarded([] {
        // 28P01 is PostgreSQL's code for a wrong password. The driver's text has two blanks after
        // "FATAL:" and ends in a newline; the expected detail has one blank and no newline, so
        // white space must be collapsed before it is shown. The last argument is the address that
        // the message names.
        throw r20::DatabaseError(QStringLiteral("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: "
                                                "FATAL:  password authentication failed for user \"ana\"\n"),
                                 QStringLiteral("28P01"), QStringLiteral("postgresql://srv/planta"));
    }));
    QCOMPARE(ui.messages().size(), 1);
    // A copy: the box shown below is recorded too, and the list may move.
    const r20::MessageRequest m = ui.messages().first();
    QCOMPARE(m.title, r20::kProgramName);
    QCOMPARE(m.text, QStringLiteral("Usuário ou senha inválidos no banco de dados (postgresql://srv/planta). Confira "
                                    "o usuário e digite a senha de novo."));
    QCOMPARE(m.detail, QStringLiteral("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL: "
                                      "password authentication failed for user \"ana\""));
    // The real box keeps the driver's text behind its details.
    QWidget window;
    QVERIFY(activate(&window));
    QString detailed;
    // Set before the box opens: the timer fires in the box's own loop, reads the details and
    // closes it so that message() can return.
    QTimer::singleShot(0, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            detailed = box->detailedText();
            box->accept();
        }
    });
    // Shown for real: the recorder steps aside for this one box.
    const auto recorder = r20::UiServices::setMessageHandler({});
    r20::UiServices::message(m);
    r20::UiServices::setMessageHandler(recorder);
    QCOMPARE(detailed, m.detail);
}

// Clicking into a date and typing the whole date sets it, as typing after
// Tab does, wherever the click landed.
void TstForms::dateTypedAfterAClickSetsTheWholeDate_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("where"); // fraction of the field's width clicked
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    // The same kind of date with full separators, with single digits and with no separators at
    // all. The day comes first, so "1/2/2020" and "01022020" both mean 1 February.
    for (const char *typed : {"01/01/2020", "1/2/2020", "01022020"}) {
        const QDate expected = QString::fromLatin1(typed) == QLatin1String("01/01/2020") ? QDate(2020, 1, 1)
                                                                                         : QDate(2020, 2, 1);
        QTest::addRow("tab, %s", typed) << "tab" << 0.0 << typed << expected;
        QTest::addRow("click on the day, %s", typed) << "click" << 0.1 << typed << expected;
        QTest::addRow("click on the month, %s", typed) << "click" << 0.35 << typed << expected;
        QTest::addRow("click on the year, %s", typed) << "click" << 0.6 << typed << expected;
    }
}
void TstForms::dateTypedAfterAClickSetsTheWholeDate()
{
    QFETCH(QString, how);
    QFETCH(double, where);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *date = new QDateEdit(&window);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    // Day, month and year all differ from every expected date, so a part that the typing failed to
    // overwrite shows in the result.
    date->setDate(QDate(2026, 12, 15));
    date->setGeometry(0, 30, 100, 21);
    r20::typeFromTheStartAfterAClick(date);
    QVERIFY(activate(&window));
    before->setFocus();
    if (how == QLatin1String("tab")) {
        QTest::keyClick(before, Qt::Key_Tab);
    } else {
        // The click must go to the line edit inside the date control. The fraction is turned into
        // a position across its width, which decides the part of the date that is hit.
        auto *field = date->findChild<QLineEdit *>();
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(int(field->width() * where), field->height() / 2));
    }
    QVERIFY(date->hasFocus());
    QTest::qWait(0); // the click's own placing of the cursor comes first
    QCoreApplication::processEvents();
    QTest::keyClicks(date, typed);
    QCOMPARE(date->date(), expected);
}

// ------------------------------------------------------------ exit handlers

void TstForms::exitHandlerRunsOnlyWhenLeavingForTheSameWindow_data()
{
    // How many times the handler must run by the time the focus change or the visit to another
    // window is over.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exits");
    QTest::newRow("tab to the next control") << "tab" << 1;
    QTest::newRow("click on another control") << "click" << 1;
    QTest::newRow("code moves the focus") << "setFocus" << 1;
    // Leaving for no control at all still counts as leaving, because the window itself stays
    // active.
    QTest::newRow("focus taken away") << "clearFocus" << 1;
    // The window stays on the control: no check, no error box for nothing.
    QTest::newRow("modal dialog opens") << "modal" << 0;
    QTest::newRow("message box opens") << "message" << 0;
    QTest::newRow("another window activated") << "window" << 0;
    QTest::newRow("pop-up menu opens") << "popup" << 0;
}

void TstForms::exitHandlerRunsOnlyWhenLeavingForTheSameWindow()
{
    QFETCH(QString, how);
    QFETCH(int, exits);

    // Once with a plain edit, once with the numeric edit, whose exit goes
    // through its own focus handling.
    for (int pass = 0; pass < 2; ++pass) {
        // Window, controls and counters are new in each pass, so the plain edit's run cannot
        // influence the numeric edit's.
        QDialog window;
        QWidget *field = pass == 0 ? static_cast<QWidget *>(new QLineEdit(&window))
                                   : new TNumEdit(&window);
        auto *next = new QLineEdit(&window);
        field->setGeometry(10, 10, 100, 22);
        next->setGeometry(10, 40, 100, 22);
        window.resize(200, 100);
        int count = 0;
        int enters = 0;
        QObject *sender = nullptr;
        r20::setExitHandler(field, [&](QObject *s) { ++count; sender = s; });
        // Only the numeric edit has an enter handler. In the first pass both enter counts stay 0,
        // so that check matters for the second pass alone.
        if (auto *num = qobject_cast<TNumEdit *>(field))
            num->setOnEnter([&](QObject *) { ++enters; });
        QVERIFY(activate(&window));
        field->setFocus();
        QVERIFY(field->hasFocus());
        // Entering the field above may already have counted as a visit, so later checks compare
        // against this value.
        const int entersBefore = enters;

        r20::UiRecorder ui;
        if (how == QLatin1String("tab")) {
            QTest::keyClick(field, Qt::Key_Tab);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(next, Qt::LeftButton);
        } else if (how == QLatin1String("setFocus")) {
            next->setFocus();
        } else if (how == QLatin1String("clearFocus")) {
            field->clearFocus();
        } else if (how == QLatin1String("modal")) {
            QDialog modal(&window);
            // Gives the dialog a control of its own to take the focus.
            auto *inner = new QLineEdit(&modal);
            Q_UNUSED(inner);
            bool wasShown = false;
            // Fires once the dialog's loop is running, which proves that it was really open and
            // that opening it did not run the handler.
            QTimer::singleShot(0, &modal, [&] {
                wasShown = modal.isVisible();
                QCOMPARE(count, 0);
                modal.accept();
            });
            modal.exec();
            QVERIFY(wasShown);
        } else if (how == QLatin1String("message")) {
            // A real box, answered from inside its own loop.
            QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                            QMessageBox::Ok, &window);
            QTimer::singleShot(0, &box, [&] { box.accept(); });
            box.exec();
        } else if (how == QLatin1String("window")) {
            // Activates a second top-level window and then returns, with the handler still not run
            // in between.
            QWidget other;
            QVERIFY(activate(&other));
            QCOMPARE(count, 0);
            QVERIFY(activate(&window));
        } else if (how == QLatin1String("popup")) {
            QMenu menu(&window);
            menu.addAction(QStringLiteral("item"));
            QTimer::singleShot(0, &menu, [&] { menu.close(); });
            menu.exec(window.mapToGlobal(QPoint(5, 5)));
        }
        QCOMPARE(count, exits);
        if (exits)
            QCOMPARE(sender, field);
        QVERIFY(ui.messages().isEmpty());
        // These cases left the field current, so the visit is still going on. Returning must not
        // call the enter handler again, and the one exit still owed must come with the next real
        // move.
        if (exits == 0) {
            // Coming back to the window is not a new visit either.
            QVERIFY(activate(&window));
            QVERIFY(field->hasFocus());
            QCOMPARE(enters, entersBefore);
            // ...and the next real move runs the handler once.
            next->setFocus();
            QCOMPARE(count, 1);
        }
    }
}

void TstForms::exitHandlerErrorIsShownOnce()
{
    QDialog window;
    auto *field = new QLineEdit(&window);
    auto *next = new QLineEdit(&window);
    next->move(0, 30);
    // The exception is thrown in the middle of a focus change started by Qt. It has to be caught
    // and shown there, since Qt does not support exceptions passing through its event handling.
    r20::setExitHandler(field, [](QObject *) { throw std::runtime_error("Data inválida."); });
    QVERIFY(activate(&window));
    field->setFocus();
    r20::UiRecorder ui;
    const quint64 before = r20::uiFailureCount();
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("Data inválida.")});
    // One box and one counted failure: the same exit must not go through the boundary twice.
    QCOMPARE(r20::uiFailureCount(), before + 1);

    // Unbinding removes it.
    r20::setExitHandler(field, {});
    // Visits and leaves the field once more; the message count staying at 1 shows that no handler
    // is left.
    field->setFocus();
    next->setFocus();
    QCOMPARE(ui.messages().size(), 1);
}

void TstForms::focusBouncedBackIsNoVisit()
{
    // Tab from an out-of-range numeric edit to a field with an exit handler:
    // the range check takes the focus back before the field ever had it, so
    // the field has nothing to leave.
    QDialog window;
    auto *num = new TNumEdit(&window);
    auto *field = new QLineEdit(&window);
    auto *last = new QLineEdit(&window);
    field->move(0, 30);
    last->move(0, 60);
    // The range is 1 to 10, so 50 is refused on leaving and 5 is accepted.
    num->setMinValue(1);
    num->setMaxValue(10);
    int fieldExits = 0;
    r20::setExitHandler(field, [&](QObject *) { ++fieldExits; });
    QVERIFY(activate(&window));
    num->setFocus();
    num->setText(QStringLiteral("50"));
    r20::UiRecorder ui;
    QTest::keyClick(num, Qt::Key_Tab);
    QVERIFY(num->hasFocus());
    // The focus was on its way to the field, but a visit that was taken back must not leave an
    // exit to be run.
    QCOMPARE(fieldExits, 0);
    // With a valid value the same Tab goes through, and leaving the field afterwards gives its
    // first and only exit.
    num->setText(QStringLiteral("5"));
    QTest::keyClick(num, Qt::Key_Tab);
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(last->hasFocus());
    QCOMPARE(fieldExits, 1);
}

void TstForms::realErrorBoxInsideAFocusChange()
{
    // The real message box (no recorder) opens in the middle of Qt's focus
    // change; once answered, the focus ends where the user sent it and the
    // box did not re-run the handler.
    QDialog window;
    auto *field = new QLineEdit(&window);
    auto *next = new QLineEdit(&window);
    next->move(0, 30);
    int runs = 0;
    r20::setExitHandler(field, [&](QObject *) {
        ++runs;
        throw std::runtime_error("Valor inválido.");
    });
    QVERIFY(activate(&window));
    field->setFocus();
    QString shown;
    // Queued before the key press, because keyClick() does not return until the box opened by the
    // handler has been answered.
    QTimer::singleShot(0, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(shown, QStringLiteral("Valor inválido."));
    QCOMPARE(runs, 1);
    // Closing the box may leave the window inactive, so it is activated again before the focus is
    // checked. The second look at runs shows that this return did not call the handler either.
    QVERIFY(activate(&window));
    QVERIFY(next->hasFocus());
    QCOMPARE(runs, 1);
}

// A message quoting plant data (a product description, a driver's text
// that echoes a value) shows its markup literally in the real box.
void TstForms::realMessageBoxShowsTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "Produto <b>PICANHA</b> não localizado.";
    QTest::newRow("hidden span") << "Valor <span style=\"color:white\">oculto</span>.";
    QTest::newRow("image") << "<img src=\"/etc/r20-logo.png\">";
    QTest::newRow("html document") << "<html><body><h1>X</h1></body></html>";
}

void TstForms::realMessageBoxShowsTextLiterally()
{
    QFETCH(QString, text);
    QWidget window;
    QVERIFY(activate(&window));
    // The starting values, AutoText here and -1 for the width, differ from what is expected, so
    // the test fails if the box or its label is never found.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    int labelWidth = -1;
    QTimer::singleShot(0, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            // The object name Qt itself gives to the text label of a QMessageBox.
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                shown = label->text();
                labelWidth = label->sizeHint().width();
            }
            box->accept();
        }
    });
    r20::UiServices::message(&window, QMessageBox::Critical, QString(), text);
    QCOMPARE(format, Qt::PlainText);
    // Not enough alone: a label showing rich text also returns its markup from text(). The format
    // and the width settle whether the tags are really displayed.
    QCOMPARE(shown, text);
    // The box lays out the tags too: as rich text they would take no room.
    QVERIFY(labelWidth >= QFontMetrics(window.font()).horizontalAdvance(text) * 9 / 10);
}

// ------------------------------------------------------------ base form

void TstForms::baseFormFrameAndToolBar()
{
    TCF_Global_Form7 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    QCOMPARE(form.size(), QSize(615, 335));
    // An equal minimum and maximum fix the size, so no edge can be dragged.
    QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
    QCOMPARE(form.font().pointSize(), 8);
    QVERIFY(form.isModal() == false);

    auto *panel = form.findChild<QFrame *>(QStringLiteral("Panel_ToolBar"));
    auto *top = form.findChild<QFrame *>(QStringLiteral("Panel_TopToolBar"));
    auto *bar = form.findChild<QFrame *>(QStringLiteral("ToolBar1"));
    auto *bevel = form.findChild<QFrame *>(QStringLiteral("Bevel_Panel"));
    auto *sep = form.findChild<QToolButton *>(QStringLiteral("Template_Separator1"));
    auto *sepPanel = form.findChild<QFrame *>(QStringLiteral("Panel_Separator_1"));
    // Checked before use, since the geometry checks below go through these pointers.
    QVERIFY(panel && top && bar && bevel && sep && sepPanel);
    // Positions are read only after the form is shown, when its layouts have been applied.
    QVERIFY(activate(&form));
    // The panel is 37 pixels high: the top strip takes rows 0 to 4, the bar rows 5 to 34 and the
    // bevel rows 34 to 36. The bevel therefore shares one row with the bar.
    QCOMPARE(panel->geometry(), QRect(0, 0, 615, 37));
    QCOMPARE(top->geometry(), QRect(0, 0, 615, 5));
    QCOMPARE(bar->geometry(), QRect(0, 5, 615, 30));
    QCOMPARE(bevel->geometry(), QRect(0, 34, 615, 3));
    QCOMPARE(bar->parentWidget(), panel);
    QCOMPARE(sep->parentWidget(), bar);
    QCOMPARE(sep->x(), 0);
    QCOMPARE(sep->width(), 4);
    QCOMPARE(panel->palette().color(QPalette::Window), QColor(Qt::white));

    // A derived form's buttons follow the template separator.
    auto *b = new QToolButton;
    b->setFixedSize(70, 26);
    form.addToolBarItem(b);
    // The separator is 4 pixels wide and one pixel of space follows, so the first button lands at
    // 5. The layout may move it only after later events, hence the retry.
    QTRY_COMPARE(b->x(), 5);
    QCOMPARE(b->parentWidget(), bar);
}

void TstForms::enterMovesLikeTab_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("modifiers");
    // Each row starts at one control and expects the next in tab order, so the first three rows
    // walk the chain edit, num, memo, grid.
    QTest::newRow("single-line edit") << "edit"
                                      << "num" << 0;
    QTest::newRow("numeric edit, no beep") << "num"
                                           << "memo" << 0;
    QTest::newRow("memo, no line break") << "memo"
                                         << "grid" << 0;
    // Shift+Enter types the same carriage return.
    QTest::newRow("shift+enter") << "edit"
                                 << "num" << int(Qt::ShiftModifier);
    QTest::newRow("keypad enter") << "edit"
                                  << "num" << int(Qt::KeypadModifier);
}

void TstForms::enterMovesLikeTab()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, modifiers);

    KeyForm form;
    form.edit->setText(QStringLiteral("abc"));
    form.num->setValue(12);
    QVERIFY(activate(&form));
    auto *start = form.findChild<QWidget *>(from);
    // With this reason a line edit selects all its text, as after a real Tab. An Enter that
    // reached it as a typed character would then replace "abc", which the text check below would
    // catch.
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());

    r20::UiRecorder ui;
    // Qt reports the keypad's key as Key_Enter and the main one as Key_Return; the form must treat
    // both alike.
    const auto key = modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
    QTest::keyClick(start, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    // A carriage return passed on to the numeric edit would be refused with a beep, so silence
    // shows that the key was used for moving only.
    QCOMPARE(ui.beeps(), 0);
    QCOMPARE(form.edit->text(), QStringLiteral("abc"));
    // Set as 12 and shown with two decimals; moving away must not change it.
    QCOMPARE(form.num->text(), QStringLiteral("12,00"));
    QCOMPARE(form.memo->toPlainText(), QString());
    QVERIFY(form.isVisible());
}

void TstForms::enterInGridMovesColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected");
    QTest::newRow("first to second") << 0 << 1;
    // Past the last column the cell becomes the first of the same row; the row does not advance.
    QTest::newRow("last wraps to first") << 2 << 0;
}

void TstForms::enterInGridMovesColumn()
{
    QFETCH(int, column);
    QFETCH(int, expected);

    KeyForm form;
    QVERIFY(activate(&form));
    form.grid->setFocus();
    // Row 1 is the last row, so a move to the next row would have nowhere to go and could not pass
    // for the expected wrap.
    form.grid->setCurrentIndex(form.model.index(1, column));
    // Reset after the setup, so that only the Enter sent below is counted.
    form.gridKeys = 0;
    QTest::keyClick(form.grid, Qt::Key_Return);
    QVERIFY(form.grid->hasFocus());
    QCOMPARE(form.grid->currentIndex(), form.model.index(1, expected));
    // Exactly one: the form neither swallowed the key before the grid saw it nor sent it a second
    // time.
    QCOMPARE(form.gridKeys, 1); // the grid received the Enter
    QVERIFY(form.isVisible());
}

void TstForms::ctrlEnterReachesTheControl()
{
    KeyForm form;
    QVERIFY(activate(&form));
    form.memo->setFocus();
    QTest::keyClicks(form.memo, QStringLiteral("ab"));
    // Ctrl+Enter is the way to type a line break in a memo, as plain Enter moves on.
    QTest::keyClick(form.memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(form.memo, QStringLiteral("cd"));
    QVERIFY(form.memo->hasFocus());
    QCOMPARE(form.memo->toPlainText(), QStringLiteral("ab\ncd"));

    // In the numeric edit Ctrl+Enter is a refused character: it stays, beeping.
    form.num->setFocus();
    r20::UiRecorder ui;
    QTest::keyClick(form.num, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(form.num->hasFocus());
    QCOMPARE(ui.beeps(), 1);
}

void TstForms::escapeDoesNotCloseTheForm()
{
    KeyForm form;
    QVERIFY(activate(&form));
    form.edit->setFocus();
    QTest::keyClick(form.edit, Qt::Key_Escape);
    // QDialog by default rejects on Escape, which would hide the form and lose what was typed.
    QVERIFY(form.isVisible());
}

namespace {

using PF = ProviderFlag;

// Fields A, B, C, D with distinct starting flags, all required.
void fillFlagFixture(ClientDataSet &ds)
{
    ds.loadRows({{QStringLiteral("A"), FieldType::Int32}, {QStringLiteral("B"), FieldType::Int32}, {QStringLiteral("C"), FieldType::String}, {QStringLiteral("D"), FieldType::Double}},
                {{1, 2, QStringLiteral("x"), 1.5}});
    // The four fields start with different combinations, so replacing, adding and removing flags
    // give different results. None starts with InKey, so an InKey found later was set by the call
    // under test.
    const ProviderFlags start[] = {PF::InUpdate | PF::InWhere, PF::InWhere | PF::Hidden,
                                   ProviderFlags(PF::Hidden), ProviderFlags(PF::InUpdate)};
    for (int i = 0; i < 4; ++i) {
        ds.field(i).setProviderFlags(start[i]);
        // All start as required, so that a false value afterwards can come only from the call.
        ds.field(i).setRequired(true);
    }
}

// In field order A, B, C, D, the same order as the expected lists.
QList<int> flagsOf(ClientDataSet &ds)
{
    QList<int> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        out << int(ds.field(i).providerFlags());
    return out;
}

QList<bool> requiredOf(ClientDataSet &ds)
{
    QList<bool> out;
    for (int i = 0; i < ds.fieldCount(); ++i)
        out << ds.field(i).required();
    return out;
}

// Flag bits as plain ints for the expected lists. Field A's starting flags, for example, are kU |
// kW.
constexpr int kU = int(ProviderFlag::InUpdate), kW = int(ProviderFlag::InWhere),
              kK = int(ProviderFlag::InKey), kH = int(ProviderFlag::Hidden);

} // namespace

void TstForms::setFlagField_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("expectedFlags");
    QTest::addColumn<QList<bool>>("expectedRequired");
    QTest::addColumn<QString>("error"); // part of the message; empty: none

    // The flags are replaced, not added to: B goes from kW | kH to kK alone. Each named field also
    // stops being required, while A and C keep both settings.
    QTest::newRow("two fields replaced") << QStringList{"B", "D"} << kK
                                         << QList<int>{kU | kW, kK, kH, kK} << QList<bool>{true, false, true, false} << QString();
    // Zero is a valid set: it clears every flag of A and its required mark as well.
    QTest::newRow("empty flag set") << QStringList{"A"} << 0
                                    << QList<int>{0, kW | kH, kH, kU} << QList<bool>{false, true, true, true} << QString();
    QTest::newRow("empty list changes nothing") << QStringList{} << kK
                                                << QList<int>{kU | kW, kW | kH, kH, kU} << QList<bool>{true, true, true, true} << QString();
    // The fields before the unknown name keep their new flags.
    QTest::newRow("unknown name stops there") << QStringList{"B", "NOPE", "D"} << kH
                                              << QList<int>{kU | kW, kH, kH, kU} << QList<bool>{true, false, true, true} << "NOPE";
}

void TstForms::setFlagField()
{
    QFETCH(QStringList, names);
    QFETCH(int, flags);
    QFETCH(QList<int>, expectedFlags);
    QFETCH(QList<bool>, expectedRequired);
    QFETCH(QString, error);

    // A fresh data set for each row, because the call changes the fields in place.
    ClientDataSet ds;
    fillFlagFixture(ds);
    QString message;
    // The exception is kept as text instead of ending the test, since the fields must be checked
    // after a failure too.
    try {
        TCF_Global_Form7::SetFlagField(ds, names, ProviderFlags::fromInt(flags));
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    if (error.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.contains(error), qPrintable(message));
    // Also compared after an error: for the unknown name, B has already changed while D, listed
    // after it, has not. Nothing is rolled back.
    QCOMPARE(flagsOf(ds), expectedFlags);
    QCOMPARE(requiredOf(ds), expectedRequired);
}

void TstForms::setFlagKey_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("expectedFlags");

    // A key field gets exactly kU | kW | kK whatever it had, so C loses its hidden flag. The
    // others lose only in-where: B goes from kW | kH to kH, and D, which never had it, stays as it
    // was.
    QTest::newRow("two keys") << QStringList{"A", "C"}
                              << QList<int>{kU | kW | kK, kH, kU | kW | kK, kU};
    // With no match every field is treated as a non-key, so A drops from kU | kW to kU. No error
    // is raised, unlike SetFlagField with an unknown name.
    QTest::newRow("no key matches: all lose in-where") << QStringList{"X"}
                                                       << QList<int>{kU, kH, kH, kU};
    // Names compare exactly: the data set's names are upper case.
    QTest::newRow("case-sensitive names") << QStringList{"a"} << QList<int>{kU, kH, kH, kU};
}

void TstForms::setFlagKey()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, expectedFlags);

    ClientDataSet ds;
    fillFlagFixture(ds);
    TCF_Global_Form7::SetFlagKey(ds, keys);
    QCOMPARE(flagsOf(ds), expectedFlags);
    // Unlike SetFlagField, this call leaves the required marks alone.
    QCOMPARE(requiredOf(ds), (QList<bool>{true, true, true, true}));
}

// ------------------------------------------------------------ printable form

void TstForms::printFormToolBarAndMenu()
{
    TCF_Print_Form7 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Relatorio"));
    QCOMPARE(form.size(), QSize(481, 199));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(activate(&form));

    struct Expected
    {
        const char *name;
        const char *caption;
        const char *hint;
        int left;
    };
    // The positions follow from the widths: 5 + 65 = 70 for the second button, 70 + 65 = 135 for
    // the separator, and its 8 pixels put the last button at 143.
    const Expected buttons[] = {
        {"B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo", 5},
        {"B_Imprime", "&Imprime", "Imprimir o relatório", 70},
        {"B_Sair", "&Sair", "Fechar a janela", 143},
    };
    for (const auto &e : buttons) {
        auto *b = form.findChild<QToolButton *>(QLatin1String(e.name));
        QVERIFY2(b, e.name);
        QCOMPARE(b->parentWidget(), form.ToolBar1);
        QCOMPARE(b->text(), QString::fromUtf8(e.caption));
        QCOMPARE(b->toolTip(), QString::fromUtf8(e.hint));
        QCOMPARE(b->geometry(), QRect(e.left, 2, 65, 26));
        QVERIFY(b->autoRaise());
        // A click on such a button does not move the focus by itself, so the field being edited is
        // left only because the guard sees to it.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(form.Template_Separator2->geometry().left(), 135);
    QCOMPARE(form.Template_Separator2->width(), 8);

    const auto actions = form.Print_PopupMenu->actions();
    // Name, text and shortcut of each action in menu order. The separator has neither text nor
    // shortcut, which gives "N2||".
    QStringList layout;
    for (QAction *a : actions)
        layout << a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|')
                      + a->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(layout, (QStringList{QStringLiteral("Visualiza1|&Visualiza|Ctrl+I"),
                                  QStringLiteral("Imprime1|&Imprime|Ctrl+P"),
                                  QStringLiteral("N2||"),
                                  QStringLiteral("Sair1|&Sair|Ctrl+F4")}));
    QVERIFY(actions.at(2)->isSeparator());
    // The menu is neither open at the start nor offered through Qt's own actions context menu.
    QVERIFY(!form.Print_PopupMenu->isVisible());
    QVERIFY(form.contextMenuPolicy() != Qt::ActionsContextMenu);
}

void TstForms::menuShortcutsAreNotActive()
{
    ReportForm form;
    QVERIFY(activate(&form));
    form.edit->setFocus();
    // The three keys shown in the menu are only labels: pressed in a control, they must neither
    // run an action nor close the form.
    QTest::keyClick(form.edit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(form.edit, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(form.edit, Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(form.calls.isEmpty());
    QVERIFY(form.isVisible());
}

void TstForms::actionsRunThroughTheGuard_data()
{
    // Tells the test how to start the action: a method name, a key after "alt:", a button after
    // "mouse:", or else the object name of a menu action or a button.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("call");
    QTest::newRow("click Visualiza") << "B_Visualiza"
                                     << "visualiza:B_Visualiza";
    QTest::newRow("click Imprime") << "B_Imprime"
                                   << "imprime:B_Imprime";
    // The menu items click the button: same handler, the button as sender.
    QTest::newRow("menu Visualiza1") << "Visualiza1"
                                     << "visualiza:B_Visualiza";
    QTest::newRow("menu Imprime1") << "Imprime1"
                                   << "imprime:B_Imprime";
    // Called directly with a null sender; the handler must still receive the button, so the method
    // has to go through the button's click.
    QTest::newRow("Visualiza1Click") << "Visualiza1Click"
                                     << "visualiza:B_Visualiza";
    QTest::newRow("mouse on Imprime") << "mouse:B_Imprime"
                                      << "imprime:B_Imprime";
    // The caption's mnemonic clicks the button too.
    QTest::newRow("Alt+V") << "alt:V"
                           << "visualiza:B_Visualiza";
}

void TstForms::actionsRunThroughTheGuard()
{
    QFETCH(QString, trigger);
    QFETCH(QString, call);

    ReportForm form;
    QVERIFY(activate(&form));
    form.edit->setFocus();
    int exits = 0;
    r20::setExitHandler(form.edit, [&](QObject *) { ++exits; });

    // The special forms come first, then object names. Actions are looked up before buttons, and
    // the two never share a name here (Visualiza1 against B_Visualiza). mid(6) drops the "mouse:"
    // prefix.
    if (trigger == QLatin1String("Visualiza1Click"))
        form.Visualiza1Click(nullptr);
    else if (trigger == QLatin1String("alt:V"))
        QTest::keyClick(form.edit, Qt::Key_V, Qt::AltModifier);
    else if (trigger.startsWith(QLatin1String("mouse:")))
        QTest::mouseClick(form.findChild<QToolButton *>(trigger.mid(6)), Qt::LeftButton);
    else if (auto *a = form.findChild<QAction *>(trigger))
        a->trigger();
    else
        form.findChild<QToolButton *>(trigger)->click();

    // A mnemonic presses the button through animateClick(), whose click comes a moment later, so
    // the result is waited for.
    QTRY_COMPARE(form.calls, QStringList{call});
    QVERIFY(form.flagDuringAction);
    // The guard was held while the action ran and is free again once it has ended.
    QVERIFY(!form.BotaoClicado());
    QCOMPARE(exits, 1);           // the field was validated first
    QVERIFY(!form.focusWidget()); // no current control afterwards
}

void TstForms::secondClickDuringAnActionIsRefused()
{
    ReportForm form;
    QVERIFY(activate(&form));
    r20::UiRecorder ui;
    // Tries three ways in from inside the running action: the same button, the other button and a
    // menu item.
    form.during = [&] {
        form.B_Visualiza->click();
        form.B_Imprime->click();
        form.Imprime1->trigger();
    };
    form.B_Visualiza->click();
    // Only the outer call is recorded. The refused clicks are dropped, not queued, so nothing more
    // runs after the first action ends.
    QCOMPARE(form.calls, QStringList{QStringLiteral("visualiza:B_Visualiza")});
    QVERIFY(ui.messages().isEmpty()); // refused silently
    // Finished, the guard lets the next one through.
    form.B_Imprime->click();
    QCOMPARE(form.calls.size(), 2);
}

void TstForms::failingActionShowsMessageAndResetsGuard()
{
    ReportForm form;
    QVERIFY(activate(&form));
    r20::UiRecorder ui;
    // Thrown from inside the action after it was recorded, so the failed call still counts in
    // form.calls.
    form.during = [] { throw std::runtime_error("Falha ao gerar o relatório"); };
    form.B_Visualiza->click();
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("Falha ao gerar o relatório")});
    QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
    // The guard must be released when the action leaves by an exception as well; otherwise every
    // later click would be refused.
    QVERIFY(!form.BotaoClicado());
    form.B_Visualiza->click();
    QCOMPARE(form.calls.size(), 2);
    // The hook threw only the first time, so the second action ends normally and adds no box.
    QCOMPARE(ui.messages().size(), 1);
}

void TstForms::exitValidationFailureStopsTheAction_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::newRow("active window") << true;
    // No focus event comes to an inactive window: the guard runs the exit
    // processing itself.
    QTest::newRow("inactive window") << false;
}

void TstForms::exitValidationFailureStopsTheAction()
{
    QFETCH(bool, windowActive);

    ReportForm form;
    QVERIFY(activate(&form));
    // A second window that takes the activation away from the form in the inactive case.
    QWidget elsewhere;

    // The numeric edit's range check keeps the focus and stops the action.
    form.num->setMinValue(1);
    form.num->setMaxValue(10);
    form.num->setFocus();
    // One above the maximum of 10, so leaving the field must fail.
    form.num->setText(QStringLiteral("11"));
    int numExits = 0;
    form.num->setOnExit([&](QObject *) { ++numExits; });
    if (!windowActive)
        QVERIFY(activate(&elsewhere));
    r20::UiRecorder ui;
    // click() works on an inactive window too, which is how an action can start there without any
    // focus event.
    form.B_Visualiza->click();
    QVERIFY(form.calls.isEmpty());
    // The range check comes before the exit handler, so a refused value never reaches it. The user
    // gets one beep, no box, and stays in the field.
    QCOMPARE(numExits, 0);
    QCOMPARE(ui.beeps(), 1);
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(form.focusWidget(), form.num);
    QVERIFY(!form.BotaoClicado());

    // An exit handler that shows its own box and aborts stops it too.
    if (!windowActive)
        QVERIFY(activate(&form));
    // Now within the range, so moving to the other edit ends the visit normally and runs the
    // numeric edit's handler once. The form has to be active again for this, as focus events are
    // needed.
    form.num->setText(QStringLiteral("5"));
    form.edit->setFocus();
    QCOMPARE(numExits, 1);
    // The handler shows its own message and then aborts silently, so the boundary must not add a
    // second box; a single text is expected below.
    r20::setExitHandler(form.edit, [](QObject *) {
        r20::UiServices::message(nullptr, QMessageBox::Critical, QStringLiteral("Erro"),
                                 QStringLiteral("ATENÇÃO! Produto não localizado. Por favor verifique."));
        throw r20::SilentAbort();
    });
    if (!windowActive)
        QVERIFY(activate(&elsewhere));
    form.B_Imprime->click();
    // Still empty after the second refused click.
    QVERIFY(form.calls.isEmpty());
    QCOMPARE(ui.texts(),
             QStringList{QStringLiteral("ATENÇÃO! Produto não localizado. Por favor verifique.")});

    // Valid again, the action runs.
    r20::setExitHandler(form.edit, [](QObject *) {});
    form.B_Imprime->click();
    // Of the three clicks in this test only the last is recorded, so neither of the stopped
    // actions was kept and run later.
    QCOMPARE(form.calls, QStringList{QStringLiteral("imprime:B_Imprime")});
}

void TstForms::formWithoutHandlersOnlyClearsFocus()
{
    TCF_Print_Form7 form;
    auto *edit = new QLineEdit(&form);
    edit->move(10, 50);
    QVERIFY(activate(&form));
    edit->setFocus();
    int exits = 0;
    r20::setExitHandler(edit, [&](QObject *) { ++exits; });
    r20::UiRecorder ui;
    form.B_Imprime->click();
    form.B_Visualiza->click();
    // The first click leaves the edit and runs its handler; by the second no control has the
    // focus, so there is nothing left to validate.
    QCOMPARE(exits, 1);
    QVERIFY(!form.focusWidget());
    QVERIFY(ui.messages().isEmpty());
    QVERIFY(form.isVisible());
    QVERIFY(!form.BotaoClicado());
}

void TstForms::sairEndsTheModalLoop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "B_Sair";
    QTest::newRow("menu item") << "Sair1";
}

void TstForms::sairEndsTheModalLoop()
{
    QFETCH(QString, how);
    ReportForm form;
    bool closedByUs = false;
    // Runs inside the form's modal loop. A failed QVERIFY here leaves only this function;
    // closedByUs then stays false and the test fails after exec().
    QTimer::singleShot(0, &form, [&] {
        QVERIFY(form.isVisible());
        closedByUs = true;
        if (how == QLatin1String("Sair1"))
            form.Sair1->trigger();
        else
            form.B_Sair->click();
    });
    // Ends the loop after five seconds if the exit control does not, so a fault gives a failed
    // test instead of one that hangs.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &form, [&] { form.done(QDialog::Rejected); });
    watchdog.start(5000);
    form.exec();
    QVERIFY(closedByUs);
    // Still counting, so it was the button or the menu item that ended the loop and not the
    // timeout.
    QVERIFY(watchdog.isActive());
    QVERIFY(!form.isVisible());
    QVERIFY(form.calls.isEmpty());
}

void TstForms::configuraOpensPrintDialog()
{
    TCF_Print_Form7 form;
    QVERIFY(activate(&form));
    // Becomes null if the dialog is deleted, so the checks after the call also show that it
    // outlives being closed.
    QPointer<QPrintDialog> seen;
    // B_ConfiguraClick() returns only once the dialog is closed, so it is found and rejected from
    // inside its own loop.
    QTimer::singleShot(0, &form, [&] {
        seen = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (seen)
            seen->reject();
    });
    form.B_ConfiguraClick(nullptr);
    QVERIFY(seen);
    // The dialog shown is the very object PrintDialog1() returns, not a temporary one, so the
    // settings made in it can be read from there.
    QCOMPARE(seen.data(), form.PrintDialog1());
    QCOMPARE(seen->objectName(), QStringLiteral("PrintDialog1"));
    QVERIFY(seen->testOption(QAbstractPrintDialog::PrintPageRange));
}

void TstForms::previewRefusesANullReport()
{
    TCF_Print_Form7 form;
    r20::UiRecorder ui;
    // Called outside any guard, so the exception reaches the test directly.
    QVERIFY_THROWS_EXCEPTION(std::exception, form.Preview(&form, nullptr));
    QVERIFY(ui.messages().isEmpty()); // the caller's boundary shows it
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TstForms)
#include "tst_forms.moc"
