// What the two search dialogs share: the tool bar (OK, Cancel, Find), the
// search controls (column, operator, text, letter case), the two context
// menus and their keys, the statement held as lines with marker comments,
// the data set it fills, and the search itself.
//
// Keys: F3 searches (while the search command is enabled), Enter in the
// search text searches and then moves to the grid, Enter elsewhere confirms,
// Esc cancels. Every handler runs inside the UI error boundary: an error
// reaches the standard error box and the dialog stays open.
//
// The dialog's statements run on the session connection
// (Global_Library->DBXConnection).
#pragma once

#include "SearchCondition.h"
#include "SearchData.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace r20 {
class Connection;
}

namespace r20::lookup {

class DataSetTableModel;

// The hourglass for the length of a search or re-order; the default cursor
// comes back on every path, also when the step fails.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

class SearchDialogBase : public QDialog
{
    Q_OBJECT
public:
    ~SearchDialogBase() override;

    // Components, public under the object names tests and callers find
    // them by.
    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QFrame *ToolBar2 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Localiza = nullptr;
    QFrame *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *N1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Localizar1 = nullptr;

    // Declared for callers; the dialog itself never reads them.
    bool WordSearch = false;
    QWidget *TableForm = nullptr;
    // 1 while the search panel is offered, 0 otherwise.
    int Tag = 0;

    // The statement as it runs now, one entry per line (the caller's
    // statement is one entry, line breaks and all).
    const QStringList &statementLines() const { return m_sql; }
    // The value bound to the search parameter (invalid before a search).
    QVariant searchValue() const { return m_searchValue; }
    // The in-memory rows and the grid's model over them.
    SearchData &data() { return m_data; }
    DataSetTableModel *model() const { return m_model; }

    // The comparison of a search condition; see lookup::predicado.
    static Predicate Predicado(const QString &operador, const QString &valor)
    {
        return predicado(operador, valor);
    }

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    virtual void B_LocalizaClick() = 0;
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    // Searches, then moves to the grid.
    void Localizar1Click();
    void Word_SearchChange();

signals:
    // After every attempt to fill the data set, successful or not.
    void dataReopened();

protected:
    explicit SearchDialogBase(QWidget *parent);

    // The grid widget (focus target, context menu).
    virtual QTableView *gridView() const = 0;

    Connection &connection() const;
    LetterCase letterCase() const;
    // Closes the data set and runs the statement lines again with the
    // current search value. The data set stays closed when this fails.
    void reopen();
    // Rewrites the condition from the search controls (plus `extraLine` at
    // the end of the statement when not null) and reopens; then, when
    // allowed, confirms a one-row result (queued, so it also works while the
    // dialog is being shown) or puts the cursor on the first of several.
    void search(const QString &extraLine, bool allowConfirm);
    // Makes `row` the grid's current row and the data set's cursor row.
    void setCurrentRow(int row);
    // The data set's cursor follows the grid's current row.
    void syncCursorFromGrid();
    // Runs a handler inside the UI error boundary with this dialog as parent.
    bool guarded(const std::function<void()> &action);
    // Run after reopen(), successful or not.
    virtual void afterOpen() {}

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QStringList m_sql;
    QVariant m_searchValue;
    SearchData m_data;
    DataSetTableModel *m_model = nullptr;
    // Field types of the last successful open, by column name, so that a
    // search after a failed one still compares numbers as numbers.
    QHash<QString, FieldType> m_columnTypes;

private:
    // The tool bar's icons, given at the first show: both dialogs are made
    // at start-up and a batch run shows neither, while the style decodes
    // an icon's images when it makes the icon.
    QList<QPair<QToolButton *, int>> m_pendingIcons;

    void buildCommon();
    void buildToolBar();
    void buildSearchControls();
    void buildMenus();
    void wireCommon();
};

} // namespace r20::lookup
