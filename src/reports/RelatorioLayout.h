#pragma once

// The R20 document "ppRelatorio" as a report definition: page set-up, data
// bindings, bands, groups, regions and every object, by the names that the
// band logic addresses. Pure data; no drawing and no event handlers.

namespace r20::engine {
class Report;
class RowSource;
} // namespace r20::engine

namespace r20::reports {

// Fills `report` with the R20 definition "ppRelatorio": page set-up, the
// three data bindings "PipelineRelatorio" (main), "ppBDEPipeline1"
// (entries, detailed) and "ppRelEntrTotalPorHabilit" (entries by piece type
// and enablement) over the given row sources (not owned; field names upper
// case), and every band, group, region and object with the names of the
// document (ppHeaderBand1, ppGroupHeaderBand3, ppSubReport1,
// ppSubRptRelEntrTotalPorHabilit, ppDetailBand2, ppDBMemoDescricaoMP, ppImage1,
// ppLabel20, ppLabel24, ppLabel16, pplbldestino, pplblTipoPeca, ppLblProduto,
// ppLineAssinatura1/2, ppLabelAssinatura1/2, ppLabelEmissao,
// ppSystemVariableEmissao, ...). Event handlers are attached by the caller.
// Expects a freshly constructed Report: it sets bands and groups, it does
// not clear what is already there.
void buildRelatorio(r20::engine::Report &report, r20::engine::RowSource *relatorio,
                    r20::engine::RowSource *relEntradas,
                    r20::engine::RowSource *relEntrTotalPorHabilit);

} // namespace r20::reports
