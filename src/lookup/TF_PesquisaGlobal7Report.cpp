/*
 * Runs the caller's statement as a subquery, binds its columns to a fixed grid of eleven, and
 * returns texts from the rows the user ticked or stands on. Open drives it: prepareOpen clears the
 * bindings, MontaConsulta runs the bare statement, showColumns binds the result's columns,
 * afterOpen sizes them, and exec shows the window. Showing it leads through showEvent and FormShow
 * to B_LocalizaClick, which runs the statement again under the active/inactive filter.
 * m_gridFields and m_columnVisible carry the bindings between these steps and are indexed by grid
 * column, not by result column, so the order of the steps matters.
 */
#include "TF_PesquisaGlobal7Report.h"

#include "DataSetTableModel.h"
#include "SelectionCellDelegate.h"
#include "forms/UiServices.h"
#include "session/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace r20::lookup;

namespace {

// Compared with upper-cased names, so it must stay in upper case. In this column 1 means ticked;
// anything else counts as not ticked.
const QString kSel = QStringLiteral("SEL");

QFrame *panel(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

QToolButton *selectionButton(QWidget *parent, const char *name, const QString &hint,
                             QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setFixedSize(28, 27);
    // A click leaves the keyboard focus in the grid or the search text.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *parent) : SearchDialogBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
    setFixedSize(526, 380);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 37 + 5 + 6 = 48 pixels. With 57 for the search panel and 29 for the selection buttons, 380 -
    // 134 = 246 remain for the grid, or 275 when the buttons are hidden.
    Panel_ToolBar->setFixedHeight(37 + 5 + 6);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(buildSearchPanel());
    layout->addWidget(buildGrid(), 1);
    layout->addWidget(buildSelectionButtons());

    // The grid view exists only after buildGrid, so the tab order is set once all panels are
    // built.
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, cxGrid1DBTableView1);

    InicializaParametros();
}

// The search controls at their places, with the active/inactive filter
// under them.
QFrame *TF_PesquisaGlobal7Report::buildSearchPanel()
{
    Panel1->setFixedHeight(57);
    Panel4 = panel(Panel1, "Panel4");
    Panel4->setGeometry(0, 0, 390, 57);
    Panel5 = panel(Panel4, "Panel5");
    Panel5->setGeometry(0, 0, 390, 32);
    ComboBox1->setParent(Panel5);
    ComboBox2->setParent(Panel5);
    Word_Search->setParent(Panel5);
    // setParent moves a widget to (0, 0) of its new parent, so the positions are given after it.
    ComboBox1->setGeometry(6, 5, 120, 22);
    ComboBox2->setGeometry(130, 5, 96, 22);
    Word_Search->setGeometry(230, 5, 156, 22);
    pnlAtivo = panel(Panel4, "pnlAtivo");
    pnlAtivo->setGeometry(0, 32, 390, 24);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setGeometry(6, 3, 90, 18);
    // Ticked before toggled is connected below. The other way round the handler would start a
    // search while the grid does not exist yet.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    chkInativos->setGeometry(100, 3, 90, 18);
    Panel3 = panel(Panel1, "Panel3");
    Panel3->setGeometry(396, 0, 130, 57);
    RadioMaiuscula->setParent(Panel3);
    RadioMinuscula->setParent(Panel3);
    RadioIdentico->setParent(Panel3);
    RadioMaiuscula->setGeometry(8, 3, 120, 16);
    RadioMinuscula->setGeometry(8, 20, 120, 16);
    RadioIdentico->setGeometry(8, 37, 120, 16);
    // Programmatic changes run the handlers too, as the show does.
    connect(chkAtivos, &QCheckBox::toggled, this, [this] { chkAtivosClick(); });
    connect(chkInativos, &QCheckBox::toggled, this, [this] { chkInativosClick(); });
    return Panel1;
}

// The rows' grid: one line per row, whole rows selected, inactive rows red.
QFrame *TF_PesquisaGlobal7Report::buildGrid()
{
    cxGrid1 = panel(this, "cxGrid1");
    auto *gridLayout = new QVBoxLayout(cxGrid1);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new QTableView(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    gridLayout->addWidget(cxGrid1DBTableView1);
    // setModel gives the view a new selection model, so it has to come before the
    // currentRowChanged connection below; another setModel later would leave that connection on
    // the old one.
    cxGrid1DBTableView1->setModel(m_model);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per row, as a data grid shows it.
    cxGrid1DBTableView1->setWordWrap(false);
    // fitGridToWholeRows reads this size back as the height of every row.
    cxGrid1DBTableView1->verticalHeader()->setDefaultSectionSize(20);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The delegate asks for m_activePanel through the lambda each time, so one delegate serves
    // uses with and without an active flag.
    cxGrid1DBTableView1->setItemDelegate(new SelectionCellDelegate(
        cxGrid1DBTableView1, grdAtivo, [this] { return m_activePanel; }));
    connect(cxGrid1DBTableView1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { cxGrid1DBTableView1DblClick(); }); });
    connect(cxGrid1DBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
                syncCursorFromGrid();
                // The current row's colours move with it.
                cxGrid1DBTableView1->viewport()->update();
            });
    // Installed last, when the view and the layout that fitGridToWholeRows works on are in place.
    cxGrid1->installEventFilter(this);
    return cxGrid1;
}

// Select all, select none and invert, for the multi-selection.
QFrame *TF_PesquisaGlobal7Report::buildSelectionButtons()
{
    pnlMultiplasSelecao = panel(this, "pnlMultiplasSelecao");
    pnlMultiplasSelecao->setFixedHeight(25 + 4);
    auto *selLayout = new QHBoxLayout(pnlMultiplasSelecao);
    selLayout->setContentsMargins(2, 1, 2, 1);
    selLayout->setSpacing(2);
    b_SelecionarTodos = selectionButton(pnlMultiplasSelecao, "b_SelecionarTodos",
                                        QStringLiteral("Selecionar Todos"), QStyle::SP_DialogYesButton);
    b_DesmarcarTodos = selectionButton(pnlMultiplasSelecao, "b_DesmarcarTodos",
                                       QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao = selectionButton(pnlMultiplasSelecao, "b_InverterSelecao",
                                        QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);
    selLayout->addWidget(b_SelecionarTodos);
    selLayout->addWidget(b_DesmarcarTodos);
    selLayout->addWidget(b_InverterSelecao);
    selLayout->addStretch(1);
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            [this] { guarded([this] { b_SelecionarTodosClick(); }); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            [this] { guarded([this] { b_DesmarcarTodosClick(); }); });
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            [this] { guarded([this] { b_InverterSelecaoClick(); }); });
    return pnlMultiplasSelecao;
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report() = default;

// Assigning a fresh struct brings back all the initialisers' values. The dialog's own ResultField
// is outside the struct and keeps its value.
void TF_PesquisaGlobal7Report::InicializaParametros() { parametrosPesquisa = TParametrosPesquisa(); }

// Writes the statement anew from the parameters with both markers bare, which drops the condition
// and the order of an earlier search, and runs it. The search value is cleared along with the
// condition it belonged to.
void TF_PesquisaGlobal7Report::MontaConsulta()
{
    m_sql = {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") ") + ResultAlias + QLatin1Char(' '),
             WhereMarker, OrderByMarker};
    m_searchValue = QVariant();
    reopen();
}

std::unique_ptr<QStringList> TF_PesquisaGlobal7Report::Open()
{
    // Declared outside the try so that values collected before an error still reach the caller.
    std::unique_ptr<QStringList> result;
    try {
        prepareOpen();
        MontaConsulta();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        // Needs the column names of the statement just run. The afterOpen that follows applies the
        // visibility and widths for the columns bound here.
        showColumns();
        afterOpen();

        // Positions count from 1 in the list as showColumns leaves it, without SEL and the flag.
        // For SEL, CODIGO, DESCRICAO, ATIVO the list is CODIGO, DESCRICAO, and the default 2 gives
        // index 1, DESCRICAO. Zero, a text that is no number or a position past the end selects
        // nothing.
        const int field = parametrosPesquisa.DefaultField.toInt() - 1;
        ComboBox1->setCurrentIndex(field >= 0 && field < ComboBox1->count() ? field : -1);
        const int op = parametrosPesquisa.DefaultOperator.toInt() - 1;
        ComboBox2->setCurrentIndex(op >= 0 && op < ComboBox2->count() ? op : -1);
        // FormShow, run by the show inside exec, reads this to put the focus in the search text
        // rather than the grid.
        Tag = 1;

        if (exec() == QDialog::Accepted) {
            collectChosen(result);
            InicializaParametros();
        }
    } catch (const std::exception &) {
        // Nothing is reported here. In multi-selection with a return column that does not exist,
        // for example, the caller gets the empty list collectChosen had already created.
        InicializaParametros();
    }
    // Reached after confirming, cancelling and errors alike. The result holds texts of its own, so
    // the rows can go; the model is reloaded after the close so that the grid follows.
    m_data.close();
    m_model->reload();
    return result;
}

// The mode of this use (multi-selection, the active flag) from the
// parameters; the grid shows no column until the statement has run.
void TF_PesquisaGlobal7Report::prepareOpen()
{
    m_multi = parametrosPesquisa.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(m_multi);
    if (parametrosPesquisa.nomeCampoAtivo.isEmpty()
        && parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
        parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
    m_activeField = parametrosPesquisa.nomeCampoAtivo;
    m_activePanel = !m_activeField.isEmpty();
    pnlAtivo->setVisible(m_activePanel);
    // No bindings from an earlier use show while the statement runs.
    m_gridFields = QStringList(GridColumnCount, QString());
    m_columnVisible = QList<bool>(GridColumnCount, false);
    m_model->setColumns(m_gridFields, -1);
}

// The result's columns in the search list and the grid: SEL and the active
// flag are not searched, and the flag is not shown.
void TF_PesquisaGlobal7Report::showColumns()
{
    ComboBox1->clear();
    ComboBox1->addItems(m_data.columnNames);
    QString activeName;
    for (int i = 0; i < m_data.columnNames.size(); ++i) {
        const QString &name = m_data.columnNames.at(i);
        if (m_activePanel && name.toUpper() == m_activeField.toUpper())
            activeName = name;
        // With multi-selection SEL, result column 0, lands in grid column 0; otherwise result
        // column 0 goes to grid column 1 and the tick column stays unbound. Names past grid column
        // 9 are not shown but remain in the search list.
        const int column = m_multi ? i : i + 1;
        if (column <= LastDataColumn)
            m_gridFields[column] = name;
    }
    // Checks only that SEL exists, not that it comes first. Open catches the error and resets the
    // parameters.
    if (m_multi && !m_data.cds.findField(kSel))
        throw r20::GeneralError(QStringLiteral("Field 'SEL' not found"));
    // The active flag colours the rows even when the result lacks it
    // under that exact name; the search then names it as given.
    m_gridFields[grdAtivo] = activeName.isEmpty() ? m_activeField : activeName;
    if (!activeName.isEmpty())
        ComboBox1->removeItem(ComboBox1->findText(activeName, Qt::MatchExactly));
    // The entry of grdAtivo stays false from prepareOpen, so the flag is bound for colouring
    // without being displayed.
    m_columnVisible[grdColunSelecionado] = m_multi;
    for (int c = FirstDataColumn; c <= LastDataColumn; ++c)
        m_columnVisible[c] = !m_gridFields.at(c).isEmpty()
                             && (activeName.isEmpty() || m_gridFields.at(c) != activeName);
    m_model->setColumns(m_gridFields, m_multi ? int(grdColunSelecionado) : -1);
    // SEL is still in the list and counts here, while the flag is already out: SEL, CODIGO,
    // DESCRICAO, ATIVO gives 3 and so true.
    m_autoColumnWidth = ComboBox1->count() <= 3;
    // Runs backwards because removing an item shifts the ones after it.
    for (int i = ComboBox1->count() - 1; i >= 0; --i)
        if (ComboBox1->itemText(i).toUpper() == kSel)
            ComboBox1->removeItem(i);
}

// The returned column of the ticked rows (multi-selection: of the only row
// when there is one) or of the current row, into `result` as far as it gets.
void TF_PesquisaGlobal7Report::collectChosen(std::unique_ptr<QStringList> &result)
{
    // ResultField 0 means result column 1 with multi-selection, just after SEL, and result column
    // 0 without it.
    const int column = m_multi ? ResultField + 1 : ResultField;
    auto valueAt = [this, column](int row) {
        if (column < 0 || column >= m_data.cds.fieldCount())
            throw r20::GeneralError(
                QStringLiteral("Coluna de retorno inexistente: %1").arg(column + 1));
        return DataSetTableModel::displayText(m_data.cds.value(row, column));
    };
    const int rows = m_data.cds.active() ? m_data.cds.recordCount() : 0;
    if (m_multi) {
        // Created before any row is looked at, so confirming with nothing ticked gives an empty
        // list, not null. Without multi-selection an empty grid leaves null.
        result = std::make_unique<QStringList>();
        // A single row is returned whether it is ticked or not.
        if (rows == 1) {
            result->append(valueAt(0));
        } else {
            const int sel = m_data.cds.fieldByName(kSel).index();
            for (int row = 0; row < rows; ++row)
                if (DataSetTableModel::displayText(m_data.cds.value(row, sel))
                    == QLatin1String("1"))
                    result->append(valueAt(row));
        }
    } else if (rows > 0) {
        // The row is read at the data set's cursor, which has to be brought to the grid's current
        // row first.
        syncCursorFromGrid();
        result = std::make_unique<QStringList>();
        result->append(valueAt(m_data.cds.recNo()));
    }
}

// Cancelling resets the parameters here, before exec returns; after a confirmation Open does it
// once the values are collected.
void TF_PesquisaGlobal7Report::done(int result)
{
    if (result != QDialog::Accepted)
        InicializaParametros();
    SearchDialogBase::done(result);
}

void TF_PesquisaGlobal7Report::B_LocalizaClick()
{
    // Refused before the statement is rebuilt, so the rows on display stay.
    if (m_activePanel && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        r20::UiServices::message(this, QMessageBox::Information, QString(),
                                 QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    // Starts from the bare statement so that conditions of successive searches do not pile up.
    MontaConsulta();
    QString activeLine;
    if (m_activePanel) {
        // One box ticked adds a comparison of the flag with 1 or 0; both ticked add none. A row
        // whose flag is null therefore appears only with both ticked, since SQL does not count
        // null as equal to either.
        const QString name = columnReference(m_gridFields.at(grdAtivo));
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            activeLine = QStringLiteral(" AND %1 = 1 ").arg(name);
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            activeLine = QStringLiteral(" AND %1 = 0 ").arg(name);
        else
            activeLine = QLatin1String("");
    }
    search(activeLine, !vAtualizandoCheck);
}

// With multi-selection the double-clicked row is ticked and the dialog confirmed at once, so it
// comes back together with the rows ticked before.
void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick()
{
    if (!m_data.cds.active() || m_data.cds.recordCount() == 0)
        return;
    if (m_multi) {
        syncCursorFromGrid();
        m_data.cds.setValue(m_data.cds.recNo(), kSel, 1);
        m_model->ticksChanged();
    }
    B_OKClick();
}

void TF_PesquisaGlobal7Report::checkBoxClicked()
{
    // Makes B_LocalizaClick pass false instead of true as the second argument of search for this
    // one run.
    vAtualizandoCheck = true;
    guarded([this] { B_LocalizaClick(); });
    vAtualizandoCheck = false;
}

void TF_PesquisaGlobal7Report::chkAtivosClick() { checkBoxClicked(); }
void TF_PesquisaGlobal7Report::chkInativosClick() { checkBoxClicked(); }

// Rewrites SEL in every row of the result, not just the visible ones. newValue receives 1 for a
// ticked row and 0 for anything else, null included, and its answer is stored.
void TF_PesquisaGlobal7Report::setTicks(const std::function<int(int)> &newValue)
{
    if (!m_data.cds.active() || m_data.cds.recordCount() == 0)
        return;
    const int sel = m_data.cds.fieldByName(kSel).index();
    for (int row = 0; row < m_data.cds.recordCount(); ++row)
        m_data.cds.setValue(row, kSel,
                            newValue(DataSetTableModel::displayText(m_data.cds.value(row, sel))
                                             == QLatin1String("1")
                                         ? 1
                                         : 0));
    // The values went straight into the data set, so the model is told, once for all rows.
    m_model->ticksChanged();
}

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick()
{
    setTicks([](int) { return 1; });
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick()
{
    setTicks([](int) { return 0; });
}

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick()
{
    // SEL values 1, 0, 0 become 0, 1, 1.
    setTicks([](int old) { return old == 0 ? 1 : 0; });
}

void TF_PesquisaGlobal7Report::afterOpen()
{
    QTableView *view = cxGrid1DBTableView1;
    QHeaderView *header = view->horizontalHeader();
    // Uses the visibility left by prepareOpen or showColumns; a model column beyond that list is
    // hidden.
    for (int c = 0; c < m_model->columnCount(); ++c)
        view->setColumnHidden(c, c >= m_columnVisible.size() || !m_columnVisible.at(c));
    if (m_model->columnCount() == GridColumnCount) {
        // Few columns fill the grid: the widest text (the description) takes
        // the room, codes and flags are as wide as their contents. Shared out
        // evenly a code would take half and cut the descriptions.
        int roomy = -1;
        if (m_autoColumnWidth) {
            const QAbstractItemView *contents = view; // its size hints are public there
            int widest = -1;
            for (int c = FirstDataColumn; c <= LastDataColumn; ++c)
                if (!view->isColumnHidden(c) && contents->sizeHintForColumn(c) > widest) {
                    // The comparison is strict, so the first of equally wide columns wins. With
                    // widths 40 and 200 in grid columns 1 and 2, column 2 stretches; with no
                    // visible column roomy stays -1 and none does.
                    widest = contents->sizeHintForColumn(c);
                    roomy = c;
                }
        }
        for (int c = FirstDataColumn; c < GridColumnCount; ++c)
            header->setSectionResizeMode(c, !m_autoColumnWidth ? QHeaderView::Interactive
                                            : c == roomy       ? QHeaderView::Stretch
                                                               : QHeaderView::ResizeToContents);
        header->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
        view->setColumnWidth(grdColunSelecionado, 41);
        // These columns are fitted once and can then be dragged by the user.
        if (!m_autoColumnWidth) {
            for (int c = FirstDataColumn; c <= LastDataColumn; ++c)
                if (!view->isColumnHidden(c))
                    view->resizeColumnToContents(c);
        }
        if (view->columnWidth(FirstDataColumn) < 50)
            view->setColumnWidth(FirstDataColumn, 50);
    }
    // Comes after the widths, because a horizontal scroll bar they call for takes height from the
    // rows.
    fitGridToWholeRows();
    setCurrentRow(0);
}

void TF_PesquisaGlobal7Report::fitGridToWholeRows()
{
    QTableView *view = cxGrid1DBTableView1;
    const QHeaderView *header = view->horizontalHeader();
    const QScrollBar *bar = view->horizontalScrollBar();
    // Height taken by the frame, the header and a visible scroll bar. With a frame of 1, a header
    // of 25 and no bar this is 27; a cxGrid1 height of 246 leaves 219, ten rows of 20 and a bottom
    // margin of 19.
    const int chrome = 2 * view->frameWidth() + (header->isHidden() ? 0 : header->sizeHint().height())
                       + (bar->isVisible() ? bar->height() : 0);
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    // Measured on the surrounding frame, since the view's own height already lacks the margin set
    // by the previous call.
    const int room = cxGrid1->height() - chrome;
    const int spare = room > rowHeight ? room % rowHeight : 0;
    cxGrid1->layout()->setContentsMargins(0, 0, 0, spare);
}

bool TF_PesquisaGlobal7Report::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes the resize; the event still goes on to the base class.
    if (watched == cxGrid1 && event->type() == QEvent::Resize)
        fitGridToWholeRows();
    return SearchDialogBase::eventFilter(watched, event);
}

void TF_PesquisaGlobal7Report::FormShow()
{
    vAtualizandoCheck = false;
    // A box that changes here runs its handler and a search of its own. If the last use ended with
    // only "Inativos" ticked, one search runs with both ticked and one with "Ativos" alone, before
    // the search at the end, which runs in any case.
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    if (Tag == 1) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        cxGrid1DBTableView1->setFocus(Qt::OtherFocusReason);
    }
    guarded([this] { B_LocalizaClick(); });
}

void TF_PesquisaGlobal7Report::showEvent(QShowEvent *event)
{
    SearchDialogBase::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not reset the filter and search again.
    if (!event->spontaneous())
        FormShow();
}
