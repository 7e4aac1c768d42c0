// TF_RRastreabilidadeSinteseDesossaV6: the filter dialog of the report
// "R20 - Rastreabilidade - Sintese de Produção (Desossa)". It owns the
// report's data sets and its definition ppRelatorio, stages the filters in
// VALTO.CLAUSULA_IN, runs the band logic while the report generates and
// sends the report to the preview window, the printer or a PDF file.
//
// Every query runs on the session connection of Global_Library, which must
// be open before the form is shown or an action runs.
#pragma once

#include "common/ReportOutput.h"
#include "forms/TCF_Print_Form7.h"

#include <QDate>
#include <QMap>
#include <functional>
#include <memory>

class ClientDataSet;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class TNumEdit;

namespace r20 {
class Query;
}
namespace r20::engine {
class Band;
class Document;
class Report;
struct PdfOptions;
} // namespace r20::engine
namespace r20::reports {
class ClientDataSetRowSource;
struct EntradasFilters;
} // namespace r20::reports

class TF_RRastreabilidadeSinteseDesossaV6 : public TCF_Print_Form7
{
    Q_OBJECT
public:
    explicit TF_RRastreabilidadeSinteseDesossaV6(QWidget *parent = nullptr);
    ~TF_RRastreabilidadeSinteseDesossaV6() override;

    // Controls, in tab order; each control's objectName is its member's name.
    QComboBox *dblLinhaProducao = nullptr;
    QDateEdit *dtDataInicio = nullptr;
    QDateEdit *dtDataFim = nullptr;
    QCheckBox *cbFiltrarDataProducao = nullptr;
    QDateEdit *dtDataAbateInicio = nullptr;
    QDateEdit *dtDataAbateFim = nullptr;
    QCheckBox *cbFiltrarDataAbate = nullptr;
    QCheckBox *cbTraseiro = nullptr;
    QCheckBox *cbPontaAgulha = nullptr;
    QCheckBox *cbDianteiro = nullptr;
    QPlainTextEdit *edtOrdemProducao = nullptr;
    QPlainTextEdit *edtDestinos = nullptr;
    TNumEdit *edtProduto = nullptr;
    QCheckBox *chkTotalizarPorHabilitacao = nullptr;
    QCheckBox *chkAssinaturas = nullptr;
    QCheckBox *ChkOpsSemSaida = nullptr; // hidden, always checked
    QToolButton *btnOrdemProducao = nullptr;
    QToolButton *b_pesquisaDestino = nullptr;
    QToolButton *btnProduto = nullptr;
    QLabel *lblOrdemProducao = nullptr;
    QLabel *lblDestinos = nullptr;
    QLabel *txtProduto = nullptr;

    // The report's data (all rows in memory once open). The main data set
    // is read a range of orders at a time while the pages are made; asked
    // for here while the action runs, it reads every range left first.
    ClientDataSet &cds_LinhaProducao();
    ClientDataSet &cds_Relatorio();
    ClientDataSet &cds_RelEntradas();
    ClientDataSet &cds_RelEntrTotalPorHabilit();
    r20::engine::Report &ppRelatorio();

    // The selected line key: ID_LINHA_PRODUCAO of the chosen row, 0 for
    // "<Todas>". Setting a key the list lacks raises GeneralError.
    int selectedLinha() const;
    void setSelectedLinha(int idLinhaProducao);

    // Filter state (1 = the filter applies).
    qint16 filtrarDataProducao() const { return m_filtrarDataProducao; }
    qint16 filtrarDataAbate() const { return m_filtrarDataAbate; }
    qint16 filtrarTipoPeca() const { return m_filtrarTipoPeca; }
    qint16 filtrarDestino() const { return m_filtrarDestino; }
    qint16 filtrarOrdemProducao() const { return m_filtrarOrdemProducao; }
    bool ImprimiDataEmissao() const { return m_imprimiDataEmissao; }

    // 1 when entries are totalled by piece type and enablement, else 0.
    int AgrupaEntradasPorHabilitacao() const;

    // What showing the form does: reloads the lines, clears staging key 1,
    // line "<Todas>", dates today/today and yesterday/yesterday from the
    // server clock, enabling rule re-applied to the check boxes.
    void FormShow();

    // Staging (keys of VALTO.CLAUSULA_IN: 1 orders, 2 piece types,
    // 3 destinations, 4 orders with entries but no outputs).
    // A memo line that is not an integer raises GeneralError
    // "'<line>' is not a valid integer value"; lines before it stay staged.
    void InsereOrdemProducao();
    void InsereOrdensProducaoPeriodo();
    void InsereDestinos();
    void InsereTiposPeca();
    void InsereOpsSemSaida();
    // After staging: typed orders (when `ordensTyped`) and destinations
    // the plant does not have raise GeneralError naming them, so the report
    // is never headed with a value it did not find.
    void checkTypedValues(bool ordensTyped);

    // What the action does before the output: the filters staged, the
    // issue-date switch read, the main data set and the entries of its first
    // order opened. For files (`arquivos`) nobody waits for page 1: the
    // orders are read in full-size ranges from the first, which pays fewer
    // statements than the small first ranges a preview needs.
    void prepareRelatorio(bool arquivos = false);
    // Binds the main statement's filters as the action does (every
    // parameter but the range of orders), after the staging.
    void bindRelatorio(r20::Query &q) const;
    // The whole action to a PDF file (batch mode): no window opens.
    // The path is checked before anything runs: an existing file that is
    // not a PDF is replaced only when `forcar`, the plant's own database
    // files never. Returns the number of pages written.
    int exportPdf(const QString &path, bool forcar = false);
    // The form's print action (B_Imprime) without the print dialog, for
    // unattended runs: the document goes to the print queue `fila` with
    // `copias` copies. Returns the number of pages sent (copies included).
    int printToQueue(const QString &fila, int copias);

    // The files one run of the action writes (batch mode, the preview's
    // save and export): a PDF, an archival PDF/A, files of the report's
    // rows (the spreadsheet), or a PDF and files of the rows of the same data.
    struct Exportacao
    {
        QString pdf;       // empty: no PDF
        bool pdfA = false; // the PDF as PDF/A-1b with its metadata
        // The files of the report's rows (outputs of route Rows, written by
        // kRelatorioRowsOutputs) by output; an empty path: none.
        QMap<r20::ReportOutputKind, QString> arquivos;
        bool forcar = false; // replace a file of another kind (never the plant's)
        // Signs the PDF as it is written (r20-sign): a PKCS#12 file or
        // nss:NICKNAME, the role (supervisor, inspetor) and, for nss:, the
        // NSS database's folder. The PDF takes its path only once signed.
        QString certificado;
        QString papel;
        QString nssDir;

        // Whether a file of the report's rows is asked for.
        bool hasRowsFiles() const
        {
            for (const QString &path : arquivos)
                if (!path.isEmpty())
                    return true;
            return false;
        }
    };
    // Checks every path before anything runs (as exportPdf), prepares the
    // report once with the form's current filters and writes the files;
    // each replaces its path whole or not at all. Returns the number of
    // PDF pages written (0 without a PDF). GeneralError when no file is
    // named or two name the same file.
    int exportFiles(const Exportacao &saida);
    // The archival PDF's metadata for the document last generated from
    // ppRelatorio (its filter captions are the subject): title, the
    // session's user as author, the company, the server's clock as the
    // creation time. For a caller that writes an already generated document
    // (the preview's save) with writePdf.
    // The company's city, where its signatures say they were made; empty
    // when the plant has none.
    QString signingLocation();
    void fillPdfA(r20::engine::PdfOptions &options);
    // For the preview window's save and export, with the report it shows
    // (call them once its generation has finished or stopped: they read the
    // data sets the pages came from and re-open the entries). `forcar`:
    // the user confirmed replacing the file; the plant's files are refused
    // whatever it says. Both replace the file whole or not at all and raise
    // EngineError with the reason.
    // `document` (generated from ppRelatorio) as a PDF or PDF/A; returns
    // the number of pages written.
    int writePdf(const r20::engine::Document &document, const QString &path, bool pdfA, bool forcar);
    // The rows of the data sets as they are (no query of the main data
    // set runs again) as the file of `kind`, an output of route Rows
    // (kRelatorioRowsOutputs); GeneralError for another, or when no report
    // was prepared. The warning to give (texts cut to fit), empty when none.
    QString writeRows(r20::ReportOutputKind kind, const QString &path, bool forcar);
    // writeRows of the spreadsheet.
    QString writeXlsx(const QString &path, bool forcar);
    // The rows the bands print, for the writers of kRelatorioRowsOutputs:
    // every row of the main data set in order (`saida`: the data set and
    // the row), what its ranges have left read first, and before each
    // order's first row the entries its header opens (`ordem`: the order
    // and the data set that prints them, the totals by piece type and
    // enablement when AgrupaEntradasPorHabilitacao() is 1). GeneralError
    // when no report was prepared.
    void walkRows(const std::function<void(int ordem, const ClientDataSet &entradas)> &ordem,
                  const std::function<void(const ClientDataSet &relatorio, int row)> &saida);

    // Handlers.
    void cbFiltrarDataProducaoClick(QObject *Sender);
    void cbFiltrarDataAbateClick(QObject *Sender);
    void btnOrdemProducaoClick(QObject *Sender);
    void edtOrdemProducaoExit(QObject *Sender);
    void b_pesquisaDestinoClick(QObject *Sender);
    void edtDestinosExit(QObject *Sender);
    void btnProdutoClick(QObject *Sender);
    // The product check: 0 shows "<Todos>"; a known code shows its
    // description in txtProduto; a negative or unknown code clears it and
    // returns the message that refuses it ("ATENÇÃO! Produto não localizado.
    // Por favor verifique." for an unknown one). Empty when accepted.
    QString checkProduto();
    // The product check with its error box; a refused code ends the current
    // action silently (r20::SilentAbort). Preview and print run it again
    // before anything is staged, and the PDF mode refuses the code with
    // GeneralError.
    void edtProdutoExit(QObject *Sender);
    void ppRelatorioBeforePrint(r20::engine::Report &Sender);
    void ppGroupHeaderBand3BeforeGenerate(r20::engine::Band &Sender);
    void ppDetailBand2BeforePrint(r20::engine::Band &Sender);

    // The searches' statements (sql::pesquisa* in RelatorioSql), the order
    // search's for the current filters (dates written as the backend's
    // literals, the line key as a number).
    QString sqlPesquisaOrdemProducao() const;
    static QString sqlPesquisaDestino();
    static QString sqlPesquisaProduto();

protected:
    // Preview (any sender but B_Imprime) or printer (B_Imprime).
    void B_VisualizaClick(QObject *Sender) override;
    // The preview's proposed file names carry the production period.
    void PreparaVisualizacao(TCF_Preview7 &Preview) override;
    void B_ImprimeClick(QObject *Sender) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createFilterControls();
    void createListControls();
    void createOptionControls();
    void wireControls();
    void HabilitaDataProducao(bool enabled);
    void HabilitaDataAbate(bool enabled);
    void enableDatePair(QDateEdit *first, QDateEdit *last, qint16 &flag, bool enabled);
    void readDataEmissao();
    void openEntradas(int op, const QDateTime &dataProducao);
    r20::reports::EntradasFilters entradasFilters() const;
    void loadLinhas();
    double valorProduto() const;
    qint32 codigoProduto() const;

    struct Data;
    std::unique_ptr<Data> d;

    qint16 m_filtrarDataProducao = 0;
    qint16 m_filtrarDataAbate = 0;
    qint16 m_filtrarTipoPeca = 0;
    qint16 m_filtrarDestino = 0;
    qint16 m_filtrarOrdemProducao = 0;
    bool m_imprimiDataEmissao = false;
    // Set by printToQueue() around its click: the queue that replaces the dialog.
    QString m_unattendedQueue;
    int m_unattendedCopies = 1;
    int m_pagesSent = 0;
};

// The latest report form opened by the report entry; null when none or after
// a modal form was destroyed.
extern TF_RRastreabilidadeSinteseDesossaV6 *F_RRastreabilidadeSinteseDesossaV6;
