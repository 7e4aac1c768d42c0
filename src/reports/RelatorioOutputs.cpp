/*
 * Builds the report's workbook in memory, both sheets filled in a single walk over the form's
 * prepared rows, then writes it in one call and words the warning about shortened texts.
 */
#include "RelatorioOutputs.h"

#include "RelatorioXlsx.h"
#include "TF_RRastreabilidadeSinteseDesossaV6.h"

#include <QDir>
#include <QLocale>

namespace r20::reports {

QString writeXlsxFile(TF_RRastreabilidadeSinteseDesossaV6 &form, const QString &path,
                      const engine::OutputRules &rules)
{
    // Read once, so the entries sheet's layout and the rows appended to it agree; any value but 1
    // means ungrouped.
    const bool grouped = form.AgrupaEntradasPorHabilitacao() == 1;
    engine::XlsxSheet saidas = saidasSheet();
    engine::XlsxSheet entradas = entradasSheet(grouped);
    // Runs before the write, so a GeneralError from here leaves the file at `path` untouched.
    form.walkRows([&](int ordem, const ClientDataSet &rows) { appendEntradas(entradas, ordem, rows, grouped); },
                  [&](const ClientDataSet &relatorio, int row) { appendSaida(saidas, relatorio, row); });
    const int clippedTexts = engine::writeXlsx({saidas, entradas}, path, rules);
    if (clippedTexts == 0)
        return {};
    // The PDF clips such a text in its box; the sheet keeps what a cell can.
    return QStringLiteral("%1 texto(s) com mais de %2 caracteres, o máximo de uma célula, foram gravados "
                          "cortados, terminando em \"…\", na planilha \"%3\".")
        .arg(clippedTexts)
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(engine::kCellTextLimit))
        .arg(QDir::toNativeSeparators(path));
}

} // namespace r20::reports
