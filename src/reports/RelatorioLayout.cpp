/*
 * Fills a Report in memory with the fixed design of the printed document: its data pipelines, page
 * header and footer, nested groups, detail row and two alternative entries sub-reports.
 * buildRelatorio is the entry point and hands single bands or sub-report bodies to the helpers
 * above it, which place items and read no rows. The parts refer to each other by text: pipeline
 * names join sub-reports to row sources, group names tell a sum where to restart, and region names
 * say what holds an item. Item names matter too, because band logic changes some items per row or
 * per generation.
 */
#include "RelatorioLayout.h"

#include "engine/DisplayFormat.h"
#include "engine/Report.h"

#include <QColor>
#include <QRectF>

// Every number below is millimetres: x from the left margin (or from the
// left of the holding sub-report), y from the top of the holding band.

namespace r20::reports {

using namespace r20::engine;

namespace {

// Each of these names is used twice in this code, once where the pipeline is added and once where
// a sub-report or the main pipeline setting refers to it. Keep both uses on the constant, so that
// a renamed pipeline still finds its row source.
const QString kMain = QStringLiteral("PipelineRelatorio");
const QString kEntradas = QStringLiteral("ppBDEPipeline1");
const QString kEntrTotal = QStringLiteral("ppRelEntrTotalPorHabilit");

// Counts and weights are right-aligned and auto-sized from their right
// edge: clipped to its box, a figure would lose its leading digits and read
// as another number, so a figure wider than its column grows to the left.
const QString kCount = QStringLiteral("#,0;-#,0");
// The part after the semicolon is the form for negative values. The three zeros after the point
// keep the decimals at a fixed count, so 12.5 shows three decimals like 12.125 and the points line
// up in a right-aligned column.
const QString kWeight = QStringLiteral("#,0.000;-#,0.000");
// Date columns print the day: a plant date with a time of day, clipped by
// the column, printed "15/12/2026 2", which reads as data.
const QString kDay = QLatin1String(kDayFormat);

// Background shapes are added before the texts that lie over them, and nothing here sets a
// stacking order. Keep that sequence when you add items to a grey strip.
const QColor kHeaderGrey(239, 239, 239);
const QColor kR20BoxGrey(238, 238, 238);

// Printable width of A4 with 12.7 mm margins; full-width lines and shapes.
constexpr double kFullWidth = 184.6;

// Lays out the picture and process title, then six filter captions one under the other, then the
// SIF line. The captions step down by about 3.969 from 19.315 to 39.158, so a seventh would need
// the rule at 43.921, the SIF line and the band height moved down by one step.
void buildPageHeader(Band &b)
{
    b.name = QStringLiteral("ppHeaderBand1");
    // The lowest item, the SIF text, ends at 46.038 + 2.910 = 48.948, just inside this height.
    b.height = 49.213;

    // The picture is filled in by the band logic; an empty image prints nothing.
    b.addImage(QStringLiteral("ppImage1")).at(2.117, 2.117, 47.890, 16.140);
    // The box starts at 53.446, clear of the picture, which ends at 2.117 + 47.890 = 50.007. A
    // long title therefore has 131.234 mm before it meets the picture's side.
    b.addDataText(QStringLiteral("ppDBText6"), QStringLiteral("PROCESSO"))
        .at(53.446, 3.440, 131.234, 5.842)
        .withFont(arial(14, Bold))
        .aligned(HAlign::Right);
    b.addLine(QStringLiteral("ppLine4")).at(0, 18.785, kFullWidth, 0.265);

    // Filter captions: replaced by the band logic before each generation;
    // auto-sized from the left edge so the value runs to the right.
    const QFont filter = arial(9, Italic);
    // The six caption boxes start at different x but end close to 29.9 (here 2.117 + 28.310 =
    // 30.427, the next one 7.408 + 22.490 = 29.898). This brings the colons nearly under each
    // other; a reworded caption needs a new left edge to keep that.
    b.addLabel(QStringLiteral("ppLabel20"), QStringLiteral("Linha de Produção:"))
        .at(2.117, 19.315, 28.310, 3.968)
        .withFont(filter);
    b.addLabel(QStringLiteral("ppLabel24"), QStringLiteral("Data Produção:"))
        .at(7.408, 23.283, 22.490, 3.969)
        .withFont(filter);
    b.addLabel(QStringLiteral("ppLabel16"), QStringLiteral("Ordem Produção:"))
        .at(4.233, 27.252, 25.665, 3.969)
        .withFont(filter);
    b.addLabel(QStringLiteral("pplbldestino"), QStringLiteral("Destino: "))
        .at(16.933, 31.221, 12.700, 3.969)
        .withFont(filter);
    b.addLabel(QStringLiteral("pplblTipoPeca"), QStringLiteral("Tipo Peça: "))
        .at(13.758, 35.190, 16.140, 3.968)
        .withFont(filter);

    // The box spans x 174.361 to 184.944 and y 37.042 to 43.392, beside the piece type and product
    // captions. Their values run to the right from about 29.9, so they have some 144 mm before
    // they reach it.
    b.addShape(QStringLiteral("ppShape31"), kR20BoxGrey).at(174.361, 37.042, 10.583, 6.350);
    b.addLabel(QStringLiteral("ppLabel25"), QStringLiteral("R20"))
        .at(175.684, 37.835, 7.112, 4.657)
        .withFont(arial(11, Bold))
        .aligned(HAlign::Right);

    // Added after the box but placed as the sixth filter caption: its top, 39.158, is the piece
    // type caption's 35.190 plus one step of 3.968.
    b.addLabel(QStringLiteral("ppLblProduto"), QStringLiteral("Produto: "))
        .at(16.933, 39.158, 12.965, 3.969)
        .withFont(filter);
    b.addLine(QStringLiteral("ppLine12")).at(0, 43.921, 185.209, 0.265);
    b.addDataText(QStringLiteral("ppDBText13"), QStringLiteral("SIF"))
        .at(0.265, 46.038, 183.357, 2.910)
        .withFont(arial(8, Italic));
}

// The detailed entries: one row per weighed piece, totals at the end.
void buildEntradas(ReportBody &s)
{
    // This body hangs in the header of a group on OP, so the title prints with an order's entries
    // and not once per document. The body has no groups of its own: rows run straight from the
    // title to the summary.
    s.title.name = QStringLiteral("ppTitleBand1");
    s.title.height = 8.731;
    const QFont heading = arial(8, Bold | Italic);
    s.title.addShape(QStringLiteral("ppShape1"), kHeaderGrey).at(0.265, 0, kFullWidth, 8.731);
    s.title.addLabel(QStringLiteral("ppLabel12"), QStringLiteral("Entradas"))
        .at(0.265, 3.969, 33.867, 3.440)
        .withFont(heading);
    // Heading and column meet at the right edge, not the left: 44.695 + 6.086 = 50.781 here and
    // 38.345 + 12.435 = 50.780 for the OP text in the detail band. Move or widen the two together.
    s.title.addLabel(QStringLiteral("ppLabel18"), QStringLiteral("O.P."))
        .at(44.695, 3.969, 6.086, 3.439)
        .withFont(heading)
        .aligned(HAlign::Right);
    s.title.addLabel(QStringLiteral("ppLabel7"), QStringLiteral("Rastreabilidade"))
        .at(52.369, 3.969, 25.400, 3.302)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel8"), QStringLiteral("Certificado"))
        .at(79.093, 3.969, 33.614, 3.704)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel9"), QStringLiteral("Data Abate"))
        .at(113.766, 3.969, 16.403, 3.440)
        .withFont(heading);
    // The column under this heading shows DATA_PRODUCAO, in the grouped layout as well, so look
    // for the production date here when you change either. The fixed box ends at 148.160, short of
    // the next heading at 148.953.
    s.title.addLabel(QStringLiteral("ppLabel14"), QStringLiteral("Embalagem"))
        .at(130.962, 3.969, 17.198, 3.438)
        .withFont(heading)
        .fixedBox();
    s.title.addLabel(QStringLiteral("ppLabel15"), QStringLiteral("Peças"))
        .at(148.953, 3.969, 9.258, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();
    // Ends at 159.014 + 16.404 = 175.418, the right edge of the PESO figures below. The heading
    // keeps its box while the figures may outgrow theirs.
    s.title.addLabel(QStringLiteral("ppLabel17"), QStringLiteral("Peso"))
        .at(159.014, 3.969, 16.404, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();
    s.title.addLabel(QStringLiteral("ppLabel30"), QStringLiteral("SIF"))
        .at(177.007, 3.967, 8.202, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();

    Band &d = s.detail;
    d.name = QStringLiteral("ppDetailBand2");
    // The lowest single-line box ends at 0.265 + 3.440 = 3.705, which leaves about half a
    // millimetre between rows. This height is paid once per weighed piece, so a small change moves
    // the page breaks of a long order.
    d.height = 4.233;
    const QFont plain = arial(8);
    // Size 8 or 6 is chosen per row by the band logic from the text's length.
    d.addMemo(QStringLiteral("ppDBMemoDescricaoMP"), QStringLiteral("DESCRICAO"))
        .at(0.265, 0.265, 36.768, 3.175)
        .withFont(arial(8, Bold));
    d.addDataText(QStringLiteral("ppDBText19"), QStringLiteral("OP"))
        .at(38.345, 0.265, 12.435, 3.175)
        .withFont(plain)
        .aligned(HAlign::Right)
        .reprinted();
    d.addDataText(QStringLiteral("ppDBText7"), QStringLiteral("RASTREABILIDADE"))
        .at(52.369, 0.265, 25.665, 3.440)
        .withFont(plain);
    // The health certificate is printed in this layout only; the grouped one has no item for it.
    d.addMemo(QStringLiteral("ppDBMemo1"), QStringLiteral("CERTIFICADO_SANITARIO"))
        .at(79.108, 0.265, 33.578, 3.408)
        .withFont(plain);
    d.addDataText(QStringLiteral("ppDBText1"), QStringLiteral("DATA_ABATE"))
        .at(113.766, 0.265, 16.405, 3.440)
        .withFont(plain)
        .formatted(kDay);
    d.addDataText(QStringLiteral("ppDBText17"), QStringLiteral("DATA_PRODUCAO"))
        .at(130.962, 0.265, 16.670, 3.440)
        .withFont(plain)
        .formatted(kDay);
    // A figure wider than 9.258 grows to the left from 158.211. The date box before it ends at
    // 130.962 + 16.670 = 147.632, so there is 1.321 mm of free space before the two boxes meet.
    d.addDataText(QStringLiteral("ppDBText14"), QStringLiteral("TOTAL"))
        .at(148.953, 0.265, 9.258, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText18"), QStringLiteral("PESO"))
        .at(159.014, 0.265, 16.404, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText15"), QStringLiteral("SIF"))
        .at(175.684, 0.265, 9.525, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right);

    Band &sum = s.summary;
    sum.name = QStringLiteral("ppSummaryBand1");
    sum.height = 5.821;
    sum.addLine(QStringLiteral("ppLine1")).at(0, 0.529, kFullWidth, 1.588);
    // No reset group: the whole run, which the band logic makes one order.
    sum.addSum(QStringLiteral("ppDBCalc11"), QStringLiteral("TOTAL"))
        .at(148.951, 2.381, 9.258, 4.498)
        .withFont(arial(7, Bold))
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    // The box is wider than the PESO column because a total has more digits than a row, and the
    // extra width is on the left: 157.679 + 17.727 = 175.406 stays within about 0.01 of the
    // column's right edge, 175.418.
    sum.addSum(QStringLiteral("ppDBCalc12"), QStringLiteral("PESO"))
        .at(157.679, 2.379, 17.727, 4.498)
        .withFont(arial(7, Bold))
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();
}

// The entries totalled by piece type (DESCRICAO) and enablement.
void buildEntrTotalPorHabilit(ReportBody &s)
{
    // Same role as the detailed body, with its own column positions: nothing is shared between the
    // two, so a column moved in one has to be moved separately in the other.
    s.title.name = QStringLiteral("ppTitleBand2");
    s.title.height = 7.673;
    const QFont heading = arial(8, Bold | Italic);
    s.title.addShape(QStringLiteral("ppShape3"), kHeaderGrey).at(0, 0, kFullWidth, 7.673);
    s.title.addLabel(QStringLiteral("ppLabel45"), QStringLiteral("Entradas"))
        .at(0.794, 3.175, 43.921, 3.440)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel47"), QStringLiteral("Rastreabilidade"))
        .at(46.786, 3.175, 24.871, 3.302)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel48"), QStringLiteral("Habilitação"))
        .at(76.956, 3.175, 17.463, 3.302)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel49"), QStringLiteral("Data Abate"))
        .at(100.512, 3.175, 17.198, 3.440)
        .withFont(heading);
    s.title.addLabel(QStringLiteral("ppLabel50"), QStringLiteral("Embalagem"))
        .at(123.539, 3.175, 17.198, 4.233)
        .withFont(heading)
        .fixedBox();
    s.title.addLabel(QStringLiteral("ppLabel51"), QStringLiteral("Peças"))
        .at(144.709, 3.175, 11.113, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();
    s.title.addLabel(QStringLiteral("ppLabel52"), QStringLiteral("Peso"))
        .at(157.146, 3.175, 15.346, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();
    s.title.addLabel(QStringLiteral("ppLabel29"), QStringLiteral("SIF"))
        .at(177.270, 3.175, 6.879, 3.440)
        .withFont(heading)
        .aligned(HAlign::Right)
        .fixedBox();

    // Nothing here sorts the rows. They are grouped in the order the source delivers them, so
    // equal descriptions have to arrive next to each other to end up under one total.
    Group &g = s.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("DESCRICAO"));
    g.keepTogether = true;
    // A description with one row keeps its total line too, although the total then repeats the
    // row's own figures.
    g.footerForOneRow = true;
    g.header.name = QStringLiteral("ppGroupHeaderBand2");
    // The header holds no items; its height is only a sliver of space above the first row of a
    // description.
    g.header.height = 0.265;
    g.footer.name = QStringLiteral("ppGroupFooterBand2");
    g.footer.height = 4.763;
    g.footer.addLine(QStringLiteral("ppLine8")).at(0, 0, kFullWidth, 1.588);
    // Passing the group's name restarts the sum for each description. With rows of 4 and 6 pieces
    // under one description and 5 under the next, the footers show 10 and 5; without the name the
    // second would run on to 15.
    g.footer.addSum(QStringLiteral("ppDBCalc4"), QStringLiteral("TOTAL"), g.name)
        .at(138.634, 0, 17.198, 4.498)
        .withFont(arial(7, Bold))
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    g.footer.addSum(QStringLiteral("ppDBCalc5"), QStringLiteral("PESO"), g.name)
        .at(158.212, 0, 15.875, 4.498)
        .withFont(arial(7, Bold))
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();

    Band &d = s.detail;
    d.name = QStringLiteral("ppDetailBand3");
    d.height = 4.498;
    const QFont plain = arial(8);
    // Sized from its left edge, so a long description grows to the right. Its box ends at 45.244
    // and the next column starts at 48.948, which leaves 3.704 mm.
    d.addDataText(QStringLiteral("ppDBText38"), QStringLiteral("DESCRICAO"))
        .at(0.265, 0.265, 44.979, 3.440)
        .withFont(arial(8, Bold | Italic))
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText40"), QStringLiteral("RASTREABILIDADE"))
        .at(48.948, 0, 24.606, 3.440)
        .withFont(plain);
    d.addDataText(QStringLiteral("ppDBText45"), QStringLiteral("HABILITACAO"))
        .at(77.254, 0.265, 17.198, 3.440)
        .withFont(plain);
    d.addDataText(QStringLiteral("ppDBText41"), QStringLiteral("DATA_ABATE"))
        .at(101.066, 0.265, 16.669, 3.440)
        .withFont(plain)
        .formatted(kDay);
    d.addDataText(QStringLiteral("ppDBText42"), QStringLiteral("DATA_PRODUCAO"))
        .at(124.085, 0.265, 16.669, 3.440)
        .withFont(plain)
        .formatted(kDay);
    d.addDataText(QStringLiteral("ppDBText43"), QStringLiteral("TOTAL"))
        .at(144.719, 0.265, 11.113, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText44"), QStringLiteral("PESO"))
        .at(158.212, 0.265, 15.346, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText3"), QStringLiteral("SIF"))
        .at(175.419, 0.265, 8.731, 3.440)
        .withFont(plain)
        .aligned(HAlign::Right);

    Band &sum = s.summary;
    sum.name = QStringLiteral("ppSummaryBand2");
    sum.height = 7.408;
    sum.addLine(QStringLiteral("ppLine5")).at(0, 0, kFullWidth, 1.588);
    sum.addLabel(QStringLiteral("ppLabel27"), QStringLiteral("TOTAL GERAL"))
        .at(0.794, 1.852, 21.166, 3.440)
        .withFont(arial(8, Bold | Italic));
    // Without a group name this sum covers the whole run, so it equals the group footers added up.
    // Both use the right edge 138.634 + 17.198 = 155.832, which puts the grand total under the
    // group totals; the weights do the same at 174.087.
    sum.addSum(QStringLiteral("ppDBCalc6"), QStringLiteral("TOTAL"))
        .at(138.634, 2.117, 17.198, 4.498)
        .withFont(arial(8, Bold))
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    sum.addSum(QStringLiteral("ppDBCalc7"), QStringLiteral("PESO"))
        .at(156.889, 2.117, 17.198, 4.498)
        .withFont(arial(8, Bold))
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();
    // Closes the block that ppLine5 opens. Its box ends at 5.565 + 1.588 = 7.153, inside the
    // band's 7.408.
    sum.addLine(QStringLiteral("ppLine7")).at(0, 5.565, kFullWidth, 1.588);
}

// Once per order: the entries block, then the column headings under it.
void buildOrderHeader(Band &b)
{
    b.name = QStringLiteral("ppGroupHeaderBand3");
    // Design height only: the two regions end at 6.350 + 8.731 = 15.081, and the first of them
    // grows with the order's entries.
    b.height = 16.140;

    // The same text names the region, holds both sub-reports and anchors the headings region. The
    // variable keeps these uses from drifting apart.
    const QString subs = QStringLiteral("rgnSubReports");
    // An order can have any number of entries, while the design leaves 5.556 mm. Stretching lets
    // the region take the height its visible sub-report needs.
    b.addRegion(subs, QRectF(0, 0.529, 185.209, 5.556)).stretch = true;
    Region &headings = b.addRegion(QStringLiteral("ppRegion1"), QRectF(0, 6.350, kFullWidth, 8.731));
    // Ties the headings to the end of the growing region, with the designed gap of 6.350 - 6.085 =
    // 0.265. Without this link they would stay at 6.350 and long entries would run over them.
    headings.shiftRelativeTo = subs;

    // Both at the same place; the band logic leaves one of them visible.
    ReportBody *entradas = nullptr;
    // The call creates the sub-report's body and returns it through the pointer, so the body can
    // be filled only after this statement.
    b.addSubReport(QStringLiteral("ppSubReport1"), kEntradas, &entradas)
        .at(0, 1.323, 185.209, 3.969)
        .inRegion(subs);
    buildEntradas(*entradas);
    ReportBody *entrTotal = nullptr;
    b.addSubReport(QStringLiteral("ppSubRptRelEntrTotalPorHabilit"), kEntrTotal, &entrTotal)
        .at(0, 1.323, 185.209, 3.969)
        .inRegion(subs);
    buildEntrTotalPorHabilit(*entrTotal);

    const QString r1 = headings.name;
    const QFont heading = arial(7, Bold | Italic);
    // Coordinates count from the band's top even for an item inside a region: this strip starts at
    // 7.144, which is 0.794 below the region's own top at 6.350.
    b.addShape(QStringLiteral("ppShape12"), kHeaderGrey).at(0, 7.144, 185.209, 7.673).inRegion(r1).reprinted();
    struct Heading
    {
        const char *name;
        const char *caption;
        double left, top, width, height;
        HAlign align;
    };
    // The lefts repeat those of most columns in buildDetail, so a moved column has to be changed
    // in both places, and in the totals of buildRelatorio. "Código de" and "Rastreabilidade" are
    // one heading on two lines: same x and width, the first ending at 7.673 + 3.175 = 10.848 where
    // the second begins.
    static const Heading columns[] = {
        {"ppLabel1", "Produto", 2.646, 10.848, 9.260, 4.233, HAlign::Left},
        {"ppLabel2", "Descrição", 12.700, 10.847, 46.831, 4.234, HAlign::Left},
        {"ppLabel26", "Código de", 59.796, 7.673, 26.459, 3.175, HAlign::Center},
        {"ppLabel19", "Rastreabilidade", 59.796, 10.847, 26.459, 4.234, HAlign::Center},
        {"ppLabel4", "Peças", 86.784, 10.847, 7.144, 4.234, HAlign::Left},
        {"ppLabel5", "Volume (cx)", 94.721, 10.847, 13.758, 4.234, HAlign::Left},
        {"ppLabel6", "Peso", 109.009, 10.847, 14.552, 4.234, HAlign::Right},
        {"ppLabel13", "O.P.", 123.825, 10.847, 14.023, 4.234, HAlign::Right},
        {"ppLabel10", "Conservação", 138.642, 10.584, 15.346, 4.234, HAlign::Left},
        {"ppLabel11", "Destino", 156.369, 10.848, 15.346, 4.233, HAlign::Left},
    };
    // Each heading has a fixed box, but "Produto", "Volume (cx)" and
    // "Conservação" are wider than their boxes in Arial 7 bold italic and a
    // clipped heading is useless: each caption prints whole from its
    // anchored edge. No caption reaches the next column.
    for (const Heading &h : columns) {
        // The captions hold accented letters in UTF-8 and would come out garbled if read as
        // Latin-1; the item names are plain ASCII, where both readings agree.
        b.addLabel(QString::fromLatin1(h.name), QString::fromUtf8(h.caption))
            .at(h.left, h.top, h.width, h.height)
            .withFont(heading)
            .aligned(h.align)
            .autoSized()
            .inRegion(r1);
    }
}

// Lays out one printed line per main row. The three figure columns end at 93.928, 108.479 and
// 123.561, and the destination and order totals are placed on those right edges, so check all
// three bands when one of them moves.
void buildDetail(Band &d)
{
    d.name = QStringLiteral("ppDetailBand1");
    d.height = 4.233;
    const QFont f = arial(7);
    d.addDataText(QStringLiteral("ppDBText25"), QStringLiteral("CODIGO_PRODUTO"))
        .at(0.529, 0, 11.377, 3.175)
        .withFont(f)
        .aligned(HAlign::Right);
    d.addMemo(QStringLiteral("ppDBMemoDescProduto"), QStringLiteral("DESCRICAO_PRODUTO"))
        .at(12.700, 0, 46.831, 3.175)
        .withFont(f);
    d.addDataText(QStringLiteral("ppDBText12"), QStringLiteral("CODIGO_RASTREABILIDADE"))
        .at(59.796, 0, 26.458, 3.440)
        .withFont(f)
        .aligned(HAlign::Center);
    d.addDataText(QStringLiteral("ppDBText5"), QStringLiteral("QUANTIDADE"))
        .at(86.784, 0, 7.144, 3.175)
        .withFont(f)
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText8"), QStringLiteral("VOLUME"))
        .at(94.721, 0, 13.758, 3.175)
        .withFont(f)
        .aligned(HAlign::Right)
        .formatted(kCount)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText9"), QStringLiteral("PESO"))
        .at(109.009, 0, 14.552, 3.175)
        .withFont(f)
        .aligned(HAlign::Right)
        .formatted(kWeight)
        .autoSized();
    d.addDataText(QStringLiteral("ppDBText11"), QStringLiteral("OP"))
        .at(123.825, 0, 14.023, 2.910)
        .withFont(f)
        .aligned(HAlign::Right);
    // The box ends at 138.642 + 17.463 = 156.105, only 0.264 before the DESTINO column, so it
    // cannot be widened without moving that column.
    d.addDataText(QStringLiteral("ppDBText29"), QStringLiteral("CONSERVACAO"))
        .at(138.642, 0, 17.463, 3.175)
        .withFont(f);
    // Wider than its heading's box (28.575 against 15.346): as the last column it uses the rest of
    // the line, up to 184.944.
    d.addMemo(QStringLiteral("ppdbMemoDestino"), QStringLiteral("DESTINO"))
        .at(156.369, 0, 28.575, 3.175)
        .withFont(f);
}

// Leaves the first 13.229 mm empty as room to sign above the two lines, then prints the run's data
// under a rule. The lowest items end at 19.844 + 3.704 = 23.548, inside the height of 24.077.
void buildPageFooter(Band &b)
{
    b.name = QStringLiteral("ppFooterBand1");
    b.height = 24.077;

    const QFont signature = arial(8, Italic);
    b.addLine(QStringLiteral("ppLineAssinatura1")).at(0, 13.229, 56.886, 0.265);
    // Centred under its line: the box's middle, 10.054 + 36.777 / 2, and the line's middle, 56.886
    // / 2, are both about 28.44. Keep that relation if the wording needs a wider box.
    b.addLabel(QStringLiteral("ppLabelAssinatura1"), QStringLiteral("Inspetor da Rastreabilidade"))
        .at(10.054, 13.229, 36.777, 3.175)
        .withFont(signature)
        .aligned(HAlign::Center);
    b.addLine(QStringLiteral("ppLineAssinatura2")).at(125.413, 13.229, 56.886, 0.265);
    b.addLabel(QStringLiteral("ppLabelAssinatura2"), QStringLiteral("Supervisor da Rastreabilidade"))
        .at(134.144, 13.229, 39.158, 3.175)
        .withFont(signature)
        .aligned(HAlign::Center);
    b.addLine(QStringLiteral("ppLine6")).at(0, 19.315, 185.209, 1.058);

    const QFont f = arial(9);
    b.addLabel(QStringLiteral("ppLabel21"), QStringLiteral("TRAMONTA Software"))
        .at(0, 19.822, 29.633, 3.725)
        .withFont(f);
    b.addLabel(QStringLiteral("ppNomeUsuario"), QStringLiteral("Usuario:"))
        .at(64.294, 19.844, 13.494, 3.704)
        .withFont(f)
        .aligned(HAlign::Right)
        .fixedBox();
    // The user's name is a column of the main rows, not a value the layout or the engine supplies.
    // It grows to the right and has 131.234 - 79.375 = 51.859 mm before the issue date caption.
    b.addDataText(QStringLiteral("ppDBText10"), QStringLiteral("NOME_USUARIO"))
        .at(79.375, 19.844, 25.654, 3.598)
        .withFont(f)
        .autoSized();
    b.addLabel(QStringLiteral("ppLabelEmissao"), QStringLiteral("Emissão:"))
        .at(131.234, 19.844, 13.229, 3.704)
        .withFont(f);
    b.addSystemValue(QStringLiteral("ppSystemVariableEmissao"), SystemValueKind::PrintDate)
        .at(144.992, 19.844, 14.288, 3.704)
        .withFont(f);
    b.addLabel(QStringLiteral("ppLabel23"), QStringLiteral("Pag.:"))
        .at(170.392, 19.844, 7.408, 3.704)
        .withFont(f);
    // Right-aligned so longer numbers grow to the left, the right edge
    // staying at 180.975.
    b.addSystemValue(QStringLiteral("ppSystemVariable2"), SystemValueKind::PageNumber)
        .at(179.123, 19.844, 1.852, 3.704)
        .withFont(f)
        .aligned(HAlign::Right);
}

} // namespace

// Expects a Report to which nothing has been added yet: the pipelines, groups and items are
// appended, and only the page setup is replaced. The pipelines come first, because the main
// pipeline setting and the sub-reports refer to them by name. The row sources are passed on as
// plain pointers and are not read here.
void buildRelatorio(Report &report, RowSource *relatorio, RowSource *relEntradas,
                    RowSource *relEntrTotalPorHabilit)
{
    report.name = QStringLiteral("Report"); // the print job's name
    report.page = PageSetup{};              // A4 portrait, 12.7 mm margins: 184.6 mm wide

    // The main binding names the detailed entries as its master without link
    // fields: recorded only, it neither filters nor reorders the main rows.
    report.addPipeline(kEntradas, relEntradas,
                       {QStringLiteral("DESCRICAO"), QStringLiteral("OP"), QStringLiteral("RASTREABILIDADE"),
                        QStringLiteral("DATA_ABATE"), QStringLiteral("DATA_PRODUCAO"),
                        QStringLiteral("CERTIFICADO_SANITARIO"), QStringLiteral("TOTAL"), QStringLiteral("PESO"),
                        QStringLiteral("SIF")});
    // Unlike the detailed entries, these rows carry HABILITACAO and no OP, since they are totals
    // within the order being printed.
    report.addPipeline(kEntrTotal, relEntrTotalPorHabilit,
                       {QStringLiteral("DESCRICAO"), QStringLiteral("RASTREABILIDADE"), QStringLiteral("DATA_ABATE"),
                        QStringLiteral("DATA_PRODUCAO"), QStringLiteral("CERTIFICADO_SANITARIO"),
                        QStringLiteral("HABILITACAO"), QStringLiteral("TOTAL"), QStringLiteral("PESO"),
                        QStringLiteral("SIF")});
    // OP and DATA_PRODUCAO do more than fill the document: relatorioOrdens reads the same two
    // columns of the main data set to find which entries belong under each order.
    report.addPipeline(kMain, relatorio,
                       {QStringLiteral("SIF"), QStringLiteral("CODIGO_RASTREABILIDADE"),
                        QStringLiteral("REFERENCIA_RASTREABILIDADE"), QStringLiteral("VOLUME"), QStringLiteral("PESO"),
                        QStringLiteral("MEDIA_VOLUME"), QStringLiteral("MEDIA_PECAS"), QStringLiteral("DATA_PRODUCAO"),
                        QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO_PRODUTO"),
                        QStringLiteral("CONSERVACAO"), QStringLiteral("HABILITACAO"), QStringLiteral("TIPO_PROCESSO"),
                        QStringLiteral("PROCESSO"), QStringLiteral("NOME_USUARIO"), QStringLiteral("QUANTIDADE"),
                        QStringLiteral("OP"), QStringLiteral("DESTINO")},
                       kEntradas);
    report.setMainPipeline(kMain);

    buildPageHeader(report.pageHeader);
    buildPageFooter(report.pageFooter);

    ReportBody &body = report.body;
    // The document has no title and an empty summary: no grand total.
    body.summary.name = QStringLiteral("ppSummaryBand3");
    body.summary.height = 0;

    // Groups nest in the order they are added: OP, OP again, HABILITACAO, DESTINO. A new DESTINO
    // ends only the innermost group, while a new OP ends all four, even if the other two values
    // stay the same. This outer group carries the page break and the order's total.
    Group &g1 = body.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("OP"));
    g1.newPage = true;
    g1.header.name = QStringLiteral("ppGroupHeaderBand1");
    g1.footer.name = QStringLiteral("ppGroupFooterBand1");

    // Second group on the same column, so it starts and ends with ppGroup1. Its header carries the
    // entries and column headings, apart from the outer group's page break and total.
    Group &g3 = body.addGroup(QStringLiteral("ppGroup3"), QStringLiteral("OP"));
    g3.footer.name = QStringLiteral("ppGroupFooterBand3");
    buildOrderHeader(g3.header);

    Group &g4 = body.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("HABILITACAO"));
    g4.header.name = QStringLiteral("ppGroupHeaderBand4");
    g4.header.height = 4.498;
    g4.header.addDataText(QStringLiteral("ppDBText4"), QStringLiteral("HABILITACAO"))
        .at(0, 0.794, 100.806, 2.910)
        .withFont(arial(7, Bold | Italic));
    g4.footer.name = QStringLiteral("ppGroupFooterBand4");

    // Being inside HABILITACAO, a destination that occurs under two enablements gets two totals:
    // 10 boxes under one and 4 under the other print as 10 and 4, not as 14.
    Group &g5 = body.addGroup(QStringLiteral("ppGroup5"), QStringLiteral("DESTINO"));
    g5.header.name = QStringLiteral("ppGroupHeaderBand5");
    g5.footer.name = QStringLiteral("ppGroupFooterBand5");
    g5.footer.height = 4.763;
    {
        Band &f = g5.footer;
        const QFont bold = arial(7, Bold);
        f.addShape(QStringLiteral("ppShape2"), kHeaderGrey).at(0, 0, kFullWidth, 4.763);
        f.addLabel(QStringLiteral("ppLabel3"), QStringLiteral("TOTAL DO DESTINO:"))
            .at(5.027, 0.529, 24.638, 2.921)
            .withFont(bold);
        // Starts well left of the QUANTIDADE column to give a total room, but ends on its right
        // edge: 76.731 + 17.198 = 93.929 against 86.784 + 7.144 = 93.928.
        f.addSum(QStringLiteral("ppDBCalc3"), QStringLiteral("QUANTIDADE"), g5.name)
            .at(76.731, 0.530, 17.198, 2.910)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kCount)
            .autoSized();
        f.addSum(QStringLiteral("ppDBCalc1"), QStringLiteral("VOLUME"), g5.name)
            .at(91.281, 0.529, 17.198, 2.910)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kCount)
            .autoSized();
        f.addSum(QStringLiteral("ppDBCalc2"), QStringLiteral("PESO"), g5.name)
            .at(109.007, 0.529, 14.552, 2.910)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kWeight)
            .autoSized();
    }

    buildDetail(body.detail);

    // g1 is used again after three more addGroup calls, so this code relies on references to
    // earlier groups staying valid while groups are added.
    g1.footer.height = 5.292;
    {
        Band &f = g1.footer;
        const QFont bold = arial(7, Bold);
        f.addLine(QStringLiteral("ppLine9")).at(0, 0.265, kFullWidth, 0.265);
        f.addLabel(QStringLiteral("ppLabel28"), QStringLiteral("TOTAL")).at(0.794, 0.794, 7.408, 2.910).withFont(bold);
        // Restarts with the outer OP group, so it adds up the destination totals of one order: 10
        // and 4 above give 14 here. With g5.name it would show the last destination's figure
        // instead.
        f.addSum(QStringLiteral("ppDBCalc8"), QStringLiteral("QUANTIDADE"), g1.name)
            .at(76.729, 0.794, 17.198, 4.498)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kCount)
            .autoSized();
        f.addSum(QStringLiteral("ppDBCalc9"), QStringLiteral("VOLUME"), g1.name)
            .at(91.281, 0.794, 17.198, 4.498)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kCount)
            .autoSized();
        // Begins 2.646 mm further left than the PESO column for the longer figure and still ends
        // at 106.363 + 17.198 = 123.561, the column's right edge.
        f.addSum(QStringLiteral("ppDBCalc10"), QStringLiteral("PESO"), g1.name)
            .at(106.363, 0.794, 17.198, 4.498)
            .withFont(bold)
            .aligned(HAlign::Right)
            .formatted(kWeight)
            .autoSized();
        f.addLine(QStringLiteral("ppLine10")).at(0, 4.233, kFullWidth, 0.265);
    }
}

} // namespace r20::reports
