/*
 * Builds the widgets the search dialogs share and runs the search behind them. Buttons, menu
 * actions and keys end in the same few handlers, called through guarded(). A search rewrites the
 * condition in m_sql, stores its value in m_searchValue and calls reopen(), which refills m_data,
 * reloads m_model, calls afterOpen() and emits dataReopened(). A derived class supplies the grid
 * and the Find handler, and must have put its statement in m_sql before a search runs.
 */
#include "SearchDialogBase.h"

#include "DataSetTableModel.h"
#include "forms/FormLook.h"
#include "forms/UiServices.h"
#include "session/Connection.h"
#include "session/Errors.h"
#include "session/Global_Library.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace r20::lookup {

namespace {

// The height of 26 + 14 = 40 matches ToolBar2's fixed height, and the positions set in
// buildToolBar() count on the width of 70.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    return actionButton(parent, name, text, QIcon(), QSize(70, 26 + 14));
}

QAction *menuAction(QMenu *menu, const char *name, const QString &text, const QKeySequence &key)
{
    auto *a = new QAction(text, menu);
    a->setObjectName(QLatin1String(name));
    // Shown in the menu; the dialog's own key handling runs the command, so
    // that Enter in the search text and Enter elsewhere never clash.
    a->setShortcut(key);
    // With this context the key works only while a widget holding the action has the focus, here
    // the menu, so the dialog doesn't run the command a second time.
    a->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(a);
    return a;
}

} // namespace

// Qt keeps override cursors on a stack, so instances may nest as long as each constructor is
// matched by one destructor. A copy would restore once too often.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

SearchDialogBase::SearchDialogBase(QWidget *parent) : QDialog(parent)
{
    m_model = new DataSetTableModel(m_data, this);
    // Nothing called from here may use gridView() or B_LocalizaClick() directly: both are still
    // pure virtual while this constructor runs. The lambdas in wireCommon() call them later, on a
    // finished object.
    buildCommon();
}

SearchDialogBase::~SearchDialogBase() = default;

void SearchDialogBase::buildCommon()
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    buildToolBar();
    buildSearchControls();
    buildMenus();
    // Goes last, because it connects widgets and actions that the three steps above create.
    wireCommon();
}

// The white toolbar area: the strip, the bar with OK, Cancel and Find, the bevel.
void SearchDialogBase::buildToolBar()
{
    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    // Without this a plain frame wouldn't paint the white Window colour set below.
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    ToolBar2 = new QFrame(Panel_ToolBar);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    // Laid out, not placed: the strip, the buttons' bar and the bevel take
    // the panel's width, whatever width the window has when it is shown.
    auto *toolBarLayout = new QVBoxLayout(Panel_ToolBar);
    toolBarLayout->setContentsMargins(0, 0, 0, 0);
    toolBarLayout->setSpacing(0);
    // The strip (5), the bar (40), the gap (1) and the bevel (2) add up to 48, which a derived
    // dialog must allow for when it fixes the panel's height.
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar2->setFixedHeight(40);
    Bevel_Panel->setFixedHeight(2);
    toolBarLayout->addWidget(Panel_TopToolBar);
    toolBarLayout->addWidget(ToolBar2);
    toolBarLayout->addSpacing(1);
    toolBarLayout->addWidget(Bevel_Panel);

    B_OK = toolButton(ToolBar2, "B_OK", QStringLiteral("&OK"));
    B_Cancela = toolButton(ToolBar2, "B_Cancela", QStringLiteral("&Cancela"));
    B_Localiza = toolButton(ToolBar2, "B_Localiza", QStringLiteral("&Localizar"));
    m_pendingIcons = {{B_OK, QStyle::SP_DialogOkButton},
                      {B_Cancela, QStyle::SP_DialogCancelButton},
                      {B_Localiza, QStyle::SP_FileDialogContentsView}};
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    // The search text starts empty, so Find starts disabled; Word_SearchChange() enables it with
    // the first character.
    B_Localiza->setEnabled(false);
    auto *divider = new QFrame(ToolBar2);
    divider->setObjectName(QStringLiteral("ToolButton_Divider"));
    divider->setFrameShape(QFrame::VLine);
    // The two buttons cover 0 to 140 and the divider 144 to 148, which leaves 4 pixels on both
    // sides of it before Find at 152.
    B_OK->move(0, 0);
    B_Cancela->move(70, 0);
    divider->setGeometry(144, 4, 4, 32);
    B_Localiza->move(152, 0);
}

// Column, operator, text and letter case of the search.
void SearchDialogBase::buildSearchControls()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The order of the items matters to a derived dialog that preselects an operator by position;
    // search() passes on the item's text.
    ComboBox2->addItems(operatorItems());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    QFont radioFont(QStringLiteral("Tahoma"));
    radioFont.setPixelSize(9);
    radioFont.setBold(true);
    for (QRadioButton *r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        r->setFont(radioFont);
    // Radio buttons with the same parent exclude each other, so one of the three stays checked
    // from here on and letterCase() can treat Exact as the remaining case.
    RadioMaiuscula->setChecked(true);
}

// The dialog's menu and the search text's own.
void SearchDialogBase::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuAction(PopupMenu1, "Pesquisar1", QStringLiteral("&Localizar"),
                            QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    OK1 = menuAction(PopupMenu1, "OK1", QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = menuAction(PopupMenu1, "Cancela1", QStringLiteral("Cancela"),
                          QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = menuAction(PopupMenu2, "Localizar1", QStringLiteral("Localizar"),
                            QKeySequence(Qt::Key_Return));
}

// The context menus, the search text's keys and every handler, inside the
// error boundary.
void SearchDialogBase::wireCommon()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });
    // Lets the dialog see Enter before the line edit does; see eventFilter().
    Word_Search->installEventFilter(this);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    // The guard is put on at the connection, not inside the handler, so handlers can call one
    // another and an error still passes through one boundary only.
    connect(B_OK, &QToolButton::clicked, this, [this] { guarded([this] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { guarded([this] { B_CancelaClick(); }); });
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { guarded([this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this,
            [this] { guarded([this] { Pesquisar1Click(); }); });
    connect(OK1, &QAction::triggered, this, [this] { guarded([this] { OK1Click(); }); });
    connect(Cancela1, &QAction::triggered, this, [this] { guarded([this] { Cancela1Click(); }); });
    connect(Localizar1, &QAction::triggered, this,
            [this] { guarded([this] { Localizar1Click(); }); });
    // textChanged also fires when code sets the text, so the Find button stays in step then too.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { guarded([this] { Word_SearchChange(); }); });
}

bool SearchDialogBase::guarded(const std::function<void()> &action)
{
    return runGuarded(action, this);
}

// Throws when there is no session, so callers can use the reference at once. Inside a guarded
// handler the message ends at the error boundary; from Open() it goes on to the caller.
Connection &SearchDialogBase::connection() const
{
    if (!Global_Library || !Global_Library->DBXConnection)
        throw GeneralError(QStringLiteral("A sessão com o banco de dados não foi iniciada."));
    return *Global_Library->DBXConnection;
}

LetterCase SearchDialogBase::letterCase() const
{
    if (RadioMaiuscula->isChecked())
        return LetterCase::Upper;
    if (RadioMinuscula->isChecked())
        return LetterCase::Lower;
    return LetterCase::Exact;
}

void SearchDialogBase::showEvent(QShowEvent *event)
{
    // The icon is held as an int, hence the cast. The list is emptied after the first show, so
    // later shows find nothing to do.
    for (const auto &[button, icon] : std::as_const(m_pendingIcons))
        button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    m_pendingIcons.clear();
    QDialog::showEvent(event);
}

// done() hides the dialog and makes exec() return this code, which is how the code that opened it
// tells OK from Cancel.
void SearchDialogBase::B_OKClick() { done(QDialog::Accepted); }
void SearchDialogBase::B_CancelaClick() { done(QDialog::Rejected); }

// F3 comes here straight from keyPressEvent(), not through the action, so a disabled action has to
// be tested by hand.
void SearchDialogBase::Pesquisar1Click()
{
    // The menu item goes with the search panel, the button's state aside.
    if (Pesquisar1->isEnabled())
        B_LocalizaClick();
}

void SearchDialogBase::OK1Click() { B_OKClick(); }
void SearchDialogBase::Cancela1Click() { B_CancelaClick(); }

void SearchDialogBase::Localizar1Click()
{
    // If the search throws, the focus step below is skipped and the user stays in the search text.
    B_LocalizaClick();
    if (isVisible())
        gridView()->setFocus(Qt::OtherFocusReason);
}

void SearchDialogBase::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void SearchDialogBase::reopen()
{
    m_data.close();
    // Set up before open() so that it runs on success and on failure: the model must let go of the
    // old rows even when the statement fails. On success it runs after the loop below, so
    // afterOpen() sees the new column types. It runs in a destructor, so an exception leaving
    // afterOpen() or a directly connected slot of dataReopened() would end the program.
    const auto reload = qScopeGuard([this] {
        m_model->reload();
        afterOpen();
        emit dataReopened();
    });
    m_data.open(connection(), m_sql, m_searchValue);
    m_columnTypes.clear();
    // Name i belongs to field i, as SearchData::open() fills both from one record. The key is the
    // result's own spelling, so search() finds the type only if ComboBox1 holds the names spelled
    // the same way.
    for (int i = 0; i < m_data.columnNames.size(); ++i)
        m_columnTypes.insert(m_data.columnNames.at(i), m_data.cds.field(i).dataType());
}

void SearchDialogBase::search(const QString &extraLine, bool allowConfirm)
{
    WaitCursor wait;
    // With no column chosen the name is a null string and the type lookup below falls back to
    // FieldType::Auto.
    const QString column = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    const SearchCondition condition =
        buildCondition(connection().dialect(), column, m_columnTypes.value(column, FieldType::Auto),
                       letterCase(), ComboBox2->currentIndex() >= 0 ? ComboBox2->currentText() : QString(),
                       Word_Search->text());
    // m_sql and m_searchValue change before the statement runs and aren't put back if it fails;
    // the next search sets them again.
    replaceCondition(m_sql, condition.line);
    if (!extraLine.isNull())
        m_sql.append(extraLine);
    // Belongs to the condition line just written. SearchData::open() skips an invalid value, so a
    // condition that needs none runs as well.
    m_searchValue = condition.value;
    reopen();

    // No rows leave the dialog waiting. Five rows put the cursor on row 0 and wait for the user.
    // Exactly one goes on to the queued confirmation.
    const int rows = m_data.cds.recordCount();
    if (rows == 0 || !allowConfirm)
        return;
    if (rows >= 2) {
        setCurrentRow(0);
        return;
    }
    // One row: confirm as OK does, after the current event, so that a
    // search run while the dialog is being shown still ends its exec().
    QTimer::singleShot(0, this, [this] {
        // Other events may run before this call, so the state is tested again: the dialog may have
        // been closed, or a new search may have changed the row count.
        if (isVisible() && m_data.cds.active() && m_data.cds.recordCount() == 1)
            guarded([this] { B_OKClick(); });
    });
}

void SearchDialogBase::setCurrentRow(int row)
{
    // Out-of-range rows are ignored, so callers can ask for row 0 without first checking for an
    // empty or closed data set.
    if (!m_data.cds.active() || row < 0 || row >= m_data.cds.recordCount())
        return;
    m_data.cds.setRecNo(row);
    QTableView *view = gridView();
    // The current cell goes into the first visible column: with column 0 hidden and column 1
    // shown, the loop stops at 1. If all are hidden it stops at columnCount(), and only the data
    // set's cursor has moved.
    int column = 0;
    while (column < m_model->columnCount() && view->isColumnHidden(column))
        ++column;
    if (column < m_model->columnCount())
        view->setCurrentIndex(m_model->index(row, column));
}

// Grid row numbers serve directly as record numbers, so a sorting or filtering proxy between the
// grid and m_model would select the wrong record.
void SearchDialogBase::syncCursorFromGrid()
{
    const QModelIndex current = gridView()->currentIndex();
    if (m_data.cds.active() && current.isValid() && current.row() < m_data.cds.recordCount())
        m_data.cds.setRecNo(current.row());
}

bool SearchDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { Localizar1Click(); });
            // Ends the event here. Passed on, the same Enter could travel up to keyPressEvent()
            // and confirm the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SearchDialogBase::keyPressEvent(QKeyEvent *event)
{
    // These cases take the place of QDialog's own Enter and Escape handling, so that both keys go
    // through the guarded handlers. Key_Enter is the one on the numeric keypad.
    switch (event->key()) {
    case Qt::Key_F3:
        guarded([this] { Pesquisar1Click(); });
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the search text never gets here (see eventFilter).
        guarded([this] { OK1Click(); });
        return;
    case Qt::Key_Escape:
        guarded([this] { Cancela1Click(); });
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace r20::lookup
