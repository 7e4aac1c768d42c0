/*
 * Opens the report's form for the host, or drives the same form unseen to write files or to print.
 * The unseen modes share one path: the filter text is turned into settings of the form's own
 * controls, then the form exports or prints, and the number of records it matched is kept in a
 * process-wide variable. Bad filter values are refused by exceptions while the text is being read,
 * before the export or print call starts. The form of an unseen run lives only as long as that
 * call, so its record count is taken before it goes.
 */
#include "ReportEntry.h"

#include "TF_RRastreabilidadeSinteseDesossaV6.h"

#include "common/ReportOutput.h"
#include "forms/TNumEdit.h"
#include "forms/UiServices.h"
#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/LibraryOwned.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>

#include <limits>
#include <memory>

namespace r20::reports {

// The sign of the difference is dropped, so a local clock ahead or behind is treated alike. With
// the server at 12:00:00, local times from 09:00:00 to 15:00:00 agree, and 15:00:00.001 does not.
bool clocksAgree(const QDateTime &server, const QDateTime &local)
{
    // Compared in milliseconds, exactly: 0.125 of a day as a floating day
    // count would put a one-second margin at the mercy of rounding.
    constexpr qint64 kThreeHours = 3LL * 3600 * 1000;
    return qAbs(server.msecsTo(local)) <= kThreeHours;
}

void Ex_F_RRastreabilidadeSinteseDesossaV6(bool modal)
{
    auto *form = new TF_RRastreabilidadeSinteseDesossaV6();
    r20::owned::adopt(form);
    F_RRastreabilidadeSinteseDesossaV6 = form;

    // Both clocks are read before the branch, so a failing server clock raises its error in
    // modeless mode too, before the form is shown.
    const QDateTime server = DataHoraServidor();
    const QDateTime local = UiServices::now();
    if (!modal) {
        form->show();
        return;
    }
    // A modal form never outlives the call.
    QPointer<TF_RRastreabilidadeSinteseDesossaV6> guard(form);
    // Destroys the form on every way out of the modal path, an exception from exec included. It
    // works through the QPointer, which turns null if the form was deleted meanwhile, and deleting
    // null does nothing. It must be declared after the guard it refers to, so that it is destroyed
    // first.
    struct Destroy
    {
        QPointer<TF_RRastreabilidadeSinteseDesossaV6> &f;
        ~Destroy() { delete f.data(); }
    } destroy{guard};
    if (clocksAgree(server, local))
        form->exec();
    else
        UiServices::message(form, QMessageBox::Warning, QString(),
                            QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

namespace {

// Shared by the whole process: each run sets it to -1 and overwrites it only once its output has
// succeeded, so a failure during the run leaves -1 and not the count of an earlier report.
int g_lastRecordCount = -1;

// Accepts exactly "1" or "0"; "sim", "true" or an empty value raise an error naming the filter, so
// a typing mistake is not taken for off.
bool flag(const QString &name, const QString &value)
{
    if (value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("0"))
        return false;
    throw GeneralError(QStringLiteral("Filtro %1: esperado 0 ou 1, não '%2'").arg(name, value));
}

// Sets the date editor, refusing a date it cannot hold: QDateEdit would
// quietly move it to its nearest limit.
void setDate(QDateEdit *editor, const QString &name, const QString &value)
{
    // The pattern wants two-digit days and months and a four-digit year, and the date must exist:
    // 31/02/2024 gives an invalid date and is refused.
    const QDate d = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw GeneralError(
            QStringLiteral("Filtro %1: data inválida '%2' (use dd/mm/aaaa)").arg(name, value));
    if (d < editor->minimumDate() || d > editor->maximumDate())
        throw GeneralError(QStringLiteral("Filtro %1: data '%2' fora do intervalo aceito (%3 a %4)")
                               .arg(name, value,
                                    editor->minimumDate().toString(QStringLiteral("dd/MM/yyyy")),
                                    editor->maximumDate().toString(QStringLiteral("dd/MM/yyyy"))));
    editor->setDate(d);
}

// Whole decimal numbers only, blanks around them allowed. Empty text, "12,5" and "1.000" all fail,
// because QString::toLongLong takes no separators.
long long number(const QString &name, const QString &value)
{
    bool ok = false;
    const long long n = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw GeneralError(QStringLiteral("Filtro %1: número inválido '%2'").arg(name, value));
    return n;
}

// A line key or order number: 32-bit, never cut to fit.
int key(const QString &name, const QString &value)
{
    // Parsed as 64 bits first so that the range can be tested before narrowing: 2147483648 is read
    // correctly and then refused, where a direct cast would have changed its value.
    const long long n = number(name, value);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw GeneralError(QStringLiteral("Filtro %1: número fora do intervalo '%2'").arg(name, value));
    return int(n);
}

// Turns the comma list of a filter into the one-item-per-line text that the form's memos hold.
// Blank items vanish: "10, ,20" becomes two lines, 10 and 20.
QString lines(const QString &commaList)
{
    QStringList out;
    for (const QString &part : commaList.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out.join(QLatin1Char('\n'));
}

// An output's filter line (ReportOutput.h), read as the file modes take it.
void readOutputFilter(const r20::ReportOutput &o, const QString &name, const QString &value,
                      TF_RRastreabilidadeSinteseDesossaV6::Exportacao *output)
{
    // With no output to fill, as when printing, the line is still recognised and a switch is still
    // checked, but its value is dropped. One filter text can therefore serve both modes.
    switch (o.route) {
    case r20::ReportOutput::Route::Rows:
        // The file's path; an empty one asks for none.
        if (output)
            output->arquivos[o.kind] = value;
        return;
    case r20::ReportOutput::Route::Switch: { // PDF/A, the one switch
        const bool v = flag(name, value);
        if (output)
            output->pdfA = v;
        return;
    }
    // These routes have a filter key in the table yet may not be set by a line, so they leave the
    // switch and end in the same error as an unknown name.
    case r20::ReportOutput::Route::Document:
    case r20::ReportOutput::Route::Queue:
        break; // asked for by the export's own argument, not by a filter line
    }
    throw GeneralError(QStringLiteral("Filtro desconhecido: '%1'").arg(name));
}

// A report form, not shown, with its defaults changed by `filterText`.
// The output lines (FORCAR and the outputs' keys: PDFA, XLSX), which only
// the file modes read, go to `output` when asked for.
std::unique_ptr<TF_RRastreabilidadeSinteseDesossaV6>
filteredForm(const QString &filterText, TF_RRastreabilidadeSinteseDesossaV6::Exportacao *output = nullptr)
{
    auto form = std::make_unique<TF_RRastreabilidadeSinteseDesossaV6>();
    TF_RRastreabilidadeSinteseDesossaV6 &f = *form;
    // The form is never shown here, so no show event runs FormShow. It is called by hand to load
    // the production lines and set the default dates; without it LINHA would have no list to
    // search. It must come before the filters, which would otherwise be overwritten by the
    // defaults.
    f.FormShow();

    // The two-character break stands first in the pattern so that a Windows line end counts as one
    // break and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : filterText.split(lineBreak)) {
        if (line.trimmed().isEmpty())
            continue;
        // Only the first '=' separates name and value, so a value may hold others:
        // "XLSX=/tmp/a=b.xlsx" gives the path "/tmp/a=b.xlsx". Names are compared in upper case.
        // When a name is repeated the later line wins, since each line simply sets its control or
        // field again.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            throw GeneralError(QStringLiteral("Filtro sem '=': '%1'").arg(line));
        const QString name = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("LINHA"))
            f.setSelectedLinha(key(name, value));
        else if (name == QLatin1String("DATA_INICIO"))
            setDate(f.dtDataInicio, name, value);
        else if (name == QLatin1String("DATA_FIM"))
            setDate(f.dtDataFim, name, value);
        else if (name == QLatin1String("FILTRAR_DATA_PRODUCAO"))
            f.cbFiltrarDataProducao->setChecked(flag(name, value));
        else if (name == QLatin1String("DATA_ABATE_INICIO"))
            setDate(f.dtDataAbateInicio, name, value);
        else if (name == QLatin1String("DATA_ABATE_FIM"))
            setDate(f.dtDataAbateFim, name, value);
        else if (name == QLatin1String("FILTRAR_DATA_ABATE"))
            f.cbFiltrarDataAbate->setChecked(flag(name, value));
        else if (name == QLatin1String("TRASEIRO"))
            f.cbTraseiro->setChecked(flag(name, value));
        else if (name == QLatin1String("PONTA_AGULHA"))
            f.cbPontaAgulha->setChecked(flag(name, value));
        else if (name == QLatin1String("DIANTEIRO"))
            f.cbDianteiro->setChecked(flag(name, value));
        else if (name == QLatin1String("ORDENS")) {
            // The numbers are parsed only to be checked, and the results are thrown away. The memo
            // receives the original text, so one bad order stops the run before the memo is
            // changed.
            for (const QString &op : value.split(QLatin1Char(',')))
                if (!op.trimmed().isEmpty())
                    key(name, op);
            f.edtOrdemProducao->setPlainText(lines(value));
        } else if (name == QLatin1String("DESTINOS"))
            f.edtDestinos->setPlainText(lines(value));
        else if (name == QLatin1String("PRODUTO"))
            f.edtProduto->setValue(number(name, value));
        else if (name == QLatin1String("AGRUPAR"))
            f.chkTotalizarPorHabilitacao->setChecked(flag(name, value));
        else if (name == QLatin1String("ASSINATURAS"))
            f.chkAssinaturas->setChecked(flag(name, value));
        // The outputs: the file modes read them, a print has no use for them.
        else if (name == QLatin1String("FORCAR")) {
            const bool v = flag(name, value);
            if (output)
                output->forcar = v;
        } else if (const r20::ReportOutput *o = r20::reportOutputForFilter(name.toUtf8().constData())) {
            readOutputFilter(*o, name, value, output);
        } else if (name == QLatin1String("ASSINAR")) {
            if (output)
                output->certificado = value;
        } else if (name == QLatin1String("ASSINAR_COMO")) {
            // Either word is accepted in any letter case and stored in lower case. Both are
            // checked even when there is no output to receive them.
            if (value.compare(QLatin1String("supervisor"), Qt::CaseInsensitive) != 0 && value.compare(QLatin1String("inspetor"), Qt::CaseInsensitive) != 0)
                throw GeneralError(
                    QStringLiteral("Filtro %1: esperado supervisor ou inspetor, não '%2'").arg(name, value));
            if (output)
                output->papel = value.toLower();
        } else if (name == QLatin1String("NSS_DIR")) {
            if (output)
                output->nssDir = value;
        } else
            throw GeneralError(QStringLiteral("Filtro desconhecido: '%1'").arg(name));
    }
    // Setting a check box or a memo from code does not run the handlers of a click or an exit.
    // They are called here, after the last filter, so that the date editors, the filter flags and
    // the labels match the final values.
    f.cbFiltrarDataAbateClick(nullptr);
    f.cbFiltrarDataProducaoClick(nullptr);
    f.edtOrdemProducaoExit(nullptr);
    f.edtDestinosExit(nullptr);
    return form;
}

} // namespace

int geraPdf(const QString &filterText, const QString &pdfPath)
{
    g_lastRecordCount = -1;
    // The form's file mode checks the paths, then the product (unknown or
    // negative: GeneralError), before any query.
    TF_RRastreabilidadeSinteseDesossaV6::Exportacao output;
    // Set before the filter text is read, because the checks below weigh the path together with
    // what the lines asked for.
    output.pdf = pdfPath;
    const auto form = filteredForm(filterText, &output);
    // An empty path is allowed only when some filter line named a file for the rows. The checks
    // from here on concern combinations, so they can run only after the whole text is read,
    // whatever the order of its lines.
    if (output.pdf.isEmpty() && !output.hasRowsFiles())
        throw GeneralError(QStringLiteral("Nenhum arquivo PDF foi informado."));
    if (output.pdfA && output.pdf.isEmpty())
        throw GeneralError(QStringLiteral("Filtro %1: nenhum arquivo PDF foi informado.")
                               .arg(QLatin1String(r20::reportOutput(r20::ReportOutputKind::PdfA).filterKey)));
    // True when exactly one of the two is given. Both empty means no signature, both filled means
    // sign, and one alone is refused.
    if (output.certificado.isEmpty() != output.papel.isEmpty())
        throw GeneralError(QStringLiteral("Filtros ASSINAR e ASSINAR_COMO: informe os dois, ou nenhum."));
    if (!output.certificado.isEmpty() && output.pdf.isEmpty())
        throw GeneralError(QStringLiteral("Filtro ASSINAR: nenhum arquivo PDF foi informado."));
    // An NSS directory makes sense only for a certificate named with the "nss:" prefix. With no
    // certificate at all the prefix test fails too, so a lone NSS_DIR is refused.
    if (!output.nssDir.isEmpty() && !output.certificado.startsWith(QLatin1String("nss:")))
        throw GeneralError(QStringLiteral("Filtro NSS_DIR: só com ASSINAR=nss:APELIDO."));
    const int pages = form->exportFiles(output);
    // Reached only after a successful export. The accessor first reads the rows still pending, so
    // the count covers the whole result, and the form is still alive to be asked.
    g_lastRecordCount = form->cds_Relatorio().recordCount();
    return pages;
}

int imprime(const QString &filterText, const QString &fila, int copias)
{
    if (fila.trimmed().isEmpty())
        throw GeneralError(QStringLiteral("Nenhuma fila de impressão foi informada."));
    // Both bounds are included: 1 and 999 pass, 0 and 1000 are refused before a form is created.
    if (copias < 1 || copias > 999)
        throw GeneralError(QStringLiteral("Número de cópias inválido: %1 (de 1 a 999).").arg(copias));
    g_lastRecordCount = -1;
    // No output is passed, so lines meant for files are checked and then ignored by the print.
    const auto form = filteredForm(filterText);
    const int pages = form->printToQueue(fila, copias);
    g_lastRecordCount = form->cds_Relatorio().recordCount();
    return pages;
}

int lastRecordCount() { return g_lastRecordCount; }

} // namespace r20::reports
