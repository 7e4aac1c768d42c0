// TF_PesquisaGlobal7Report: the multi-selection search dialog. The caller
// fills parametrosPesquisa and calls Open:
//
//   F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;   // SEL first
//   F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
//   if (auto list = F_PesquisaGlobal7Report->Open()) { for (const QString &v : *list) ... }
//
// In multi-selection mode the statement's first column is SEL (numeric, 0
// in every row); the user ticks rows (edits of SEL in memory only) and Open
// returns the column after SEL of every ticked row, or of the only row when
// the result has exactly one. In single-value mode it returns the first
// column of the current row. A 0/1 column named by nomeCampoAtivo (found as
// ATIVO when the statement mentions the word) adds the "Ativos"/"Inativos"
// filter and draws inactive rows red. The parameters are back at their
// reset values after every Open.
#pragma once

#include "PgStyle.h"
#include "SearchDialogBase.h"

#include <QVariant>

#include <memory>

class QCheckBox;

// The parameters of the next Open (values after reset in the initialisers).
struct TParametrosPesquisa
{
    QString Sql;
    // Carried for callers; the dialog returns its own ResultField's column.
    QVariant ResultField = 1;
    // 1-based position among the searchable columns.
    QVariant DefaultField = 2;
    // 1-based position in the operator list (3 = "Contendo").
    QVariant DefaultOperator = 3;
    // Upper-case name of the 0/1 active-flag column; empty: Open looks for ATIVO.
    QString nomeCampoAtivo;
    // Carried for callers; the search panel is always offered.
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal7Report : public r20::lookup::SearchDialogBase
{
    Q_OBJECT
public:
    // Fixed columns of the grid's view, in order.
    enum GridColumn {
        grdColunSelecionado = 0,
        FirstDataColumn = 1,
        LastDataColumn = 9,
        grdAtivo = 10
    };
    static constexpr int GridColumnCount = 11;

    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;
    // 0-based position of the returned column, counted from the column after
    // SEL (multi-selection) or from the first column (single value).
    qint32 ResultField = 0;

    QFrame *Panel3 = nullptr;
    QFrame *Panel4 = nullptr;
    QFrame *Panel5 = nullptr;
    QFrame *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QFrame *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;
    QFrame *cxGrid1 = nullptr;
    QTableView *cxGrid1DBTableView1 = nullptr;

    // Shows the dialog modally and returns the chosen values as texts (Null
    // as empty text), or null when the user does not confirm. Any error
    // inside (a statement that cannot run, no SEL column in multi-selection
    // mode) is swallowed: the parameters are reset and the list as far as
    // it was filled, or null, comes back.
    std::unique_ptr<QStringList> Open();

    // Whether the grid sizes columns to their content (more than three
    // columns) rather than sharing its width among them.
    bool autoColumnWidth() const { return m_autoColumnWidth; }

    // Handlers, each wired to its control in the constructor; public under
    // the handler names the module's forms use, so that a caller or a test
    // runs one just as the click or the key does.
    void B_LocalizaClick() override;
    void cxGrid1DBTableView1DblClick();
    void chkAtivosClick();
    void chkInativosClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void FormShow();

    void done(int result) override; // the parameters are reset unless confirmed

private:
    QFrame *buildSearchPanel();
    QFrame *buildGrid();
    QFrame *buildSelectionButtons();
    void prepareOpen();
    void showColumns();
    void collectChosen(std::unique_ptr<QStringList> &result);
    void MontaConsulta();
    void InicializaParametros();
    void setTicks(const std::function<int(int)> &newValue);
    void checkBoxClicked();
    // Leaves below the grid what its rows do not fill, so that the row at
    // its bottom is whole instead of cut by the window's edge.
    void fitGridToWholeRows();

protected:
    QTableView *gridView() const override { return cxGrid1DBTableView1; }
    void afterOpen() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True only while a check box click runs the search.
    bool vAtualizandoCheck = false;
    bool m_multi = false;
    // Whether the active/inactive panel is offered in this use.
    bool m_activePanel = false;
    bool m_autoColumnWidth = true;
    QString m_activeField;
    QStringList m_gridFields;
    QList<bool> m_columnVisible;
};
