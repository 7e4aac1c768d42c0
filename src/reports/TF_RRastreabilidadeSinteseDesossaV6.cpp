#include "TF_RRastreabilidadeSinteseDesossaV6.h"

#include "ClientDataSetRowSource.h"
#include "EntradasDoRelatorio.h"
#include "RelatorioSql.h"
#include "RelatorioXlsx.h"
#include "reports/RelatorioLayout.h"

#include "ClientDataSet.h"
#include "Connection.h"
#include "DatabaseHelpers.h"
#include "Dialect.h"
#include "Errors.h"
#include "ExitHandler.h"
#include "Global_Library.h"
#include "Query.h"
#include "SearchDialogs.h"
#include "SilentAbort.h"
#include "TCF_Preview7.h"
#include "TF_PesquisaGlobal7Report.h"
#include "TNumEdit.h"
#include "TaggedValue.h"
#include "UiServices.h"
#include "engine/DisplayList.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"
#include "engine/TextMeasurer.h"
#include "engine/ui/PrintJob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>

#include <cmath>
#include <limits>

TF_RRastreabilidadeSinteseDesossaV6 *F_RRastreabilidadeSinteseDesossaV6 = nullptr;

namespace {

using r20::reports::ClientDataSetRowSource;
namespace sql = r20::reports::sql;

r20::Connection &sessao()
{
    if (!Global_Library || !Global_Library->DBXConnection)
        throw r20::GeneralError(QStringLiteral("A sessão com o banco de dados não está aberta."));
    return *Global_Library->DBXConnection;
}

// The files of a SQLite plant (with its journal and write-ahead log), which
// no output may replace; none for a server.
QStringList arquivosDaPlanta()
{
    r20::Connection &c = sessao();
    if (!c.connected() || c.dialect().backend() != r20::Backend::Sqlite)
        return {};
    const QString banco = c.sqlDatabase().databaseName();
    if (banco.isEmpty() || banco == QLatin1String(":memory:"))
        return {};
    return {banco, banco + QStringLiteral("-journal"), banco + QStringLiteral("-wal"),
            banco + QStringLiteral("-shm")};
}

QStringList linhasDoMemo(const QPlainTextEdit *memo)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    return memo->toPlainText().split(quebra);
}

// `prefixo` and "a, b, c" of the memo's non-blank lines, trimmed; the
// label's caption when the memo is blank. A list wider than the room right
// of the caption's left edge keeps as many whole entries as fit and ends
// with the number left out, "1001, 1002 (+50)", so a reader knows the
// printed list is incomplete.
QString legendaDaLista(const QString &prefixo, const QPlainTextEdit *memo, const QLabel *rotulo,
                       const r20::engine::ReportObject &objeto, double larguraUtil)
{
    if (memo->toPlainText().trimmed().isEmpty())
        return prefixo + rotulo->text();
    QStringList partes;
    for (const QString &linha : linhasDoMemo(memo))
        if (!linha.trimmed().isEmpty())
            partes << linha.trimmed();
    const QString inteira = prefixo + partes.join(QStringLiteral(", "));
    const double espaco = larguraUtil - objeto.box.left();
    r20::engine::TextMeasurer medida;
    if (medida.width(objeto.font, inteira) <= espaco)
        return inteira;
    auto cortada = [&](qsizetype k) {
        const QString resto = QStringLiteral("(+%1)").arg(partes.size() - k);
        return k == 0 ? prefixo + resto
                      : prefixo + partes.mid(0, k).join(QStringLiteral(", ")) + QLatin1Char(' ')
                            + resto;
    };
    // The widest cut that fits; the width grows with the entries kept.
    qsizetype cabe = 0, naoCabe = partes.size();
    while (naoCabe - cabe > 1) {
        const qsizetype meio = (cabe + naoCabe) / 2;
        if (medida.width(objeto.font, cortada(meio)) <= espaco)
            cabe = meio;
        else
            naoCabe = meio;
    }
    return cortada(cabe);
}

void acrescentaLinha(QPlainTextEdit *memo, const QString &texto)
{
    QString atual = memo->toPlainText();
    if (!atual.isEmpty() && !atual.endsWith(QLatin1Char('\n')))
        atual += QLatin1Char('\n');
    memo->setPlainText(atual + texto);
}

QDate dataDoServidor() { return DataHoraServidor().date(); }

// The end of a date range as the statements compare it: the day after the
// last day, so that a row at any time of the last day is in the range.
QDate diaSeguinte(const QDateEdit *fim) { return fim->date().addDays(1); }

} // namespace

struct TF_RRastreabilidadeSinteseDesossaV6::Data
{
    ClientDataSet cds_LinhaProducao{QStringLiteral("cds_LinhaProducao")};
    ClientDataSet cds_Relatorio{QStringLiteral("cds_Relatorio")};
    ClientDataSet cds_RelEntradas{QStringLiteral("cds_RelEntradas")};
    ClientDataSet cds_RelEntrTotalPorHabilit{QStringLiteral("cds_RelEntrTotalPorHabilit")};
    ClientDataSetRowSource PipelineRelatorio{cds_Relatorio};
    ClientDataSetRowSource ppBDEPipeline1{cds_RelEntradas};
    ClientDataSetRowSource ppRelEntrTotalPorHabilit{cds_RelEntrTotalPorHabilit};
    r20::engine::Report ppRelatorio;
    // The main query while the action runs; released after the output.
    std::unique_ptr<r20::Query> Q_Relatorio;
    // The entries of the action's orders, fetched a chunk of orders at a time.
    r20::reports::EntradasDoRelatorio entradas;
    void liberaConsultas()
    {
        if (Q_Relatorio)
            Q_Relatorio->close();
        Q_Relatorio.reset();
        entradas.libera();
    }
};

TF_RRastreabilidadeSinteseDesossaV6::TF_RRastreabilidadeSinteseDesossaV6(QWidget *parent)
    : TCF_Print_Form7(parent), d(std::make_unique<Data>())
{
    setObjectName(QStringLiteral("F_RRastreabilidadeSinteseDesossaV6"));
    setWindowTitle(QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"));
    criaControles();

    r20::reports::buildRelatorio(d->ppRelatorio, &d->PipelineRelatorio, &d->ppBDEPipeline1,
                                 &d->ppRelEntrTotalPorHabilit);
    d->ppRelatorio.name = QStringLiteral("R20");
    d->ppRelatorio.beforePrint = [this](r20::engine::Report &r) { ppRelatorioBeforePrint(r); };
    r20::engine::Band *cabecalhoOp = d->ppRelatorio.findBand(QStringLiteral("ppGroupHeaderBand3"));
    r20::engine::Band *entrada = d->ppRelatorio.findBand(QStringLiteral("ppDetailBand2"));
    if (!cabecalhoOp || !entrada)
        throw r20::GeneralError(
            QStringLiteral("The R20 layout lacks ppGroupHeaderBand3 or ppDetailBand2"));
    cabecalhoOp->beforeGenerate = [this](r20::engine::Band &b) {
        ppGroupHeaderBand3BeforeGenerate(b);
    };
    entrada->beforePrint = [this](r20::engine::Band &b) { ppDetailBand2BeforePrint(b); };
}

TF_RRastreabilidadeSinteseDesossaV6::~TF_RRastreabilidadeSinteseDesossaV6()
{
    if (F_RRastreabilidadeSinteseDesossaV6 == this)
        F_RRastreabilidadeSinteseDesossaV6 = nullptr;
}

void TF_RRastreabilidadeSinteseDesossaV6::criaControles()
{
    setFixedSize(615, 420);
    QFont negrito = font();
    negrito.setBold(true);

    auto rotulo = [this](const QString &texto, int y, int alturaControle = 21) {
        auto *l = new QLabel(texto, this);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(8, y, 112, alturaControle > 30 ? 21 : alturaControle);
        return l;
    };
    auto data = [this](const QString &nome, int x, int y) {
        auto *e = new QDateEdit(this);
        e->setObjectName(nome);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        e->setGeometry(x, y, 100, 21);
        e->setAutoFillBackground(true);
        return e;
    };
    auto caixa = [this](const QString &nome, const QString &texto, int x, int y, int w) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(nome);
        c->setGeometry(x, y, w, 21);
        return c;
    };
    auto lupa = [this](const QString &nome, int x, int y) {
        auto *b = new QToolButton(this);
        b->setObjectName(nome);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
        if (b->icon().isNull())
            b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Pesquisar (F3)"));
        b->setGeometry(x, y, 23, 22);
        return b;
    };
    auto status = [this, &negrito](const QString &nome, const QString &texto, int x, int y) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(nome);
        // Shows plant data (the product's description): never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setFont(negrito);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(p);
        l->setGeometry(x, y, 180, 21);
        return l;
    };

    int y = 48;
    rotulo(QStringLiteral("Linha Produção"), y);
    dblLinhaProducao = new QComboBox(this);
    dblLinhaProducao->setObjectName(QStringLiteral("dblLinhaProducao"));
    dblLinhaProducao->setGeometry(126, y, 320, 21);

    y += 28;
    rotulo(QStringLiteral("Data Produção"), y);
    dtDataInicio = data(QStringLiteral("dtDataInicio"), 126, y);
    dtDataFim = data(QStringLiteral("dtDataFim"), 232, y);
    cbFiltrarDataProducao = caixa(QStringLiteral("cbFiltrarDataProducao"), QString(), 338, y, 20);
    cbFiltrarDataProducao->setChecked(true);

    y += 28;
    rotulo(QStringLiteral("Data Abate"), y);
    dtDataAbateInicio = data(QStringLiteral("dtDataAbateInicio"), 126, y);
    dtDataAbateFim = data(QStringLiteral("dtDataAbateFim"), 232, y);
    cbFiltrarDataAbate = caixa(QStringLiteral("cbFiltrarDataAbate"), QString(), 338, y, 20);

    y += 28;
    rotulo(QStringLiteral("Tipo Peça"), y);
    cbTraseiro = caixa(QStringLiteral("cbTraseiro"), QStringLiteral("Traseiro"), 126, y, 90);
    cbPontaAgulha =
        caixa(QStringLiteral("cbPontaAgulha"), QStringLiteral("Ponta de Agulha"), 220, y, 130);
    cbDianteiro = caixa(QStringLiteral("cbDianteiro"), QStringLiteral("Dianteiro"), 354, y, 90);
    for (QCheckBox *c : {cbTraseiro, cbPontaAgulha, cbDianteiro})
        c->setChecked(true);

    y += 28;
    rotulo(QStringLiteral("Ordem de Produção"), y);
    edtOrdemProducao = new QPlainTextEdit(this);
    edtOrdemProducao->setObjectName(QStringLiteral("edtOrdemProducao"));
    edtOrdemProducao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtOrdemProducao->setTabChangesFocus(true);
    edtOrdemProducao->setGeometry(126, y, 212, 60);
    btnOrdemProducao = lupa(QStringLiteral("btnOrdemProducao"), 342, y);
    lblOrdemProducao = status(QStringLiteral("lblOrdemProducao"), QStringLiteral("<Todas>"), 370, y);

    y += 68;
    rotulo(QStringLiteral("Destino"), y);
    edtDestinos = new QPlainTextEdit(this);
    edtDestinos->setObjectName(QStringLiteral("edtDestinos"));
    edtDestinos->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtDestinos->setTabChangesFocus(true);
    edtDestinos->setGeometry(126, y, 212, 60);
    b_pesquisaDestino = lupa(QStringLiteral("b_pesquisaDestino"), 342, y);
    lblDestinos = status(QStringLiteral("lblDestinos"), QStringLiteral("<Todos>"), 370, y);

    y += 68;
    rotulo(QStringLiteral("Produto"), y);
    edtProduto = new TNumEdit(this);
    edtProduto->setObjectName(QStringLiteral("edtProduto"));
    edtProduto->setAlignment(TNumEdit::taRightJustify);
    edtProduto->setDecimals(0);
    edtProduto->setShowSeparator(false);
    edtProduto->setValue(0);
    edtProduto->setGeometry(126, y, 90, 21);
    btnProduto = lupa(QStringLiteral("btnProduto"), 220, y);
    txtProduto = status(QStringLiteral("txtProduto"), QStringLiteral("<Todos>"), 248, y);
    txtProduto->setFixedWidth(330);

    y += 30;
    chkTotalizarPorHabilitacao =
        caixa(QStringLiteral("chkTotalizarPorHabilitacao"),
              QStringLiteral("Agrupar Entradas por Tipo Peça e Habilitação"), 126, y, 360);
    y += 24;
    chkAssinaturas = caixa(QStringLiteral("chkAssinaturas"), QStringLiteral("Exibir Assinaturas"),
                           126, y, 200);
    chkAssinaturas->setChecked(true);
    ChkOpsSemSaida = caixa(QStringLiteral("ChkOpsSemSaida"),
                           QStringLiteral("Exibir OPs que não possuem Saídas"), 330, y, 260);
    ChkOpsSemSaida->setChecked(true);
    ChkOpsSemSaida->setVisible(false);

    QWidget *ordem[] = {dblLinhaProducao, dtDataInicio, dtDataFim, cbFiltrarDataProducao,
                        dtDataAbateInicio, dtDataAbateFim, cbFiltrarDataAbate, cbTraseiro,
                        cbPontaAgulha, cbDianteiro, edtOrdemProducao, edtDestinos,
                        edtProduto, chkTotalizarPorHabilitacao, chkAssinaturas, ChkOpsSemSaida};
    for (size_t i = 1; i < std::size(ordem); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);

    auto guardado = [this](QObject *sender, void (TF_RRastreabilidadeSinteseDesossaV6::*h)(QObject *)) {
        r20::runGuarded([this, sender, h] { (this->*h)(sender); }, this);
    };
    connect(cbFiltrarDataProducao, &QCheckBox::clicked, this,
            [=, this] { guardado(cbFiltrarDataProducao, &TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataProducaoClick); });
    connect(cbFiltrarDataAbate, &QCheckBox::clicked, this,
            [=, this] { guardado(cbFiltrarDataAbate, &TF_RRastreabilidadeSinteseDesossaV6::cbFiltrarDataAbateClick); });
    connect(btnOrdemProducao, &QToolButton::clicked, this,
            [=, this] { guardado(btnOrdemProducao, &TF_RRastreabilidadeSinteseDesossaV6::btnOrdemProducaoClick); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [=, this] { guardado(b_pesquisaDestino, &TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick); });
    connect(btnProduto, &QToolButton::clicked, this,
            [=, this] { guardado(btnProduto, &TF_RRastreabilidadeSinteseDesossaV6::btnProdutoClick); });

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
            btnOrdemProducao->click();
            return true;
        }
        if (watched == edtDestinos) {
            b_pesquisaDestino->click();
            return true;
        }
    }
    return TCF_Print_Form7::eventFilter(watched, event);
}

ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_LinhaProducao() { return d->cds_LinhaProducao; }
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_Relatorio() { return d->cds_Relatorio; }
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_RelEntradas() { return d->cds_RelEntradas; }
ClientDataSet &TF_RRastreabilidadeSinteseDesossaV6::cds_RelEntrTotalPorHabilit()
{
    return d->cds_RelEntrTotalPorHabilit;
}
r20::engine::Report &TF_RRastreabilidadeSinteseDesossaV6::ppRelatorio() { return d->ppRelatorio; }

int TF_RRastreabilidadeSinteseDesossaV6::linhaSelecionada() const
{
    const QVariant v = dblLinhaProducao->currentData();
    return v.isValid() ? v.toInt() : 0;
}

void TF_RRastreabilidadeSinteseDesossaV6::setLinhaSelecionada(int idLinhaProducao)
{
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
    return qint32(qBound(double(std::numeric_limits<qint32>::min()), v,
                         double(std::numeric_limits<qint32>::max())));
}

// ---------------------------------------------------------------- showing

void TF_RRastreabilidadeSinteseDesossaV6::showEvent(QShowEvent *event)
{
    TCF_Print_Form7::showEvent(event);
    if (!event->spontaneous())
        r20::runGuarded([this] { FormShow(); }, this);
}

void TF_RRastreabilidadeSinteseDesossaV6::carregaLinhas()
{
    r20::Query q(sessao());
    q.setSql(sql::linhaProducao());
    d->cds_LinhaProducao.close();
    d->cds_LinhaProducao.open(q, sql::linhaProducaoColumns());
    const QSignalBlocker bloqueio(dblLinhaProducao);
    dblLinhaProducao->clear();
    ClientDataSet &cds = d->cds_LinhaProducao;
    for (int row = 0; row < cds.recordCount(); ++row)
        dblLinhaProducao->addItem(cds.value(row, QStringLiteral("DESCRICAO")).toString(),
                                  cds.value(row, QStringLiteral("ID_LINHA_PRODUCAO")).toInt());
}

void TF_RRastreabilidadeSinteseDesossaV6::FormShow()
{
    carregaLinhas();
    LimpaClausulaIn(1);
    setLinhaSelecionada(0);
    // Read once per field, as the plant's form does.
    dtDataInicio->setDate(dataDoServidor());
    dtDataFim->setDate(dataDoServidor());
    dtDataAbateInicio->setDate(dataDoServidor().addDays(-1));
    dtDataAbateFim->setDate(dataDoServidor().addDays(-1));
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
    habilitaPar(dtDataInicio, dtDataFim, m_filtrarDataProducao, enabled);
}

void TF_RRastreabilidadeSinteseDesossaV6::HabilitaDataAbate(bool enabled)
{
    habilitaPar(dtDataAbateInicio, dtDataAbateFim, m_filtrarDataAbate, enabled);
}

void TF_RRastreabilidadeSinteseDesossaV6::habilitaPar(QDateEdit *inicio, QDateEdit *fim,
                                                      qint16 &flag, bool enabled)
{
    for (QDateEdit *e : {inicio, fim}) {
        e->setEnabled(enabled);
        QPalette p = e->palette();
        const QColor fundo = enabled ? QColor(Qt::white) : palette().color(QPalette::Button);
        for (auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(grupo, QPalette::Base, fundo);
        e->setPalette(p);
    }
    flag = enabled ? 1 : 0;
}

// ---------------------------------------------------------------- staging

void TF_RRastreabilidadeSinteseDesossaV6::InsereOrdemProducao()
{
    LimpaClausulaIn(1);
    if (edtOrdemProducao->toPlainText().trimmed().isEmpty())
        return;
    // An order typed twice is staged once: the main statement joins the
    // staged orders, so a repeated one would double its outputs.
    QSet<int> estagiadas;
    for (const QString &linha : linhasDoMemo(edtOrdemProducao)) {
        if (linha.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int op = linha.trimmed().toInt(&ok);
        if (!ok)
            throw r20::GeneralError(QStringLiteral("'%1' is not a valid integer value").arg(linha));
        if (estagiadas.contains(op))
            continue;
        estagiadas.insert(op);
        InsereClausulaIn(1, TaggedValue::fromInt32(op));
    }
}

void TF_RRastreabilidadeSinteseDesossaV6::InsereOrdensProducaoPeriodo()
{
    if (m_filtrarOrdemProducao != 0)
        return;
    m_filtrarOrdemProducao = 1;
    const int linha = linhaSelecionada();
    const bool porProducao = cbFiltrarDataProducao->isChecked();
    const bool porAbate = cbFiltrarDataAbate->isChecked();
    LimpaClausulaIn(1);
    r20::Query q(sessao());
    q.setSql(sql::estagiaOrdens(1, sql::ordensProducaoPeriodo(linha != 0, porProducao, porAbate)));
    if (linha != 0)
        q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), linha);
    if (porProducao) {
        q.bindDate(QStringLiteral("DATA_PRODUCAO_INICIAL"), dtDataInicio->date());
        q.bindDate(QStringLiteral("DATA_PRODUCAO_FINAL_SEGUINTE"), diaSeguinte(dtDataFim));
    }
    if (porAbate) {
        q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
        q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), diaSeguinte(dtDataAbateFim));
    }
    q.exec();
}

void TF_RRastreabilidadeSinteseDesossaV6::InsereDestinos()
{
    LimpaClausulaIn(3);
    m_filtrarDestino = 0;
    QSet<QString> estagiados;
    for (const QString &linha : linhasDoMemo(edtDestinos)) {
        if (linha.trimmed().isEmpty() || estagiados.contains(linha))
            continue;
        estagiados.insert(linha);
        InsereClausulaIn(3, TaggedValue::fromString(linha));
        m_filtrarDestino = 1;
    }
}

void TF_RRastreabilidadeSinteseDesossaV6::InsereTiposPeca()
{
    LimpaClausulaIn(2);
    m_filtrarTipoPeca = 0;
    const QCheckBox *caixas[] = {cbTraseiro, cbPontaAgulha, cbDianteiro};
    for (int i = 0; i < 3; ++i)
        if (caixas[i]->isChecked()) {
            InsereClausulaIn(2, TaggedValue::fromDouble(i + 1));
            m_filtrarTipoPeca = 1;
        }
}

void TF_RRastreabilidadeSinteseDesossaV6::InsereOpsSemSaida()
{
    LimpaClausulaIn(4);
    r20::Query q(sessao());
    q.setSql(sql::estagiaOrdens(4, sql::entradasSemSaidas()));
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), linhaSelecionada());
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), m_filtrarDataAbate);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), diaSeguinte(dtDataAbateFim));
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), codigoProduto());
    q.bindDate(QStringLiteral("DATA_INICIAL"), dtDataInicio->date());
    q.bindDate(QStringLiteral("DATA_FINAL_SEGUINTE"), diaSeguinte(dtDataFim));
    q.exec();
}

void TF_RRastreabilidadeSinteseDesossaV6::lerDataEmissao()
{
    r20::Query q(sessao());
    q.setSql(sql::dataEmissao());
    q.bindInt32(QStringLiteral("CODIGO_EMPRESA"), EmpresaAtual().payload().toInt());
    q.exec();
    m_imprimiDataEmissao = false;
    if (q.next()) {
        const QVariant v = q.value(0);
        m_imprimiDataEmissao = !v.isNull() && v.toDouble() == 1.0;
    }
}

// ---------------------------------------------------------------- data sets

r20::reports::FiltrosEntradas TF_RRastreabilidadeSinteseDesossaV6::filtrosEntradas() const
{
    r20::reports::FiltrosEntradas f;
    f.linha = linhaSelecionada();
    f.agrupar = AgrupaEntradasPorHabilitacao();
    f.filtrarDataAbate = m_filtrarDataAbate;
    f.abateInicial = dtDataAbateInicio->date();
    f.abateFinalSeguinte = diaSeguinte(dtDataAbateFim);
    f.filtrarDestino = m_filtrarDestino;
    f.produto = codigoProduto();
    return f;
}

void TF_RRastreabilidadeSinteseDesossaV6::abreEntradas(int op, const QDateTime &dataProducao)
{
    // Only the entries of the sub-report that prints are read; the other
    // data set stays open with no rows (its sub-report is hidden for the
    // order, so nothing of it prints). The date is the main row's own
    // value, time included, so that it meets the output lots' production
    // date exactly. Fetched again when a filter changed since (the
    // grouping choice picks the statement).
    const r20::reports::FiltrosEntradas filtros = filtrosEntradas();
    if (!d->entradas.iniciada() || !(d->entradas.filtros() == filtros))
        d->entradas.inicia(sessao(), filtros, r20::reports::ordensDoRelatorio(d->cds_Relatorio));
    const bool agrupar = AgrupaEntradasPorHabilitacao() == 1;
    ClientDataSet &lidas = agrupar ? d->cds_RelEntrTotalPorHabilit : d->cds_RelEntradas;
    ClientDataSet &vazia = agrupar ? d->cds_RelEntradas : d->cds_RelEntrTotalPorHabilit;
    vazia.close();
    vazia.loadRows(agrupar ? sql::relEntradasColumns() : sql::relEntrTotalPorHabilitColumns(), {});
    d->entradas.abre(op, dataProducao, lidas);
}

void TF_RRastreabilidadeSinteseDesossaV6::preparaRelatorio()
{
    // 1. Orders typed in the memo, or all orders of the line and periods.
    const QString ordens = edtOrdemProducao->toPlainText().trimmed();
    if (!ordens.isEmpty() && ordens != QLatin1String("0")) {
        InsereOrdemProducao();
        m_filtrarOrdemProducao = 1;
    } else {
        LimpaClausulaIn(1);
        m_filtrarOrdemProducao = 0;
    }
    // 2.-5.
    lerDataEmissao();
    InsereOrdensProducaoPeriodo();
    InsereDestinos();
    InsereTiposPeca();
    if (ChkOpsSemSaida->isChecked())
        InsereOpsSemSaida();

    // 6. Main data set, on its first row.
    d->cds_Relatorio.close();
    d->liberaConsultas();
    d->Q_Relatorio = std::make_unique<r20::Query>(sessao());
    r20::Query &q = *d->Q_Relatorio;
    q.setSql(sql::relatorio());
    q.bindDate(QStringLiteral("DATA_INICIAL"), dtDataInicio->date());
    q.bindDate(QStringLiteral("DATA_FINAL_SEGUINTE"), diaSeguinte(dtDataFim));
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), linhaSelecionada());
    q.bindInt16(QStringLiteral("FILTRAR_DATA_PRODUCAO"), m_filtrarDataProducao);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), diaSeguinte(dtDataAbateFim));
    q.bindInt16(QStringLiteral("FILTRAR_TIPO_PECA"), m_filtrarTipoPeca);
    q.bindInt16(QStringLiteral("FILTRAR_DESTINO"), m_filtrarDestino);
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), m_filtrarDataAbate);
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), codigoProduto());
    d->cds_Relatorio.open(q, sql::relatorioColumns());

    // 7.-9. Entries of the first order (order 0 and the zero date when the
    // main data set is empty: the entries then open empty).
    d->cds_RelEntradas.close();
    d->cds_RelEntrTotalPorHabilit.close();
    ClientDataSet &rel = d->cds_Relatorio;
    const bool vazio = rel.recordCount() == 0;
    abreEntradas(vazio ? 0 : rel.fieldByName(QStringLiteral("OP")).asInteger(),
                 vazio ? fromDayCount(0) : rel.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime());
}

// ---------------------------------------------------------------- action

void TF_RRastreabilidadeSinteseDesossaV6::B_ImprimeClick(QObject *Sender) { B_VisualizaClick(Sender); }

void TF_RRastreabilidadeSinteseDesossaV6::B_VisualizaClick(QObject *Sender)
{
    // The field's own check runs when the focus leaves it, but the focus may
    // have left with the check refused (Tab moves on after the message): the
    // action checks again and stops the same way.
    edtProdutoExit(edtProduto);
    preparaRelatorio();
    // The main query goes whatever happens to the output.
    const auto fecha = qScopeGuard([this] { d->liberaConsultas(); });
    if (Sender == B_Imprime && !m_filaSemDialogo.isEmpty()) {
        const auto document = d->ppRelatorio.generate();
        m_paginasEnviadas =
            r20::engine::PrintJob::printUnattended(*document, m_filaSemDialogo, m_copiasSemDialogo);
    } else if (Sender == B_Imprime) {
        r20::engine::PrintJob job(this);
        job.print(d->ppRelatorio, printer());
    } else {
        Preview(Sender, &d->ppRelatorio);
    }
}

void TF_RRastreabilidadeSinteseDesossaV6::PreparaVisualizacao(TCF_Preview7 &Preview)
{
    PreviewExports exports;
    exports.firstDate = dtDataInicio->date();
    exports.lastDate = dtDataFim->date();
    // The file dialog has asked before replacing a file: forced here, but
    // never over the plant's own database files.
    exports.savePdf = [this](const QString &path, bool archival, const r20::engine::Document &document) {
        gravaPdf(document, path, archival, true);
    };
    exports.exportXlsx = [this](const QString &path) { gravaPlanilha(path, true); };
    Preview.setExports(exports);
}

int TF_RRastreabilidadeSinteseDesossaV6::geraPdf(const QString &path, bool forcar)
{
    if (path.isEmpty())
        throw r20::GeneralError(QStringLiteral("Nenhum arquivo PDF foi informado."));
    Exportacao saida;
    saida.pdf = path;
    saida.forcar = forcar;
    return exporta(saida);
}

void TF_RRastreabilidadeSinteseDesossaV6::preenchePdfA(r20::engine::PdfOptions &options)
{
    options.pdfA = true;
    options.title = QStringLiteral("R20 - Rastreabilidade - Síntese de Produção (Desossa)");
    options.author = sessao().userName();
    // The filters as the page header prints them.
    QStringList filtros;
    for (const char *nome : {"ppLabel20", "ppLabel24", "ppLabel16", "pplbldestino", "pplblTipoPeca",
                             "ppLblProduto"})
        if (auto *o = d->ppRelatorio.findObject(QLatin1String(nome)))
            if (const QString t = o->caption.simplified(); !t.isEmpty())
                filtros << t;
    options.subject = filtros.join(QStringLiteral("; "));
    const TaggedValue empresa = EmpresaAtual();
    const TaggedValue razao = BuscaValorCampo(QStringLiteral("VALTO_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                              QStringLiteral("CODIGO_EMPRESA"), QString(), empresa);
    options.keywords = razao.isNull() || razao.toString().trimmed().isEmpty()
                           ? QStringLiteral("Empresa %1").arg(empresa.toString())
                           : razao.toString().trimmed();
    options.created = DataHoraServidor();
}

int TF_RRastreabilidadeSinteseDesossaV6::gravaPdf(const r20::engine::Document &document, const QString &path,
                                                  bool pdfA, bool forcar)
{
    r20::engine::PdfOptions options;
    options.output = r20::engine::pdfOutputRules(forcar, arquivosDaPlanta());
    if (pdfA)
        preenchePdfA(options);
    else
        options.title = QStringLiteral("R20");
    return r20::engine::writePdf(document, path, options);
}

void TF_RRastreabilidadeSinteseDesossaV6::gravaPlanilha(const QString &path, bool forcar)
{
    if (!d->cds_Relatorio.active())
        throw r20::GeneralError(QStringLiteral("O relatório ainda não foi gerado."));
    // The rows the bands print: every row of the main data set, and under
    // each order (a run of rows with one O.P., as the order's group breaks)
    // the entries its header opens for its first row.
    const bool agrupadas = AgrupaEntradasPorHabilitacao() == 1;
    r20::engine::XlsxSheet saidas = r20::reports::folhaSaidas();
    r20::engine::XlsxSheet entradas = r20::reports::folhaEntradas(agrupadas);
    const ClientDataSet &rel = d->cds_Relatorio;
    const QString op = QStringLiteral("OP");
    for (int linha = 0; linha < rel.recordCount(); ++linha) {
        if (linha == 0 || rel.value(linha, op) != rel.value(linha - 1, op)) {
            const int ordem = rel.value(linha, op).toInt();
            abreEntradas(ordem, rel.value(linha, QStringLiteral("DATA_PRODUCAO")).toDateTime());
            r20::reports::acrescentaEntradas(entradas, ordem,
                                             agrupadas ? d->cds_RelEntrTotalPorHabilit : d->cds_RelEntradas,
                                             agrupadas);
        }
        r20::reports::acrescentaSaida(saidas, rel, linha);
    }
    r20::engine::writeXlsx({saidas, entradas}, path, r20::engine::xlsxOutputRules(forcar, arquivosDaPlanta()));
}

int TF_RRastreabilidadeSinteseDesossaV6::exporta(const Exportacao &saida)
{
    if (saida.pdf.isEmpty() && saida.xlsx.isEmpty())
        throw r20::GeneralError(QStringLiteral("Nenhum arquivo de saída foi informado."));
    if (!saida.pdf.isEmpty() && !saida.xlsx.isEmpty()
        && QFileInfo(saida.pdf).absoluteFilePath() == QFileInfo(saida.xlsx).absoluteFilePath())
        throw r20::GeneralError(QStringLiteral("O PDF e a planilha não podem ser o mesmo arquivo: \"%1\".")
                                    .arg(QDir::toNativeSeparators(saida.pdf)));
    // Refused before any staging or query: a wrong path costs nothing.
    if (!saida.pdf.isEmpty())
        r20::engine::checkOutputPath(saida.pdf, r20::engine::pdfOutputRules(saida.forcar, arquivosDaPlanta()));
    if (!saida.xlsx.isEmpty())
        r20::engine::checkOutputPath(saida.xlsx, r20::engine::xlsxOutputRules(saida.forcar, arquivosDaPlanta()));
    // The product check without its message box: nobody is there to answer it.
    if (const QString erro = verificaProduto(); !erro.isEmpty())
        throw r20::GeneralError(erro);
    preparaRelatorio();
    const auto fecha = qScopeGuard([this] { d->liberaConsultas(); });
    int paginas = 0;
    if (!saida.pdf.isEmpty()) {
        const auto document = d->ppRelatorio.generate();
        paginas = gravaPdf(*document, saida.pdf, saida.pdfA, saida.forcar);
    }
    if (!saida.xlsx.isEmpty())
        gravaPlanilha(saida.xlsx, saida.forcar);
    return paginas;
}

int TF_RRastreabilidadeSinteseDesossaV6::imprime(const QString &fila, int copias)
{
    if (fila.isEmpty())
        throw r20::GeneralError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    // The product check without its message box: nobody is there to answer it.
    if (const QString erro = verificaProduto(); !erro.isEmpty())
        throw r20::GeneralError(erro);
    m_filaSemDialogo = fila;
    m_copiasSemDialogo = copias;
    m_paginasEnviadas = 0;
    const auto limpa = qScopeGuard([this] { m_filaSemDialogo.clear(); });
    B_ImprimeClick(B_Imprime);
    return m_paginasEnviadas;
}

// ---------------------------------------------------------------- band logic

void TF_RRastreabilidadeSinteseDesossaV6::ppRelatorioBeforePrint(r20::engine::Report &Sender)
{
    auto objeto = [&Sender](const char *nome) {
        r20::engine::ReportObject *o = Sender.findObject(QLatin1String(nome));
        if (!o)
            throw r20::GeneralError(QStringLiteral("Objeto %1 não encontrado no relatório.")
                                        .arg(QLatin1String(nome)));
        return o;
    };
    const QString formato = shortDateFormat();

    r20::engine::ReportObject *logo = objeto("ppImage1");
    if (logo->visible && logo->tag == 0) {
        logo->tag = 1;
        try {
            logo->image = CarregaLogotipoEmpresa();
        } catch (...) {
            // A logo that cannot be read leaves the area blank.
        }
    }
    const bool assinaturas = chkAssinaturas->isChecked();
    for (const char *nome : {"ppLineAssinatura1", "ppLineAssinatura2", "ppLabelAssinatura1",
                             "ppLabelAssinatura2"})
        objeto(nome)->visible = assinaturas;
    objeto("ppLabelEmissao")->visible = m_imprimiDataEmissao;
    objeto("ppSystemVariableEmissao")->visible = m_imprimiDataEmissao;

    objeto("ppLabel20")->caption =
        QStringLiteral("Linha de Produção: ") + dblLinhaProducao->currentText();

    QString datas;
    if (m_filtrarDataProducao == 1)
        datas = QStringLiteral("Data Produção: ") + dtDataInicio->date().toString(formato)
                + QStringLiteral(" A ") + dtDataFim->date().toString(formato);
    if (m_filtrarDataAbate == 1)
        datas = datas.trimmed() + QStringLiteral("   Data Abate: ")
                + dtDataAbateInicio->date().toString(formato) + QStringLiteral(" A ")
                + dtDataAbateFim->date().toString(formato);
    objeto("ppLabel24")->caption = datas;

    const double largura = Sender.page.printableWidth();
    r20::engine::ReportObject *ordens = objeto("ppLabel16");
    ordens->caption = legendaDaLista(QStringLiteral("Ordem Produção: "), edtOrdemProducao,
                                     lblOrdemProducao, *ordens, largura);
    r20::engine::ReportObject *destinos = objeto("pplbldestino");
    destinos->caption = legendaDaLista(QStringLiteral("Destino: "), edtDestinos, lblDestinos,
                                       *destinos, largura);

    QString tipos = QStringLiteral("Tipo Peça: ");
    if (cbTraseiro->isChecked())
        tipos += QStringLiteral(" Traseiro / ");
    if (cbPontaAgulha->isChecked())
        tipos += QStringLiteral(" Ponta de Agulha / ");
    if (cbDianteiro->isChecked())
        tipos += QStringLiteral(" Dianteiro");
    objeto("pplblTipoPeca")->caption = tipos;

    const QString produto = edtProduto->Value() != 0
                                ? edtProduto->text() + QStringLiteral(" - ") + txtProduto->text()
                                : QStringLiteral("<Todos>");
    objeto("ppLblProduto")->caption = QStringLiteral("Produto: ") + produto;
}

void TF_RRastreabilidadeSinteseDesossaV6::ppGroupHeaderBand3BeforeGenerate(r20::engine::Band &)
{
    ClientDataSet &rel = d->cds_Relatorio;
    abreEntradas(rel.fieldByName(QStringLiteral("OP")).asInteger(),
                 rel.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime());
    const bool agrupar = chkTotalizarPorHabilitacao->isChecked();
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppSubReport1")))
        o->visible = !agrupar;
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppSubRptRelEntrTotalPorHabilit")))
        o->visible = agrupar;
}

void TF_RRastreabilidadeSinteseDesossaV6::ppDetailBand2BeforePrint(r20::engine::Band &)
{
    const QString descricao =
        d->cds_RelEntradas.fieldByName(QStringLiteral("DESCRICAO")).asString();
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppDBMemoDescricaoMP")))
        o->font.setPointSizeF(descricao.size() <= 10 ? 8 : 6);
}

// ---------------------------------------------------------------- lookups

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaOrdemProducao() const
{
    const bool producao = cbFiltrarDataProducao->isChecked();
    const QDate inicio = producao ? dtDataInicio->date() : dtDataAbateInicio->date();
    const QDate fim = producao ? dtDataFim->date() : dtDataAbateFim->date();
    const r20::Dialect &dialect = sessao().dialect();
    QString text = QStringLiteral("select /*PRG #7867*/ 0 SEL, t.Id_Tabela_Pcp \"Ordem de Produção\", "
                                  "t.descricao \"Descrição\"\n"
                                  "  from VALTO_PCP.tabela_pcp t\n"
                                  " where t.origem = 'P'\n"
                                  "   and t.Data_Programacao >= %1 and t.Data_Programacao < %2\n")
                       .arg(dialect.dateLiteral(inicio), dialect.dateLiteral(fim.addDays(1)));
    if (const int linha = linhaSelecionada(); linha != 0)
        text += QStringLiteral("   and t.id_linha_producao = %1\n").arg(linha);
    text += QStringLiteral(
        "   and t.Id_Tabela_Pcp not in (select numero from VALTO.clausula_in where chave = 1)");
    return text;
}

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaDestino()
{
    return QStringLiteral(
        "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo\n"
        "  from VALTO_PEC.destino_abate d\n"
        " where d.tipo_destino = 'D'\n"
        "   and not exists (select 1 from VALTO.clausula_in c\n"
        "                    where c.chave = 3 and c.caracter = d.sigla)\n"
        " order by d.sigla");
}

QString TF_RRastreabilidadeSinteseDesossaV6::sqlPesquisaProduto()
{
    return QStringLiteral("select p.codigo_produto \"Código\", p.descricao \"Descrição\"\n"
                          "  from VALTO_VEN.produto p\n"
                          " order by p.codigo_produto");
}

namespace {
TF_PesquisaGlobal7Report &pesquisa()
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
    TF_PesquisaGlobal7Report &dlg = pesquisa();
    dlg.parametrosPesquisa.Sql = sqlPesquisaOrdemProducao();
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::unique_ptr<QStringList> escolhidos = dlg.Open();
    if (!escolhidos)
        return;
    for (const QString &op : *escolhidos)
        acrescentaLinha(edtOrdemProducao, op);
    edtOrdemProducao->setFocus();
    edtOrdemProducaoExit(edtOrdemProducao);
}

void TF_RRastreabilidadeSinteseDesossaV6::edtOrdemProducaoExit(QObject *)
{
    lblOrdemProducao->setText(edtOrdemProducao->toPlainText().trimmed().isEmpty()
                                  ? QStringLiteral("<Todas>")
                                  : QString());
}

void TF_RRastreabilidadeSinteseDesossaV6::b_pesquisaDestinoClick(QObject *)
{
    TF_PesquisaGlobal7Report &dlg = pesquisa();
    dlg.parametrosPesquisa.Sql = sqlPesquisaDestino();
    dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::unique_ptr<QStringList> escolhidos = dlg.Open();
    if (!escolhidos)
        return;
    for (const QString &destino : *escolhidos) {
        acrescentaLinha(edtDestinos, destino);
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
    TF_PesquisaGlobal7Report &dlg = pesquisa();
    dlg.parametrosPesquisa.Sql = sqlPesquisaProduto();
    const std::unique_ptr<QStringList> escolhidos = dlg.Open();
    if (!escolhidos || escolhidos->isEmpty())
        return;
    bool ok = false;
    const double codigo = QLocale().toDouble(escolhidos->first().trimmed(), &ok);
    if (!ok)
        throw r20::GeneralError(QStringLiteral("'%1' is not a valid floating point value")
                                    .arg(escolhidos->first()));
    edtProduto->setValue(codigo);
    edtProdutoExit(edtProduto);
}

QString TF_RRastreabilidadeSinteseDesossaV6::verificaProduto()
{
    const long double valor = edtProduto->Value();
    if (valor == 0) {
        txtProduto->setText(QStringLiteral("<Todos>"));
        return QString();
    }
    // A refused code leaves no description beside it: the page header would
    // otherwise name a product the report did not filter by.
    if (valor < 0) {
        txtProduto->clear();
        return QStringLiteral(
            "ATENÇÃO! Código de produto inválido. Use 0 para todos os produtos.");
    }
    const TaggedValue descricao =
        BuscaValorCampo(QStringLiteral("VALTO_VEN.PRODUTO"), QStringLiteral("DESCRICAO"),
                        QStringLiteral("CODIGO_PRODUTO"), QString(),
                        TaggedValue::fromDouble(double(valor)));
    if (descricao.isNull()) {
        txtProduto->clear();
        return QStringLiteral("ATENÇÃO! Produto não localizado. Por favor verifique.");
    }
    txtProduto->setText(descricao.toString());
    return QString();
}

void TF_RRastreabilidadeSinteseDesossaV6::edtProdutoExit(QObject *)
{
    const QString erro = verificaProduto();
    if (!erro.isEmpty()) {
        r20::UiServices::message(this, QMessageBox::Critical, QString(), erro);
        throw r20::SilentAbort();
    }
}
