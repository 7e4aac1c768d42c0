// The page frame of the sample reports the preview's tests and its find
// benchmark generate: `rows` as the main pipeline, a 20 mm page header (the
// caller adds its title), a 10 mm footer with the page number, a detail band
// of which exactly `rowsPerPage` fit on a page, and the helper for the
// rows' weight column.
#pragma once

#include "engine/Report.h"
#include "engine/VectorRowSource.h"

namespace r20test {

inline void frameSamplePages(r20::engine::Report &report, r20::engine::VectorRowSource &rows, int rowsPerPage)
{
    using namespace r20::engine;
    report.addPipeline(QStringLiteral("Main"), &rows, rows.fields());
    report.setMainPipeline(QStringLiteral("Main"));
    report.pageHeader.height = 20;
    report.pageFooter.height = 10;
    report.pageFooter.addSystemValue(QStringLiteral("pagina"), SystemValueKind::PageNumber).at(170, 2, 10, 4);
    // Header and footer take 30 mm of the printable height.
    report.body.detail.height = (report.page.printableHeight() - 30) / rowsPerPage - 0.01;
}

// The weight PESO, right-aligned with three decimals.
inline void addPesoColumn(r20::engine::Band &detail, double left, double height)
{
    detail.addDataText(QStringLiteral("peso"), QStringLiteral("PESO"))
        .at(left, 0, 30, height)
        .aligned(r20::engine::HAlign::Right)
        .formatted(QStringLiteral("#,0.000;-#,0.000"));
}

} // namespace r20test
