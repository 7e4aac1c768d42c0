// One run of the report's action: the main and entry data sets, the band
// logic while the report generates, and its outputs (preview, printer,
// PDF, PDF/A, spreadsheet).
#include "TF_RRastreabilidadeSinteseDesossaV6_p.h"

#include "RelatorioOutputs.h"
#include "RelatorioSql.h"

#include "engine/DisplayList.h"
#include "engine/PdfExport.h"
#include "engine/TextMeasurer.h"
#include "engine/ui/PrintJob.h"
#include "forms/TCF_Preview7.h"
#include "forms/TNumEdit.h"
#include "forms/UiServices.h"
#include "session/Connection.h"
#include "session/DatabaseHelpers.h"
#include "session/Dialect.h"
#include "session/Errors.h"
#include "session/Global_Library.h"
#include "session/TaggedValue.h"

#include "common/RenameOver.h"
#include "common/TempFileCleanup.h"
#include "signing/SignProgram.h"
#include "signing/SigningError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QToolButton>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signed PDF takes its path as any other output would: the old file's
// permissions, or the process's default for a new one.
void takeThePlaceOf(const QString &temporary, const QString &target)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    struct stat old
    {};
    mode_t mode = 0;
    if (::stat(to.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(from.constData(), mode);
    if (const int error = r20::renameOver(from.toStdString(), to.toStdString()))
        throw r20::GeneralError(QStringLiteral("Não foi possível gravar \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(target),
                                         QString::fromLocal8Bit(std::strerror(error))));
}

using namespace r20::reports::form;
namespace sql = r20::reports::sql;

// The files of a SQLite plant (with its journal and write-ahead log), which
// no output may replace; none for a server.
QStringList plantFiles()
{
    r20::Connection &c = session();
    if (!c.connected() || c.dialect().backend() != r20::Backend::Sqlite)
        return {};
    const QString banco = c.sqlDatabase().databaseName();
    if (banco.isEmpty() || banco == QLatin1String(":memory:"))
        return {};
    return {banco, banco + QStringLiteral("-journal"), banco + QStringLiteral("-wal"),
            banco + QStringLiteral("-shm")};
}

// The writer of a file of the report's rows; another kind is the caller's slip.
const r20::reports::RelatorioRowsOutput &rowsOutput(r20::ReportOutputKind kind)
{
    const r20::reports::RelatorioRowsOutput *output = r20::reports::relatorioRowsOutput(kind);
    if (!output)
        throw r20::GeneralError(QStringLiteral("A saída %1 não é um arquivo das linhas do relatório.")
                                    .arg(QString::fromUtf8(r20::reportOutput(kind).name)));
    return *output;
}

// A file one run writes, named as the messages name it ("o PDF").
struct Arquivo
{
    QString nome;
    QString path;
    const r20::reports::RelatorioRowsOutput *rows; // null: the PDF
};

// Every file `saida` asks for: the PDF first, then the rows' files in the
// outputs' order. Two that are one file are refused: only the last written
// would be left.
QList<Arquivo> arquivosDe(const TF_RRastreabilidadeSinteseDesossaV6::Exportacao &saida)
{
    QList<Arquivo> arquivos;
    if (!saida.pdf.isEmpty())
        arquivos.append({QStringLiteral("o PDF"), saida.pdf, nullptr});
    for (auto it = saida.arquivos.cbegin(); it != saida.arquivos.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const r20::reports::RelatorioRowsOutput &rows = rowsOutput(it.key());
        arquivos.append({QString::fromUtf8(rows.nome), it.value(), &rows});
    }
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        for (qsizetype j = i + 1; j < arquivos.size(); ++j) {
            if (QFileInfo(arquivos[i].path).absoluteFilePath() != QFileInfo(arquivos[j].path).absoluteFilePath())
                continue;
            QString primeiro = arquivos[i].nome;
            primeiro[0] = primeiro[0].toUpper();
            throw r20::GeneralError(QStringLiteral("%1 e %2 não podem ser o mesmo arquivo: \"%3\".")
                                        .arg(primeiro, arquivos[j].nome, QDir::toNativeSeparators(arquivos[i].path)));
        }
    }
    return arquivos;
}

// `prefix` and "a, b, c" of the memo's non-blank lines, trimmed; the
// label's caption when the memo is blank. A list wider than the room right
// of the caption's left edge keeps as many whole entries as fit and ends
// with the number left out, "1001, 1002 (+50)", so a reader knows the
// printed list is incomplete.
QString listCaption(const QString &prefix, const QPlainTextEdit *memo, const QLabel *label,
                    const r20::engine::ReportObject &object, double usableWidth)
{
    if (memo->toPlainText().trimmed().isEmpty())
        return prefix + label->text();
    QStringList parts;
    for (const QString &line : memoLines(memo))
        if (!line.trimmed().isEmpty())
            parts << line.trimmed();
    const QString whole = prefix + parts.join(QStringLiteral(", "));
    const double room = usableWidth - object.box.left();
    r20::engine::TextMeasurer measurer;
    if (measurer.width(object.font, whole) <= room)
        return whole;
    auto clipped = [&](qsizetype k) {
        const QString rest = QStringLiteral("(+%1)").arg(parts.size() - k);
        return k == 0 ? prefix + rest
                      : prefix + parts.mid(0, k).join(QStringLiteral(", ")) + QLatin1Char(' ')
                            + rest;
    };
    // The widest cut that fits; the width grows with the entries kept.
    qsizetype fits = 0, overflows = parts.size();
    while (overflows - fits > 1) {
        const qsizetype middle = (fits + overflows) / 2;
        if (measurer.width(object.font, clipped(middle)) <= room)
            fits = middle;
        else
            overflows = middle;
    }
    return clipped(fits);
}

} // namespace

// ---------------------------------------------------------------- data sets

r20::reports::EntradasFilters TF_RRastreabilidadeSinteseDesossaV6::entradasFilters() const
{
    r20::reports::EntradasFilters f;
    f.linha = selectedLinha();
    f.agrupar = AgrupaEntradasPorHabilitacao();
    f.filtrarDataAbate = m_filtrarDataAbate;
    f.abateInicial = dtDataAbateInicio->date();
    f.abateFinalSeguinte = nextDay(dtDataAbateFim);
    f.filtrarDestino = m_filtrarDestino;
    f.produto = codigoProduto();
    return f;
}

void TF_RRastreabilidadeSinteseDesossaV6::openEntradas(int op, const QDateTime &dataProducao)
{
    // Only the entries of the sub-report that prints are read; the other
    // data set stays open with no rows (its sub-report is hidden for the
    // order, so nothing of it prints). The date is the main row's own
    // value, time included, so that it meets the output lots' production
    // date exactly. Fetched again when a filter changed since (the
    // grouping choice picks the statement).
    const r20::reports::EntradasFilters filters = entradasFilters();
    const bool grouped = filters.agrupar == 1;
    r20::reports::RelatorioEntradas &entradas = d->entradas[grouped ? 1 : 0];
    if (!entradas.isStarted() || entradas.filters() != filters)
        entradas.start(session(), filters);
    // One chunk of entries per range of the main data set read so far: the
    // ranges' orders are the ones whose pages come next.
    const QList<int> &starts = d->relatorioChunks.chunkStarts();
    for (int c = entradas.chunkCount(); c < starts.size(); ++c)
        entradas.appendChunk(r20::reports::relatorioOrdens(d->cds_Relatorio, starts.at(c),
                                                           c + 1 < starts.size() ? starts.at(c + 1) : -1));
    ClientDataSet &shown = grouped ? d->cds_RelEntrTotalPorHabilit : d->cds_RelEntradas;
    ClientDataSet &hidden = grouped ? d->cds_RelEntradas : d->cds_RelEntrTotalPorHabilit;
    hidden.loadRows(grouped ? sql::relEntradasColumns() : sql::relEntrTotalPorHabilitColumns(), {});
    entradas.open(op, dataProducao, shown);
}

void TF_RRastreabilidadeSinteseDesossaV6::prepareRelatorio(bool arquivos)
{
    // The orders typed in the memo; with none (or a lone 0), every order of
    // the line and periods, staged by InsereOrdensProducaoPeriodo below.
    const QString ordens = edtOrdemProducao->toPlainText().trimmed();
    if (!ordens.isEmpty() && ordens != QLatin1String("0")) {
        InsereOrdemProducao();
        m_filtrarOrdemProducao = 1;
    } else {
        LimpaClausulaIn(1);
        m_filtrarOrdemProducao = 0;
    }
    // The issue-date switch, then the rest of the staging: the orders of the
    // line and periods (when none were typed), destinations, piece types,
    // and the orders without outputs when ChkOpsSemSaida is checked.
    readDataEmissao();
    InsereOrdensProducaoPeriodo();
    InsereDestinos();
    checkTypedValues(!ordens.isEmpty() && ordens != QLatin1String("0"));
    InsereTiposPeca();
    if (ChkOpsSemSaida->isChecked())
        InsereOpsSemSaida();

    // The main data set, on its first row: the first range of orders now,
    // the others as the pages reach them (or an output asks for every row).
    d->cds_Relatorio.close();
    d->releaseQueries();
    using r20::reports::RelatorioChunks;
    const int ordensPorFaixa = RelatorioChunks::ordensPerChunk(session().dialect().backend());
    d->relatorioChunks.start(
        session(), [this](r20::Query &q) { bindRelatorio(q); }, d->cds_Relatorio,
        arquivos ? ordensPorFaixa : RelatorioChunks::kOrdensInFirstChunk, ordensPorFaixa);
    d->PipelineRelatorio.setReadMore([this] { return d->relatorioChunks.readNext(); });

    // The entries of the first order (order 0 and the zero date when the
    // main data set is empty: the entries then open empty).
    d->cds_RelEntradas.close();
    d->cds_RelEntrTotalPorHabilit.close();
    ClientDataSet &rel = d->cds_Relatorio;
    const bool noRows = rel.recordCount() == 0;
    openEntradas(noRows ? 0 : rel.fieldByName(QStringLiteral("OP")).asInteger(),
                 noRows ? fromDayCount(0) : rel.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime());
}

void TF_RRastreabilidadeSinteseDesossaV6::bindRelatorio(r20::Query &q) const
{
    q.bindDate(QStringLiteral("DATA_INICIAL"), dtDataInicio->date());
    q.bindDate(QStringLiteral("DATA_FINAL_SEGUINTE"), nextDay(dtDataFim));
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), selectedLinha());
    q.bindInt16(QStringLiteral("FILTRAR_DATA_PRODUCAO"), m_filtrarDataProducao);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), nextDay(dtDataAbateFim));
    q.bindInt16(QStringLiteral("FILTRAR_TIPO_PECA"), m_filtrarTipoPeca);
    q.bindInt16(QStringLiteral("FILTRAR_DESTINO"), m_filtrarDestino);
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), m_filtrarDataAbate);
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), codigoProduto());
}

// ---------------------------------------------------------------- action

void TF_RRastreabilidadeSinteseDesossaV6::B_ImprimeClick(QObject *Sender) { B_VisualizaClick(Sender); }

void TF_RRastreabilidadeSinteseDesossaV6::B_VisualizaClick(QObject *Sender)
{
    // The field's own check runs when the focus leaves it, but the focus may
    // have left with the check refused (Tab moves on after the message): the
    // action checks again and stops the same way.
    edtProdutoExit(edtProduto);
    prepareRelatorio();
    // The main query goes whatever happens to the output.
    const auto release = qScopeGuard([this] { d->releaseQueries(); });
    if (Sender == B_Imprime && !m_unattendedQueue.isEmpty()) {
        // A bad setting stops the print before the report is made.
        const int timeout = TGlobal_Library::printTimeoutSeconds();
        const auto document = d->ppRelatorio.generate();
        m_pagesSent =
            r20::engine::PrintJob::printUnattended(*document, m_unattendedQueue, m_unattendedCopies, timeout);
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
        writePdf(document, path, archival, true);
    };
    exports.signingLocation = signingLocation();
    for (const r20::reports::RelatorioRowsOutput &o : r20::reports::kRelatorioRowsOutputs)
        exports.exportRows[o.kind] = [this, &Preview, kind = o.kind](const QString &path) {
            if (const QString warning = writeRows(kind, path, true); !warning.isEmpty())
                r20::UiServices::message(&Preview, QMessageBox::Warning, QString(), warning);
        };
    Preview.setExports(exports);
}

int TF_RRastreabilidadeSinteseDesossaV6::exportPdf(const QString &path, bool forcar)
{
    if (path.isEmpty())
        throw r20::GeneralError(QStringLiteral("Nenhum arquivo PDF foi informado."));
    Exportacao saida;
    saida.pdf = path;
    saida.forcar = forcar;
    return exportFiles(saida);
}

QString TF_RRastreabilidadeSinteseDesossaV6::signingLocation()
{
    const TaggedValue cidade = BuscaValorCampo(QStringLiteral("VALTO_FIS.EMPRESA"), QStringLiteral("CIDADE"),
                                               QStringLiteral("CODIGO_EMPRESA"), QString(), EmpresaAtual());
    return cidade.isNull() ? QString() : cidade.toString().trimmed();
}

void TF_RRastreabilidadeSinteseDesossaV6::fillPdfA(r20::engine::PdfOptions &options)
{
    options.pdfA = true;
    options.title = QStringLiteral("R20 - Rastreabilidade - Síntese de Produção (Desossa)");
    options.author = session().userName();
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

int TF_RRastreabilidadeSinteseDesossaV6::writePdf(const r20::engine::Document &document, const QString &path,
                                                  bool pdfA, bool forcar)
{
    r20::engine::PdfOptions options;
    options.output = r20::engine::pdfOutputRules(forcar, plantFiles());
    if (pdfA)
        fillPdfA(options);
    else
        options.title = QStringLiteral("R20");
    return r20::engine::writePdf(document, path, options);
}

QString TF_RRastreabilidadeSinteseDesossaV6::writeRows(r20::ReportOutputKind kind, const QString &path, bool forcar)
{
    const r20::reports::RelatorioRowsOutput &output = rowsOutput(kind);
    return output.write(*this, path, output.rules(forcar, plantFiles()));
}

QString TF_RRastreabilidadeSinteseDesossaV6::writeXlsx(const QString &path, bool forcar)
{
    return writeRows(r20::ReportOutputKind::Xlsx, path, forcar);
}

void TF_RRastreabilidadeSinteseDesossaV6::walkRows(
    const std::function<void(int ordem, const ClientDataSet &entradas)> &ordem,
    const std::function<void(const ClientDataSet &relatorio, int row)> &saida)
{
    if (!d->cds_Relatorio.active())
        throw r20::GeneralError(QStringLiteral("O relatório ainda não foi gerado."));
    // The rows the bands print: every row of the main data set, and under
    // each order (a run of rows with one O.P., as the order's group breaks)
    // the entries its header opens for its first row.
    d->relatorioChunks.readRest();
    const bool grouped = AgrupaEntradasPorHabilitacao() == 1;
    const ClientDataSet &rel = d->cds_Relatorio;
    const QString op = QStringLiteral("OP");
    for (int row = 0; row < rel.recordCount(); ++row) {
        if (row == 0 || rel.value(row, op) != rel.value(row - 1, op)) {
            const int numero = rel.value(row, op).toInt();
            openEntradas(numero, rel.value(row, QStringLiteral("DATA_PRODUCAO")).toDateTime());
            ordem(numero, grouped ? d->cds_RelEntrTotalPorHabilit : d->cds_RelEntradas);
        }
        saida(rel, row);
    }
}

int TF_RRastreabilidadeSinteseDesossaV6::exportFiles(const Exportacao &saida)
{
    if (saida.pdf.isEmpty() && !saida.hasRowsFiles())
        throw r20::GeneralError(QStringLiteral("Nenhum arquivo de saída foi informado."));
    const QList<Arquivo> arquivos = arquivosDe(saida);
    // Refused before any staging or query: a wrong path costs nothing.
    for (const Arquivo &a : arquivos)
        r20::engine::checkOutputPath(a.path, a.rows ? a.rows->rules(saida.forcar, plantFiles())
                                                    : r20::engine::pdfOutputRules(saida.forcar, plantFiles()));
    const bool sign = !saida.certificado.isEmpty() && !saida.pdf.isEmpty();
    if (sign) {
        if (!chkAssinaturas->isChecked())
            throw r20::GeneralError(
                QStringLiteral("O documento sem as linhas de assinatura não pode ser assinado (ASSINATURAS=0)."));
        // A signed PDF takes its path by a rename: a pipe, a device or the
        // standard output cannot be its place.
        if (QFileInfo::exists(saida.pdf) && !QFileInfo(saida.pdf).isFile())
            throw r20::GeneralError(QStringLiteral("Um PDF assinado só pode ser gravado num arquivo comum, não em \"%1\".")
                                        .arg(QDir::toNativeSeparators(saida.pdf)));
        if (r20::signing::signProgram().isEmpty())
            throw r20::GeneralError(QStringLiteral("O programa r20-sign não foi encontrado: instale o pacote "
                                                   "r20-tools para assinar documentos."));
    }
    // The product check without its message box: nobody is there to answer it.
    if (const QString error = checkProduto(); !error.isEmpty())
        throw r20::GeneralError(error);
    prepareRelatorio(true);
    const auto release = qScopeGuard([this] { d->releaseQueries(); });
    // A signed PDF is written and signed beside its path, and takes it only
    // once signed: a refused certificate leaves the old file as it was.
    QString pdf = saida.pdf;
    std::unique_ptr<QTemporaryFile> unsignedPdf;
    std::unique_ptr<r20::TempFileGuard> tempGuard;
    // Through a link, the file it names takes the signed PDF.
    const QString signedPath =
        sign && QFileInfo::exists(saida.pdf) ? QFileInfo(saida.pdf).canonicalFilePath() : saida.pdf;
    if (sign) {
        const QFileInfo target(signedPath);
        unsignedPdf = std::make_unique<QTemporaryFile>(
            target.absoluteDir().filePath(QStringLiteral(".%1.r20-sign-XXXXXX").arg(target.fileName())));
        if (!unsignedPdf->open())
            throw r20::GeneralError(QStringLiteral("Não foi possível criar um arquivo temporário ao lado de \"%1\": %2")
                                        .arg(QDir::toNativeSeparators(saida.pdf), unsignedPdf->errorString()));
        pdf = unsignedPdf->fileName();
        unsignedPdf->close();
        tempGuard = std::make_unique<r20::TempFileGuard>(QFile::encodeName(pdf).constData());
    }
    int pages = 0;
    if (!saida.pdf.isEmpty()) {
        // Each page written as it is made: a batch PDF needs no more memory
        // for a year than for a day. The archival metadata holds the filters
        // as the header prints them, known once the generation has started.
        r20::engine::PdfOptions options;
        options.output = r20::engine::pdfOutputRules(saida.forcar, plantFiles());
        options.title = QStringLiteral("R20");
        if (saida.pdfA)
            options.completeAtFirstPage = [this](r20::engine::PdfOptions &o) { fillPdfA(o); };
        pages = r20::engine::writePdf(d->ppRelatorio, pdf, options);
    }
    if (sign) {
        try {
            r20::signing::signWithProgram(pdf, {saida.certificado, saida.papel, signingLocation(), saida.nssDir});
        } catch (const r20::signing::SigningError &e) {
            throw r20::GeneralError(e.message() + QStringLiteral(" O PDF não foi gravado."));
        }
        takeThePlaceOf(pdf, signedPath);
        unsignedPdf->setAutoRemove(false);
    }
    for (const Arquivo &a : arquivos)
        if (a.rows)
            if (const QString warning = writeRows(a.rows->kind, a.path, saida.forcar); !warning.isEmpty())
                // Nobody to show a box to: the batch's own output says it.
                std::fprintf(stderr, "R20: aviso: %s\n", warning.toUtf8().constData());
    return pages;
}

int TF_RRastreabilidadeSinteseDesossaV6::printToQueue(const QString &fila, int copias)
{
    if (fila.isEmpty())
        throw r20::GeneralError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    // The product check without its message box: nobody is there to answer it.
    if (const QString error = checkProduto(); !error.isEmpty())
        throw r20::GeneralError(error);
    m_unattendedQueue = fila;
    m_unattendedCopies = copias;
    m_pagesSent = 0;
    const auto clearQueue = qScopeGuard([this] { m_unattendedQueue.clear(); });
    B_ImprimeClick(B_Imprime);
    return m_pagesSent;
}

// ---------------------------------------------------------------- band logic

void TF_RRastreabilidadeSinteseDesossaV6::ppRelatorioBeforePrint(r20::engine::Report &Sender)
{
    auto object = [&Sender](const char *name) {
        r20::engine::ReportObject *o = Sender.findObject(QLatin1String(name));
        if (!o)
            throw r20::GeneralError(QStringLiteral("Objeto %1 não encontrado no relatório.")
                                        .arg(QLatin1String(name)));
        return o;
    };
    const QString dateFormat = shortDateFormat();

    r20::engine::ReportObject *logo = object("ppImage1");
    if (logo->visible && logo->tag == 0) {
        logo->tag = 1;
        try {
            logo->image = CarregaLogotipoEmpresa();
        } catch (...) {
            // A logo that cannot be read leaves the area blank.
        }
    }
    const bool signatures = chkAssinaturas->isChecked();
    for (const char *name : {"ppLineAssinatura1", "ppLineAssinatura2", "ppLabelAssinatura1",
                             "ppLabelAssinatura2"})
        object(name)->visible = signatures;
    object("ppLabelEmissao")->visible = m_imprimiDataEmissao;
    object("ppSystemVariableEmissao")->visible = m_imprimiDataEmissao;

    object("ppLabel20")->caption =
        QStringLiteral("Linha de Produção: ") + dblLinhaProducao->currentText();

    QString dates;
    if (m_filtrarDataProducao == 1)
        dates = QStringLiteral("Data Produção: ") + dtDataInicio->date().toString(dateFormat)
                + QStringLiteral(" A ") + dtDataFim->date().toString(dateFormat);
    if (m_filtrarDataAbate == 1)
        dates = dates.trimmed() + QStringLiteral("   Data Abate: ")
                + dtDataAbateInicio->date().toString(dateFormat) + QStringLiteral(" A ")
                + dtDataAbateFim->date().toString(dateFormat);
    object("ppLabel24")->caption = dates;

    const double width = Sender.page.printableWidth();
    r20::engine::ReportObject *ordens = object("ppLabel16");
    ordens->caption = listCaption(QStringLiteral("Ordem Produção: "), edtOrdemProducao,
                                  lblOrdemProducao, *ordens, width);
    r20::engine::ReportObject *destinos = object("pplbldestino");
    destinos->caption = listCaption(QStringLiteral("Destino: "), edtDestinos, lblDestinos,
                                    *destinos, width);

    QString tiposPeca = QStringLiteral("Tipo Peça: ");
    if (cbTraseiro->isChecked())
        tiposPeca += QStringLiteral(" Traseiro / ");
    if (cbPontaAgulha->isChecked())
        tiposPeca += QStringLiteral(" Ponta de Agulha / ");
    if (cbDianteiro->isChecked())
        tiposPeca += QStringLiteral(" Dianteiro");
    object("pplblTipoPeca")->caption = tiposPeca;

    const QString produto = edtProduto->Value() != 0
                                ? edtProduto->text() + QStringLiteral(" - ") + txtProduto->text()
                                : QStringLiteral("<Todos>");
    object("ppLblProduto")->caption = QStringLiteral("Produto: ") + produto;
}

void TF_RRastreabilidadeSinteseDesossaV6::ppGroupHeaderBand3BeforeGenerate(r20::engine::Band &)
{
    ClientDataSet &rel = d->cds_Relatorio;
    openEntradas(rel.fieldByName(QStringLiteral("OP")).asInteger(),
                 rel.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime());
    const bool grouped = chkTotalizarPorHabilitacao->isChecked();
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppSubReport1")))
        o->visible = !grouped;
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppSubRptRelEntrTotalPorHabilit")))
        o->visible = grouped;
}

void TF_RRastreabilidadeSinteseDesossaV6::ppDetailBand2BeforePrint(r20::engine::Band &)
{
    const QString descricao =
        d->cds_RelEntradas.fieldByName(QStringLiteral("DESCRICAO")).asString();
    if (auto *o = d->ppRelatorio.findObject(QStringLiteral("ppDBMemoDescricaoMP")))
        o->font.setPointSizeF(descricao.size() <= 10 ? 8 : 6);
}
