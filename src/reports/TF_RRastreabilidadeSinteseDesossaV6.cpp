// The form and its controls: how they are made and wired, what showing the
// form does, the enabling rules, the field handlers and the searches.
#include "TF_RRastreabilidadeSinteseDesossaV6_p.h"

#include "RelatorioLayout.h"
#include "RelatorioSql.h"

#include "forms/DateTyping.h"
#include "forms/ExitHandler.h"
#include "forms/FormLook.h"
#include "forms/FrameOverlay.h"
#include "forms/ProgramIcon.h"
#include "forms/SilentAbort.h"
#include "forms/TNumEdit.h"
#include "forms/UiServices.h"
#include "lookup/SearchDialogs.h"
#include "lookup/TF_PesquisaGlobal7Report.h"
#include "session/Connection.h"
#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/TaggedValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

#include <cmath>
#include <limits>

// Names the form most recently opened through the host's entry, or null. It does not own the form;
// the destructor clears it, but only when it still points to the form being destroyed.
TF_RRastreabilidadeSinteseDesossaV6 *F_RRastreabilidadeSinteseDesossaV6 = nullptr;

namespace r20::reports::form {

// The one place that checks that the library and its connection exist. Callers get a reference and
// need no null test, but must be ready for the exception.
r20::Connection &session()
{
    if (!Global_Library || !Global_Library->DBXConnection)
        throw r20::GeneralError(QStringLiteral("A sessão com o banco de dados não está aberta."));
    return *Global_Library->DBXConnection;
}

// Lines come back as typed, blank ones and outer spaces included, and an empty memo gives one
// empty string and not an empty list. Whoever uses the items must trim and skip.
QStringList memoLines(const QPlainTextEdit *memo)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    return memo->toPlainText().split(quebra);
}

// Calendar arithmetic, so months and years carry over: 31/12/2023 gives 01/01/2024.
QDate nextDay(const QDateEdit *last) { return last->date().addDays(1); }

} // namespace r20::reports::form

namespace {

using namespace r20::reports::form;
namespace sql = r20::reports::sql;

// Adds a line break only where one is missing, so no blank line appears between items: both "100"
// and "100" followed by a break become 100 and 200 on two lines when "200" is added.
void appendLine(QPlainTextEdit *memo, const QString &text)
{
    QString current = memo->toPlainText();
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n')))
        current += QLatin1Char('\n');
    memo->setPlainText(current + text);
}

QDate serverDate() { return DataHoraServidor().date(); }

// Makes the form's controls at their places: the labels before each row,
// date edits, check boxes, the list memos, search buttons and the status
// texts beside them.
class ControlMaker
{
public:
    // Takes the form's font at construction and keeps a bold copy for the status texts. Each
    // control is created with the form as its parent, so the form deletes it and the maker can be
    // a short-lived local.
    explicit ControlMaker(QWidget *form) : m_form(form), m_bold(form->font()) { m_bold.setBold(true); }

    QLabel *label(const QString &text, int y) const
    {
        auto *l = new QLabel(text, m_form);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(8, y, 112, 21);
        return l;
    }
    QDateEdit *dateEdit(const QString &name, int x, int y) const
    {
        auto *e = new QDateEdit(m_form);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        e->setGeometry(x, y, 100, 21);
        e->setAutoFillBackground(true);
        r20::typeFromTheStartAfterAClick(e);
        return e;
    }
    QCheckBox *checkBox(const QString &name, const QString &text, int x, int y, int w) const
    {
        auto *c = new QCheckBox(text, m_form);
        c->setObjectName(name);
        c->setGeometry(x, y, w, 21);
        return c;
    }
    // A list typed a line per item; Tab leaves it.
    QPlainTextEdit *memo(const QString &name, int y) const
    {
        auto *m = new QPlainTextEdit(m_form);
        m->setObjectName(name);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setTabChangesFocus(true);
        m->setGeometry(126, y, 212, 60);
        new r20::FrameOverlay(m);
        return m;
    }
    QToolButton *searchButton(const QString &name, int x, int y) const
    {
        auto *b = new QToolButton(m_form);
        b->setObjectName(name);
        b->setAutoRaise(true);
        // A click on the button leaves the keyboard focus where it was, and Tab passes the button
        // by. The search stays reachable from the keyboard through F3.
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
        // Icon themes are not present on every desktop. Without the icon the button would be
        // blank, so it shows dots instead.
        if (b->icon().isNull())
            b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Pesquisar (F3)"));
        b->setGeometry(x, y, 23, 22);
        return b;
    }
    QLabel *status(const QString &name, const QString &text, int x, int y) const
    {
        auto *l = new QLabel(text, m_form);
        l->setObjectName(name);
        // Shows plant data (the product's description): never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setFont(m_bold);
        r20::setTextColor(l, QPalette::WindowText, r20::kNavy);
        l->setGeometry(x, y, 180, 21);
        return l;
    }

private:
    QWidget *m_form;
    QFont m_bold;
};

} // namespace

TF_RRastreabilidadeSinteseDesossaV6::TF_RRastreabilidadeSinteseDesossaV6(QWidget *parent)
    : TCF_Print_Form7(parent), d(std::make_unique<Data>())
{
    setObjectName(QStringLiteral("F_RRastreabilidadeSinteseDesossaV6"));
    setWindowTitle(QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"));
    setWindowIcon(r20::programIcon());
    createControls();

    // The builder gets the addresses of data sources held in the form's private data, so these
    // must live as long as the report. The bands exist only after this call, which is why the
    // lookups by name follow it.
    r20::reports::buildRelatorio(d->ppRelatorio, &d->PipelineRelatorio, &d->ppBDEPipeline1,
                                 &d->ppRelEntrTotalPorHabilit);
    d->ppRelatorio.name = QStringLiteral("R20");
    // The callbacks capture this form. The report belongs to the form's private data and must not
    // be run from elsewhere after the form is gone.
    d->ppRelatorio.beforePrint = [this](r20::engine::Report &r) { ppRelatorioBeforePrint(r); };
    r20::engine::Band *opHeader = d->ppRelatorio.findBand(QStringLiteral("ppGroupHeaderBand3"));
    r20::engine::Band *entradaBand = d->ppRelatorio.findBand(QStringLiteral("ppDetailBand2"));
    // Stops construction at once. The next statements dereference both bands, so a renamed band in
    // the layout has to be caught here.
    if (!opHeader || !entradaBand)
        throw r20::GeneralError(
            QStringLiteral("The R20 layout lacks ppGroupHeaderBand3 or ppDetailBand2"));
    opHeader->beforeGenerate = [this](r20::engine::Band &b) {
        ppGroupHeaderBand3BeforeGenerate(b);
    };
    entradaBand->beforePrint = [this](r20::engine::Band &b) { ppDetailBand2BeforePrint(b); };
}

TF_RRastreabilidadeSinteseDesossaV6::~TF_RRastreabilidadeSinteseDesossaV6()
{
    // A newer form may have taken the global name while this one was still alive. Clearing it
    // without the test would make that newer form unreachable through the global.
    if (F_RRastreabilidadeSinteseDesossaV6 == this)
        F_RRastreabilidadeSinteseDesossaV6 = nullptr;
}

// Wiring comes last because it uses the pointers that the three methods before it fill in.
void TF_RRastreabilidadeSinteseDesossaV6::createControls()
{
    setFixedSize(615, 420);
    createFilterControls();
    createListControls();
    createOptionControls();
    wireControls();
}

// The line, the two periods and the piece types, a row each.
void TF_RRastreabilidadeSinteseDesossaV6::createFilterControls()
{
    const ControlMaker make(this);
    // Top of the first row; each step of 28 leaves 7 pixels below a control 21 high. The rows lie
    // at 48, 76, 104 and 132, and the lists start at 160 in the next method.
    int y = 48;
    make.label(QStringLiteral("Linha Produção"), y);
    dblLinhaProducao = new QComboBox(this);
    dblLinhaProducao->setObjectName(QStringLiteral("dblLinhaProducao"));
    dblLinhaProducao->setGeometry(126, y, 320, 21);

    y += 28;
    make.label(QStringLiteral("Data Produção"), y);
    dtDataInicio = make.dateEdit(QStringLiteral("dtDataInicio"), 126, y);
    dtDataFim = make.dateEdit(QStringLiteral("dtDataFim"), 232, y);
    cbFiltrarDataProducao = make.checkBox(QStringLiteral("cbFiltrarDataProducao"), QString(), 338, y, 20);
    // The production period starts out filtering while the slaughter box is left unchecked.
    // FormShow does not change the boxes; it applies their state to the editors.
    cbFiltrarDataProducao->setChecked(true);

    y += 28;
    make.label(QStringLiteral("Data Abate"), y);
    dtDataAbateInicio = make.dateEdit(QStringLiteral("dtDataAbateInicio"), 126, y);
    dtDataAbateFim = make.dateEdit(QStringLiteral("dtDataAbateFim"), 232, y);
    cbFiltrarDataAbate = make.checkBox(QStringLiteral("cbFiltrarDataAbate"), QString(), 338, y, 20);

    y += 28;
    make.label(QStringLiteral("Tipo Peça"), y);
    cbTraseiro = make.checkBox(QStringLiteral("cbTraseiro"), QStringLiteral("Traseiro"), 126, y, 90);
    cbPontaAgulha = make.checkBox(QStringLiteral("cbPontaAgulha"), QStringLiteral("Ponta de Agulha"), 220, y, 130);
    cbDianteiro = make.checkBox(QStringLiteral("cbDianteiro"), QStringLiteral("Dianteiro"), 354, y, 90);
    for (QCheckBox *c : {cbTraseiro, cbPontaAgulha, cbDianteiro})
        c->setChecked(true);
}

// The orders, the destinations and the product: each typed or searched
// (its search button), with what it holds beside it.
void TF_RRastreabilidadeSinteseDesossaV6::createListControls()
{
    const ControlMaker make(this);
    // Follows the last filter row at 132. The memos are 60 high and the step is 68, so the rows
    // lie at 160, 228 and 296.
    int y = 160;
    make.label(QStringLiteral("Ordem de Produção"), y);
    edtOrdemProducao = make.memo(QStringLiteral("edtOrdemProducao"), y);
    btnOrdemProducao = make.searchButton(QStringLiteral("btnOrdemProducao"), 342, y);
    lblOrdemProducao = make.status(QStringLiteral("lblOrdemProducao"), QStringLiteral("<Todas>"), 370, y);

    y += 68;
    make.label(QStringLiteral("Destino"), y);
    edtDestinos = make.memo(QStringLiteral("edtDestinos"), y);
    b_pesquisaDestino = make.searchButton(QStringLiteral("b_pesquisaDestino"), 342, y);
    lblDestinos = make.status(QStringLiteral("lblDestinos"), QStringLiteral("<Todos>"), 370, y);

    y += 68;
    make.label(QStringLiteral("Produto"), y);
    edtProduto = new TNumEdit(this);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setAlignment(TNumEdit::taRightJustify);
    edtProduto->setDecimals(0);
    edtProduto->setShowSeparator(false);
    edtProduto->setValue(0);
    edtProduto->setGeometry(126, y, 90, 21);
    btnProduto = make.searchButton(QStringLiteral("btnProduto"), 220, y);
    txtProduto = make.status(QStringLiteral("txtProduto"), QStringLiteral("<Todos>"), 248, y);
    // Wider than the other status texts because it shows a product description. It starts at 248
    // and ends at 578, inside the form's width of 615.
    txtProduto->setFixedWidth(330);
}

// How the report is laid out: entries grouped, signature lines, orders
// without outputs (always on, not offered).
void TF_RRastreabilidadeSinteseDesossaV6::createOptionControls()
{
    const ControlMaker make(this);
    int y = 326;
    chkTotalizarPorHabilitacao =
        make.checkBox(QStringLiteral("chkTotalizarPorHabilitacao"),
                      QStringLiteral("Agrupar Entradas por Tipo Peça e Habilitação"), 126, y, 360);
    y += 24;
    chkAssinaturas = make.checkBox(QStringLiteral("chkAssinaturas"), QStringLiteral("Exibir Assinaturas"), 126, y, 200);
    chkAssinaturas->setChecked(true);
    ChkOpsSemSaida = make.checkBox(QStringLiteral("ChkOpsSemSaida"), QStringLiteral("Exibir OPs que não possuem Saídas"),
                                   330, y, 260);
    // The box is hidden but stays checked, so code that reads it sees the option on. It still has
    // a place in the tab order, where Qt skips hidden widgets.
    ChkOpsSemSaida->setChecked(true);
    ChkOpsSemSaida->setVisible(false);
}

// Tab order, the handlers of clicks, exits and F3.
void TF_RRastreabilidadeSinteseDesossaV6::wireControls()
{
    QWidget *tabOrder[] = {dblLinhaProducao, dtDataInicio, dtDataFim, cbFiltrarDataProducao,
                           dtDataAbateInicio, dtDataAbateFim, cbFiltrarDataAbate, cbTraseiro,
                           cbPontaAgulha, cbDianteiro, edtOrdemProducao, edtDestinos,
                           edtProduto, chkTotalizarPorHabilitacao, chkAssinaturas, ChkOpsSemSaida};
    // setTabOrder links two widgets at a time, so the list is chained pair by pair: the first with
    // the second, the second with the third and so on. A new control must be added to the array at
    // its place in the chain.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The handlers report failures by throwing, and Qt does not support an exception leaving a
    // slot, so each click runs inside runGuarded. The connections copy this lambda by value,
    // because it is a local that is gone once the method returns.
    auto guarded = [this](QObject *sender, void (TF_RRastreabilidadeSinteseDesossaV6::*h)(QObject *)) {
        r20::runGuarded([this, sender, h] { (this->*h)(sender); }, this);
    };
    // The signal is clicked and not toggled: setChecked from code does not emit it. Code that
    // changes the box must call the handler itself, as FormShow and the batch filters do.
    connect(cbFiltrarDataProducao, &QCheckBox::clicked, this,
            [=, this] { guarded(cbFiltrarDataProducao, &TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataProducaoClick); });
    connect(cbFiltrarDataAbate, &QCheckBox::clicked, this,
            [=, this] { guarded(cbFiltrarDataAbate, &TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataAbateClick); });
    connect(btnOrdemProducao, &QToolButton::clicked, this,
            [=, this] { guarded(btnOrdemProducao, &TF_RRastreabilidadeSinteseDesossaV6::btnOrdemProducaoClick); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [=, this] { guarded(b_pesquisaDestino, &TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick); });
    connect(btnProduto, &QToolButton::clicked, this,
            [=, this] { guarded(btnProduto, &TF_RRastreabilidadeSinteseDesossaV6::btnProdutoClick); });

    r20::setExitHandler(edtOrdemProducao, [this](QObject *s) { edtOrdemProducaoExit(s); });
    r20::setExitHandler(edtDestinos, [this](QObject *s) { edtDestinosExit(s); });
    r20::setExitHandler(edtProduto, [this](QObject *s) { edtProdutoExit(s); });
    // F3 opens the search of the field, whatever the modifiers.
    edtOrdemProducao->installEventFilter(this);
    edtDestinos->installEventFilter(this);
    edtProduto->setOnKeyDown([this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            btnProduto->click();
    });
}

bool TF_RRastreabilidadeSinteseDesossaV6::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        if (watched == edtOrdemProducao) {
            // Goes through the button, so the key takes the same guarded path as the mouse.
            // Returning true stops the event, and the memo does not see the key.
            btnOrdemProducao->click();
            return true;
        }
        if (watched == edtDestinos) {
            b_pesquisaDestino->click();
            return true;
        }
    }
    // Whatever was not handled goes on to the base class, which may have filters of its own.
    return TCF_Print_Form7::eventFilter(watched, event);
}

ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_LinhaProducao() { return d->cds_LinhaProducao; }
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_Relatorio()
{
    // The rows are read in chunks, so the data set may be only partly filled at this point. The
    // rest is fetched before the reference is handed out, and a caller may rely on the record
    // count; the call can therefore take time and can raise a database error.
    d->relatorioChunks.readRest();
    return d->cds_Relatorio;
}
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_RelEntradas() { return d->cds_RelEntradas; }
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_RelEntrTotalPorHabilit()
{
    return d->cds_RelEntrTotalPorHabilit;
}
r20::engine::Report &TF_RRastreabilidadeSinteseDesossaV6::ppRelatorio() { return d->ppRelatorio; }

int TF_RRastreabilidadeSinteseDesossaV6::selectedLinha() const
{
    const QVariant v = dblLinhaProducao->currentData();
    // With nothing selected, as in an empty list, the answer is 0, the same id that FormShow
    // selects by default.
    return v.isValid() ? v.toInt() : 0;
}

void TF_RRastreabilidadeSinteseDesossaV6::setSelectedLinha(int idLinhaProducao)
{
    // Matches the integer id stored with each item by loadLinhas, so the list must be loaded
    // first. When the id is not found the selection stays as it was and the error names the id.
    const int i = dblLinhaProducao->findData(idLinhaProducao);
    if (i < 0)
        throw r20::GeneralError(
            QStringLiteral("Linha de produção %1 não encontrada.").arg(idLinhaProducao));
    dblLinhaProducao->setCurrentIndex(i);
}

int TF_RRastreabilidadeSinteseDesossaV6::AgrupaEntradasPorHabilitacao() const
{
    return chkTotalizarPorHabilitacao->isChecked() ? 1 : 0;
}

double TF_RRastreabilidadeSinteseDesossaV6::valorProduto() const
{
    return double(edtProduto->Value());
}

qint32 TF_RRastreabilidadeSinteseDesossaV6::codigoProduto() const
{
    // Product codes are integer keys; a value beyond them matches no product.
    const double v = std::round(valorProduto());
    // The value is limited before the cast because converting a double outside the 32-bit range to
    // an integer is undefined in C++. A typed 3000000000 becomes 2147483647.
    return qint32(qBound(double(std::numeric_limits<qint32>::min()), v,
                         double(std::numeric_limits<qint32>::max())));
}

// ---------------------------------------------------------------- showing

void TF_RRastreabilidadeSinteseDesossaV6::showEvent(QShowEvent *event)
{
    TCF_Print_Form7::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would put the dates and the line back to their defaults
    // under the user's hands.
    if (!event->spontaneous())
        r20::runGuarded([this] { FormShow(); }, this);
}

void TF_RRastreabilidadeSinteseDesossaV6::loadLinhas()
{
    r20::Query q(session());
    q.setSql(sql::linhaProducao());
    d->cds_LinhaProducao.close();
    d->cds_LinhaProducao.open(q, sql::linhaProducaoColumns());
    // Clearing and refilling the box changes its current index several times. Signals stay blocked
    // until the method ends, so no listener sees a half-filled list.
    const QSignalBlocker bloqueio(dblLinhaProducao);
    // The form can be shown more than once; without this the lines would be listed again at each
    // show.
    dblLinhaProducao->clear();
    ClientDataSet &cds = d->cds_LinhaProducao;
    // The text shown is the description, and the id travels as item data. selectedLinha and
    // setSelectedLinha work on that id and not on the position in the list.
    for (int row = 0; row < cds.recordCount(); ++row)
        dblLinhaProducao->addItem(cds.value(row, QStringLiteral("DESCRICAO")).toString(),
                                  cds.value(row, QStringLiteral("ID_LINHA_PRODUCAO")).toInt());
}

// Puts the line and the four dates to their defaults. The order, destination and product fields
// are not reset here, and the check boxes keep their state.
void TF_RRastreabilidadeSinteseDesossaV6::FormShow()
{
    loadLinhas();
    LimpaClausulaIn(1);
    // Needs the list loaded above and an entry with id 0 in it; otherwise this throws and the
    // dates below are not set.
    setSelectedLinha(0);
    // Each field takes its own reading of the server clock (four queries):
    // a show that spans midnight may give the fields different days.
    dtDataInicio->setDate(serverDate());
    dtDataFim->setDate(serverDate());
    dtDataAbateInicio->setDate(serverDate().addDays(-1));
    dtDataAbateFim->setDate(serverDate().addDays(-1));
    // Called by hand so that the editors and the filter flags follow the boxes from the first
    // show, before any click.
    cbFiltrarDataAbateClick(nullptr);
    cbFiltrarDataProducaoClick(nullptr);
}

void TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataProducaoClick(QObject *)
{
    HabilitaDataProducao(cbFiltrarDataProducao->isChecked());
}

void TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataAbateClick(QObject *)
{
    HabilitaDataAbate(cbFiltrarDataAbate->isChecked());
}

void TF_RRastreabilidadeSinteseDesossaV6::HabilitaDataProducao(bool enabled)
{
    // The member passed by reference is the flag of this period, kept equal to the check box by
    // going through here.
    enableDatePair(dtDataInicio, dtDataFim, m_filtrarDataProducao, enabled);
}

void TF_RRastreabilidadeSinteseDesossaV6::HabilitaDataAbate(bool enabled)
{
    enableDatePair(dtDataAbateInicio, dtDataAbateFim, m_filtrarDataAbate, enabled);
}

// Shared by both periods so that they look and behave alike: the two editors, their background and
// the stored flag change together. Setting only the check box would leave the flag behind.
void TF_RRastreabilidadeSinteseDesossaV6::enableDatePair(QDateEdit *first, QDateEdit *last,
                                                         qint16 &flag, bool enabled)
{
    for (QDateEdit *e : {first, last}) {
        e->setEnabled(enabled);
        QPalette p = e->palette();
        // An enabled editor is white; a disabled one takes the form's button colour. The same
        // colour is set for all three palette groups, so it does not change when the window loses
        // focus or the editor is disabled.
        const QColor background = enabled ? QColor(Qt::white) : palette().color(QPalette::Button);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::Base, background);
        e->setPalette(p);
    }
    flag = enabled ? 1 : 0;
}

// ---------------------------------------------------------------- lookups

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaOrdemProducao() const
{
    // Only the production box decides which period limits the search. With it unchecked the
    // slaughter dates are used, whatever the state of the slaughter box.
    const bool byProducao = cbFiltrarDataProducao->isChecked();
    const QDate first = byProducao ? dtDataInicio->date() : dtDataAbateInicio->date();
    const QDate last = byProducao ? dtDataFim->date() : dtDataAbateFim->date();
    // The query gets the day after the last date: a period from 01/05 to 10/05 is passed as 01/05
    // and 11/05.
    return sql::pesquisaOrdemProducao(session().dialect(), first, last.addDays(1), selectedLinha());
}

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaDestino() { return sql::pesquisaDestino(); }

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaProduto() { return sql::pesquisaProduto(); }

namespace {
// The dialog is one shared object created elsewhere. Its parameters live in that object, so each
// search sets its own SQL before calling Open.
TF_PesquisaGlobal7Report &searchDialog()
{
    if (!F_PesquisaGlobal7Report)
        throw r20::GeneralError(QStringLiteral("O diálogo de pesquisa não foi criado."));
    return *F_PesquisaGlobal7Report;
}
} // namespace

void TF_RRastreabilidadeSinteseDesossaV6::btnOrdemProducaoClick(QObject *)
{
    InsereOrdemProducao();
    edtOrdemProducao->setFocus();
    TF_PesquisaGlobal7Report &dlg = searchDialog();
    dlg.parametrosPesquisa.Sql = sqlPesquisaOrdemProducao();
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::unique_ptr<QStringList> chosen = dlg.Open();
    // A null list means that nothing was confirmed, and the memo stays as it is. The handler ends
    // here without touching the label.
    if (!chosen)
        return;
    // Chosen orders are added after those already typed. An order picked twice appears twice,
    // since nothing here looks for duplicates.
    for (const QString &op : *chosen)
        appendLine(edtOrdemProducao, op);
    edtOrdemProducao->setFocus();
    // Changing the memo from code does not count as leaving it, so the label beside it is brought
    // up to date by calling the exit handler.
    edtOrdemProducaoExit(edtOrdemProducao);
}

void TF_RRastreabilidadeSinteseDesossaV6::edtOrdemProducaoExit(QObject *)
{
    // Spaces and empty lines count as nothing typed, so a memo holding only blanks still shows
    // "<Todas>". With any other text the label is emptied.
    lblOrdemProducao->setText(edtOrdemProducao->toPlainText().trimmed().isEmpty()
                                  ? QStringLiteral("<Todas>")
                                  : QString());
}

void TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick(QObject *)
{
    TF_PesquisaGlobal7Report &dlg = searchDialog();
    dlg.parametrosPesquisa.Sql = sqlPesquisaDestino();
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::unique_ptr<QStringList> chosen = dlg.Open();
    if (!chosen)
        return;
    // Each chosen destination goes both to the memo, where the user sees it, and to
    // InsereClausulaIn as a tagged string value.
    for (const QString &destino : *chosen) {
        appendLine(edtDestinos, destino);
        InsereClausulaIn(3, TaggedValue::fromString(destino));
    }
    edtDestinos->setFocus();
    edtDestinosExit(edtDestinos);
}

void TF_RRastreabilidadeSinteseDesossaV6::edtDestinosExit(QObject *)
{
    lblDestinos->setText(edtDestinos->toPlainText().trimmed().isEmpty() ? QStringLiteral("<Todos>")
                                                                        : QString());
}

void TF_RRastreabilidadeSinteseDesossaV6::btnProdutoClick(QObject *)
{
    edtProduto->setFocus();
    TF_PesquisaGlobal7Report &dlg = searchDialog();
    dlg.parametrosPesquisa.Sql = sqlPesquisaProduto();
    const std::unique_ptr<QStringList> chosen = dlg.Open();
    // Here an empty list must be ruled out as well as a null one, because the first item is read
    // below.
    if (!chosen || chosen->isEmpty())
        return;
    bool ok = false;
    // The text is read with the application's default locale. Under Brazilian settings "1.234" is
    // 1234, whereas a C-style reading would give a little over one.
    const double code = QLocale().toDouble(chosen->first().trimmed(), &ok);
    if (!ok)
        throw r20::GeneralError(QStringLiteral("'%1' is not a valid floating point value")
                                    .arg(chosen->first()));
    edtProduto->setValue(code);
    // Setting the value does not run the exit check, so it is called here. It fetches the
    // description and, for a refused code, shows the message and throws.
    edtProdutoExit(edtProduto);
}

// Checks the code and sets the text beside it in the same step. It returns an empty string when
// the code is accepted, or the message when it is refused; showing that message is left to the
// caller, so the check itself opens no dialog.
QString TF_RRastreabilidadeSinteseDesossaV6::checkProduto()
{
    const long double code = edtProduto->Value();
    // Zero stands for every product, so it is accepted without a query.
    if (code == 0) {
        txtProduto->setText(QStringLiteral("<Todos>"));
        return QString();
    }
    // A refused code leaves no description beside it: the page header would
    // otherwise name a product the report did not filter by.
    if (code < 0) {
        txtProduto->clear();
        return QStringLiteral(
            "ATENÇÃO! Código de produto inválido. Use 0 para todos os produtos.");
    }
    // One database lookup per call. A null answer is taken as an unknown code, and the old
    // description is cleared before the message is returned.
    const TaggedValue descricao =
        BuscaValorCampo(QStringLiteral("VALTO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                        QStringLiteral("CODIGO_PRODUTO"), QString(),
                        TaggedValue::fromDouble(double(code)));
    if (descricao.isNull()) {
        txtProduto->clear();
        return QStringLiteral("ATENÇÃO! Produto não localizado. Por favor verifique.");
    }
    txtProduto->setText(descricao.toString());
    return QString();
}

void TF_RRastreabilidadeSinteseDesossaV6::edtProdutoExit(QObject *)
{
    const QString error = checkProduto();
    if (!error.isEmpty()) {
        r20::UiServices::message(this, QMessageBox::Critical, QString(), error);
        // The user has already seen the message, so this exception carries no text of its own. It
        // is thrown to stop the action in progress, which would otherwise go on with a refused
        // product.
        throw r20::SilentAbort();
    }
}
