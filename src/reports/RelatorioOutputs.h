// The files of the report's rows (the outputs of route Rows in
// kReportOutputs, common/ReportOutput.h): for each, the rules its path is
// checked and written by and its writer. The form's file mode
// (exportFiles), the preview's exports (PreparaVisualizacao) and, through
// the form, the batch filters run these outputs by kind from this table.
#pragma once

#include "common/ReportOutput.h"
#include "engine/XlsxExport.h"

#include <QString>
#include <QStringList>

#include <iterator>

class TF_RRastreabilidadeSinteseDesossaV6;

namespace r20::reports {

// The writers: the rows of the report the form last prepared
// (TF_RRastreabilidadeSinteseDesossaV6::walkRows, GeneralError when none
// was) written to `path` under `rules`, the file replaced whole or not at
// all. Each returns the warning to give (texts cut to fit), empty when none.

// The workbook of RelatorioXlsx: sheets "Saídas" and "Entradas".
QString writeXlsxFile(TF_RRastreabilidadeSinteseDesossaV6 &form, const QString &path,
                      const engine::OutputRules &rules);

struct RelatorioRowsOutput
{
    ReportOutputKind kind;
    // As the form's messages name the file, with its article: "a planilha".
    const char *nome;
    // What its path may replace: a file of its own type or an empty one
    // unless `force`, never one of `protectedFiles` (the plant's).
    engine::OutputRules (*rules)(bool force, const QStringList &protectedFiles);
    QString (*write)(TF_RRastreabilidadeSinteseDesossaV6 &form, const QString &path,
                     const engine::OutputRules &rules);
};

// One entry for each output of route Rows, in kReportOutputs' order.
inline constexpr RelatorioRowsOutput kRelatorioRowsOutputs[] = {
    {.kind = ReportOutputKind::Xlsx, .nome = "a planilha", .rules = &engine::xlsxOutputRules, .write = &writeXlsxFile},
};

// The entry of `kind`; null for an output of another route.
constexpr const RelatorioRowsOutput *relatorioRowsOutput(ReportOutputKind kind)
{
    for (const RelatorioRowsOutput &o : kRelatorioRowsOutputs)
        if (o.kind == kind)
            return &o;
    return nullptr;
}

namespace detail {
constexpr bool everyRowsOutputWritten()
{
    int k = 0;
    for (const ReportOutput &o : kReportOutputs) {
        if (o.route != ReportOutput::Route::Rows)
            continue;
        if (k >= int(std::size(kRelatorioRowsOutputs)) || kRelatorioRowsOutputs[k].kind != o.kind
            || !kRelatorioRowsOutputs[k].nome || !*kRelatorioRowsOutputs[k].nome)
            return false;
        ++k;
    }
    return k == int(std::size(kRelatorioRowsOutputs));
}
} // namespace detail
static_assert(detail::everyRowsOutputWritten(),
              "kRelatorioRowsOutputs has one named writer for each Rows output of kReportOutputs, in its order");

} // namespace r20::reports
