// The R20 report's rows as a workbook: the output lines as printed (sheet
// "Saídas") and the entries printed under each order (sheet "Entradas",
// detailed or totalled by piece type and enablement as the report prints
// them).
#pragma once

#include "engine/XlsxExport.h"

class ClientDataSet;

namespace r20::reports {

// The sheets with their headings and no rows.
engine::XlsxSheet folhaSaidas();
engine::XlsxSheet folhaEntradas(bool agrupadas);

// Appends row `linha` of the main data set as one output line.
void appendSaida(engine::XlsxSheet &folha, const ClientDataSet &relatorio, int linha);
// Appends every row of an order's entries (the data set of the sub-report
// that prints: detailed, or totalled when `agrupadas`).
void appendEntradas(engine::XlsxSheet &folha, int op, const ClientDataSet &entradas, bool agrupadas);

} // namespace r20::reports
