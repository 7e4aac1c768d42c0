/*
 * Shows the rows of a caller's statement, lets the user narrow and re-order them, and returns one
 * field of the chosen row. Open() wraps the statement in the lines of m_sql, loads it, sets up the
 * search panel and waits in exec(). Meanwhile a search replaces the condition and a title click
 * replaces the order, both in those same lines, and each reopens the data set. The data set's
 * cursor follows the grid, and the rows are dropped when Open() ends.
 */
#include "TF_PesquisaGlobal7.h"

#include "DataSetTableModel.h"
#include "forms/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace r20::lookup;

namespace {
// Compared with names turned to upper case, so the column is found however the result spells it.
const QString kRowId = QStringLiteral("ROWID");
} // namespace

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent) : SearchDialogBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    setFixedSize(506, 360);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 48 in all, the sum of the heights and the gap that buildToolBar() lays out (5 + 40 + 1 + 2).
    Panel_ToolBar->setFixedHeight(37 + 5 + 6);
    layout->addWidget(Panel_ToolBar);

    Panel1->setFixedHeight(54);
    ComboBox1->setGeometry(6, 4, 150, 22);
    ComboBox2->setGeometry(160, 4, 100, 22);
    Word_Search->setGeometry(6, 29, 254, 21);
    RadioMaiuscula->setGeometry(280, 2, 200, 16);
    RadioMinuscula->setGeometry(280, 19, 200, 16);
    RadioIdentico->setGeometry(280, 36, 200, 16);
    layout->addWidget(Panel1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per row, as a data grid shows it.
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(true);
    QFont titleFont = DBGrid1->horizontalHeader()->font();
    titleFont.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titleFont);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = m_model->columnField(section);
        guarded([this, field] { DBGrid1TitleClick(field); });
    });
    // Must come after setModel(), which gives the view a new selection model; a later setModel()
    // would leave this connection on the old one.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { syncCursorFromGrid(); });
    layout->addWidget(DBGrid1, 1);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, DBGrid1);
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() = default;

TaggedValue TF_PesquisaGlobal7::Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                                     qint32 DefaultOperator, pgStyle Style,
                                     const QString &OrderField)
{
    m_data.close();
    m_model->reload();
    // The caller's statement becomes a subquery, so its own conditions and order stay untouched
    // inside the parentheses. The two markers show where a search and a title click may change the
    // outer statement later, and the order marker must stay below the condition.
    m_sql = {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") ") + ResultAlias, WhereMarker,
             OrderByMarker};
    if (!OrderField.isEmpty())
        m_sql << QStringLiteral("ORDER BY ") + columnReference(OrderField.trimmed());
    // A value left from an earlier call must not be bound to this statement.
    m_searchValue = QVariant();

    // Set up before reopen(), so the rows are released on every way out, also when the statement
    // fails.
    const auto closeAtEnd = qScopeGuard([this] {
        m_data.close();
        m_model->reload();
    });

    reopen(); // the caller's statement runs now; its errors reach the caller

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(m_data.columnNames);
        // DefaultField counts from 1 over all result columns, so it is applied while ROWID is
        // still in the list. With three columns, 3 selects index 2, while 0 or 4 selects nothing.
        ComboBox1->setCurrentIndex(DefaultField >= 1 && DefaultField <= ComboBox1->count()
                                       ? DefaultField - 1
                                       : -1);
        // Taking ROWID out moves the later items up. With A, ROWID, B and index 2 selected,
        // removing index 1 makes the selection 1, which is still B.
        for (int i = ComboBox1->count() - 1; i >= 0; --i) {
            if (ComboBox1->itemText(i).toUpper() == kRowId) {
                const int selected = ComboBox1->currentIndex();
                ComboBox1->removeItem(i);
                // The preselection stays on its column; none when it was ROWID.
                ComboBox1->setCurrentIndex(selected == i ? -1 : (selected > i ? selected - 1 : selected));
                break;
            }
        }
        ComboBox2->setCurrentIndex(DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count()
                                       ? DefaultOperator - 1
                                       : -1);
        // Must be set before exec(), as FormShow() reads it to choose where the focus goes.
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    const int result = exec();
    // Cancelling, an empty or closed data set and a field number out of range all give a null
    // value. ResultField counts from 1 and includes ROWID, although the grid hides that column.
    if (result != QDialog::Accepted || !m_data.cds.active() || m_data.cds.recordCount() == 0
        || ResultField < 1 || ResultField > m_data.cds.fieldCount())
        return TaggedValue::null();
    syncCursorFromGrid();
    // The return value is made before closeAtEnd closes the data set, so the field still holds the
    // chosen row.
    return m_data.cds.field(ResultField - 1).asTagged();
}

void TF_PesquisaGlobal7::B_LocalizaClick() { search(QString(), true); }

void TF_PesquisaGlobal7::DBGrid1DblClick() { B_OKClick(); }

void TF_PesquisaGlobal7::DBGrid1TitleClick(const QString &fieldName)
{
    WaitCursor wait;
    // Everything from the last order marker on is cut, then the marker and one new ORDER BY line
    // are added, so repeated clicks replace the order instead of piling up. What stands above the
    // marker stays. The marker has to be written back for the next click to find it.
    const int marker = lastLineContaining(m_sql, OrderByMarker);
    if (marker >= 0)
        m_sql.erase(m_sql.begin() + marker, m_sql.end());
    m_sql << OrderByMarker << QStringLiteral("ORDER BY ") + columnReference(fieldName);
    reopen();
}

void TF_PesquisaGlobal7::afterOpen()
{
    // Hiding comes before setCurrentRow(), which looks for the first visible column. After a
    // failed open the data set is closed and setCurrentRow() does nothing.
    for (int i = 0; i < m_model->columnCount(); ++i)
        DBGrid1->setColumnHidden(i, m_model->columnField(i).toUpper() == kRowId);
    setCurrentRow(0);
}

void TF_PesquisaGlobal7::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        // With the old text selected, typing replaces it at once.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal7::showEvent(QShowEvent *event)
{
    SearchDialogBase::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; the focus then stays where the user left it.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}
