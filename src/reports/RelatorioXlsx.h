// The R20 report's rows as a workbook: the output lines as printed (sheet
// "Saídas") and the entries printed under each order (sheet "Entradas",
// detailed or totalled by piece type and enablement as the report prints
// them).
#pragma once

#include "engine/XlsxExport.h"

class ClientDataSet;

namespace r20::reports {

// The sheets with their headings and no rows.
engine::XlsxSheet saidasSheet();
engine::XlsxSheet entradasSheet(bool grouped);

// Appends row `row` of the main data set as one output line.
void appendSaida(engine::XlsxSheet &sheet, const ClientDataSet &relatorio, int row);
// Appends every row of an order's entries (the data set of the sub-report
// that prints: detailed, or totalled when `grouped`).
void appendEntradas(engine::XlsxSheet &sheet, int op, const ClientDataSet &entradas, bool grouped);

} // namespace r20::reports
