// The R20 document generated from its definition over in-memory rows: what
// prints where, on which page, with which totals. A small stand-in for the
// band logic re-binds the entries per order and picks the sub-report, as the
// report form does.

#include "reports/RelatorioLayout.h"

#include "engine/DisplayList.h"
#include "engine/EngineError.h"
#include "engine/PdfExport.h"
#include "engine/Report.h"
#include "engine/VectorRowSource.h"

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace r20::engine;
using r20::reports::buildRelatorio;

namespace {

// Paper coordinates of the printable area (12.7 mm margins on A4).
constexpr double kMargin = 12.7;
constexpr double kHeaderHeight = 49.213;
constexpr double kBodyTop = kMargin + kHeaderHeight;
constexpr double kFooterTop = 297.0 - kMargin - 24.077;

// Display lists hold single-precision millimetres; the design's own figures
// agree to 0.002 mm where they are meant to line up.
constexpr double kTolerance = 0.003;

#define QCOMPARE_MM(actual, expected)                              \
    QVERIFY2(qAbs(double(actual) - double(expected)) < kTolerance, \
             qPrintable(QStringLiteral("%1 mm, expected %2 mm").arg(double(actual), 0, 'f', 4).arg(double(expected), 0, 'f', 4)))

const QStringList kMainFields = {
    "SIF", "CODIGO_RASTREABILIDADE", "REFERENCIA_RASTREABILIDADE", "VOLUME", "PESO", "MEDIA_VOLUME",
    "MEDIA_PECAS", "DATA_PRODUCAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "CONSERVACAO", "HABILITACAO",
    "TIPO_PROCESSO", "PROCESSO", "NOME_USUARIO", "QUANTIDADE", "OP", "DESTINO"};
const QStringList kEntradasFields = {"DESCRICAO", "OP", "RASTREABILIDADE", "DATA_ABATE", "DATA_PRODUCAO",
                                     "CERTIFICADO_SANITARIO", "TOTAL", "PESO", "SIF"};
const QStringList kEntrTotalFields = {"DESCRICAO", "RASTREABILIDADE", "DATA_ABATE", "DATA_PRODUCAO",
                                      "CERTIFICADO_SANITARIO", "HABILITACAO", "TOTAL", "PESO", "SIF"};

// One output line of an order, the fields that the tests vary.
struct Saida
{
    int op;
    QString habilitacao;
    QString destino;
    int codigo;
    QString descricao;
    double quantidade;
    double volume;
    double peso;
};

// The three data sets and the report over them. The group-header handler
// plays the band logic's part: entries of the current order, one sub-report.
class R20Doc
{
public:
    R20Doc()
        : main(kMainFields), entradas(kEntradasFields), entrTotal(kEntrTotalFields)
    {
        buildRelatorio(report, &main, &entradas, &entrTotal);
        report.findBand(QStringLiteral("ppGroupHeaderBand3"))->beforeGenerate = [this](Band &) {
            const int op = main.currentValue(QStringLiteral("OP")).toInt();
            entradas.setRows(entradasPorOp.value(op));
            entrTotal.setRows(totalPorOp.value(op));
            report.findObject(QStringLiteral("ppSubReport1"))->visible = !totalizar;
            report.findObject(QStringLiteral("ppSubRptRelEntrTotalPorHabilit"))->visible = totalizar;
        };
    }

    void addSaida(const Saida &s, const QString &processo = QStringLiteral("DESOSSA TRASEIRO"),
                  const QString &sif = QStringLiteral("SIF 1234 - FRIGORÍFICO MODELO"))
    {
        main.appendRow({sif, QStringLiteral("RAS%1").arg(s.codigo), QString(), s.volume, s.peso, 0.0, 0.0,
                        QDate(2026, 3, 2), s.codigo, s.descricao, QStringLiteral("CONGELADO"), s.habilitacao,
                        1, processo, QStringLiteral("MARIA OPERADORA"), s.quantidade, s.op, s.destino});
    }

    void addEntrada(int op, const QString &descricao, const QString &rastreabilidade, double total, double peso)
    {
        entradasPorOp[op].push_back({descricao, op, rastreabilidade, QDate(2026, 2, 27), QDate(2026, 3, 1),
                                     QStringLiteral("CERT-%1").arg(op), total, peso, QStringLiteral("1234")});
    }

    void addEntradaTotal(int op, const QString &descricao, const QString &rastreabilidade, const QString &habilitacao,
                         double total, double peso)
    {
        totalPorOp[op].push_back({descricao, rastreabilidade, QDate(2026, 2, 27), QDate(2026, 3, 1),
                                  QStringLiteral("CERT-%1").arg(op), habilitacao, total, peso, QStringLiteral("1234")});
    }

    std::shared_ptr<const Document> generate()
    {
        GenerateOptions o;
        o.printDate = QDate(2026, 12, 15);
        return report.generate(o);
    }

    VectorRowSource main;
    VectorRowSource entradas;
    VectorRowSource entrTotal;
    QMap<int, std::vector<QVariantList>> entradasPorOp;
    QMap<int, std::vector<QVariantList>> totalPorOp;
    bool totalizar = false;
    Report report;
};

// A document of three orders: 1001 with entries and two enablements, 1002
// with one row and no entries, 1003 with one entry.
void fillThreeOrders(R20Doc &d)
{
    d.addSaida({1001, "HABILITADO UE", "MERCADO INTERNO", 5101, "CONTRAFILE RESFRIADO", 10, 2, 250.5});
    d.addSaida({1001, "HABILITADO UE", "MERCADO INTERNO", 5102, "PICANHA RESFRIADA", 20, 4, 120.25});
    d.addSaida({1001, "HABILITADO UE", "EXPORTAÇÃO", 5103, "ALCATRA", 7, 1, 33});
    d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5104, "MAMINHA", 3, 1, 9.5});
    d.addSaida({1002, "LISTA GERAL", "MERCADO INTERNO", 5105, "FRALDINHA", 4, 1, 11});
    d.addSaida({1003, "LISTA GERAL", "EXPORTAÇÃO", 5106, "COXÃO MOLE", 6, 2, 44.125});
    d.addEntrada(1001, "TRASEIRO", "0001.0002.0003", 12, 1100.5);
    d.addEntrada(1001, "TRASEIRO", "0001.0002.0004", 8, 700.25);
    d.addEntrada(1001, "PONTA DE AGULHA", "0001.0002.0005", 3, 150);
    d.addEntrada(1003, "DIANTEIRO", "0009.0001.0001", 2, 210);
}

int pageOf(const Document &doc, const QString &text)
{
    for (const Page &p : doc.pages)
        if (p.findText(text))
            return p.number();
    return 0;
}

// Page on which a text run first holds `part` (memo lines join several words).
int pageContaining(const Document &doc, const QString &part)
{
    for (const Page &p : doc.pages)
        for (const TextRun &t : p.texts())
            if (t.text.contains(part))
                return p.number();
    return 0;
}

int countOnPage(const Page &p, const QString &text) { return int(p.findAllTexts(text).size()); }

int countIn(const Document &doc, const QString &text)
{
    int n = 0;
    for (const Page &p : doc.pages)
        n += countOnPage(p, text);
    return n;
}

// Texts of one page in painting order with their position, for failure messages.
QString dump(const Page &p)
{
    QStringList out;
    for (const TextRun &t : p.texts())
        out << QStringLiteral("%1@(%2,%3)").arg(t.text).arg(t.box.x(), 0, 'f', 2).arg(t.box.y(), 0, 'f', 2);
    return out.join(QStringLiteral(" | "));
}

// A run far off the paper, so the comparison that follows fails and shows it.
TextRun missing(const Page &p, const QString &text)
{
    qWarning("text '%s' not on page %d: %s", qPrintable(text), p.number(), qPrintable(dump(p)));
    return TextRun{QRectF(-1000, -1000, 0, 0), QFont(), HAlign::Left, QString(), QColor()};
}

TextRun textOn(const Page &p, const QString &text)
{
    const auto t = p.findText(text);
    if (!t)
        return missing(p, text);
    return *t;
}

// The last run of `text` on the page: a total printed after rows holding
// the same figure.
TextRun lastOn(const Page &p, const QString &text)
{
    const auto all = p.findAllTexts(text);
    if (all.empty())
        return missing(p, text);
    return all.back();
}

// The page number printed in the page footer (other texts may read the same).
std::optional<TextRun> pageNumberOn(const Page &p)
{
    for (const TextRun &t : p.findAllTexts(QString::number(p.number()))) {
        if (qAbs(t.box.top() - (kFooterTop + 19.844)) < kTolerance)
            return t;
    }
    return std::nullopt;
}

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

enum Anchor {
    AnchorLeft,
    AnchorCenter,
    AnchorRight
};

// The page header's and footer's texts as the document's design gives them:
// left, top within the band, width, alignment and font, in millimetres and
// points. Written once; the expected paper positions below follow from them.
struct Desenho
{
    double left, top, width;
    Anchor anchor;
    double points;
    bool bold, italic;
};
const QMap<QString, Desenho> &desenho()
{
    static const QMap<QString, Desenho> m{
        {"ppDBText6", {53.446, 3.440, 131.234, AnchorRight, 14, true, false}},
        {"ppLabel20", {2.117, 19.315, 28.310, AnchorLeft, 9, false, true}},
        {"ppLabel24", {7.408, 23.283, 22.490, AnchorLeft, 9, false, true}},
        {"ppLabel16", {4.233, 27.252, 25.665, AnchorLeft, 9, false, true}},
        {"pplbldestino", {16.933, 31.221, 12.700, AnchorLeft, 9, false, true}},
        {"pplblTipoPeca", {13.758, 35.190, 16.140, AnchorLeft, 9, false, true}},
        {"ppLabel25", {175.684, 37.835, 7.112, AnchorRight, 11, true, false}},
        {"ppLblProduto", {16.933, 39.158, 12.965, AnchorLeft, 9, false, true}},
        {"ppDBText13", {0.265, 46.038, 183.357, AnchorLeft, 8, false, true}},
        {"ppLabelAssinatura1", {10.054, 13.229, 36.777, AnchorCenter, 8, false, true}},
        {"ppLabelAssinatura2", {134.144, 13.229, 39.158, AnchorCenter, 8, false, true}},
        {"ppLabel21", {0.000, 19.822, 29.633, AnchorLeft, 9, false, false}},
        {"ppNomeUsuario", {64.294, 19.844, 13.494, AnchorRight, 9, false, false}},
        {"ppDBText10", {79.375, 19.844, 25.654, AnchorLeft, 9, false, false}},
        {"ppLabelEmissao", {131.234, 19.844, 13.229, AnchorLeft, 9, false, false}},
        {"ppSystemVariableEmissao", {144.992, 19.844, 14.288, AnchorLeft, 9, false, false}},
        {"ppLabel23", {170.392, 19.844, 7.408, AnchorLeft, 9, false, false}},
        // Auto-sized from the right: its right edge stays at 180.975.
        {"ppSystemVariable2", {179.123, 19.844, 1.852, AnchorRight, 9, false, false}},
    };
    return m;
}

} // namespace

class TestRelatorioLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // The band logic and the preview find these by name; a misspelt one
    // would leave a caption unset or a sub-report always printing.
    void namedObjectsExist_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n :
             {"ppImage1", "ppLabel20", "ppLabel24", "ppLabel16", "pplbldestino", "pplblTipoPeca", "ppLblProduto",
              "ppLineAssinatura1", "ppLineAssinatura2", "ppLabelAssinatura1", "ppLabelAssinatura2", "ppLabelEmissao",
              "ppSystemVariableEmissao", "ppSubReport1", "ppSubRptRelEntrTotalPorHabilit", "ppDBMemoDescricaoMP",
              "ppShape12", "ppDBText19"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void namedObjectsExist()
    {
        QFETCH(QString, name);
        R20Doc d;
        ReportObject *o = d.report.findObject(name);
        QVERIFY2(o, qPrintable(name));
        QVERIFY(o->visible); // the band logic hides; the definition shows everything
    }

    void bandsGroupsAndBindings()
    {
        R20Doc d;
        Report &r = d.report;
        for (const char *band : {"ppHeaderBand1", "ppFooterBand1", "ppGroupHeaderBand1", "ppGroupHeaderBand3",
                                 "ppGroupHeaderBand4", "ppGroupFooterBand5", "ppGroupFooterBand1", "ppDetailBand1",
                                 "ppDetailBand2", "ppDetailBand3", "ppGroupFooterBand2", "ppSummaryBand1",
                                 "ppSummaryBand2", "ppTitleBand1", "ppTitleBand2"})
            QVERIFY2(r.findBand(QString::fromLatin1(band)), band);

        // Outermost first; the two OP groups break together.
        QStringList nesting;
        for (const auto &g : r.body.groups)
            nesting << g->name + QLatin1Char('=') + g->breakField;
        QCOMPARE(nesting.join(QLatin1Char(' ')),
                 QStringLiteral("ppGroup1=OP ppGroup3=OP ppGroup4=HABILITACAO ppGroup5=DESTINO"));
        QVERIFY(r.findGroup(QStringLiteral("ppGroup1"))->newPage);
        QVERIFY(r.findGroup(QStringLiteral("ppGroup2"))->keepTogether);

        QCOMPARE(r.name, QStringLiteral("Report"));
        QCOMPARE(r.body.pipeline, QStringLiteral("PipelineRelatorio"));
        QCOMPARE(r.pipeline(QStringLiteral("PipelineRelatorio"))->master, QStringLiteral("ppBDEPipeline1"));
        QCOMPARE(r.pipeline(QStringLiteral("PipelineRelatorio"))->fields, kMainFields);
        QCOMPARE(r.pipeline(QStringLiteral("ppBDEPipeline1"))->fields, kEntradasFields);
        QCOMPARE(r.pipeline(QStringLiteral("ppRelEntrTotalPorHabilit"))->fields, kEntrTotalFields);
        QCOMPARE_MM(r.page.printableWidth(), 184.6);
        QCOMPARE(r.page.paperMm, QSizeF(210, 297));
    }

    // Texts of page 1 at their paper positions: x of the anchored edge
    // (left, centre or right, as the object aligns), top, font.
    void pageTextsAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");

        const double h = kMargin; // page header top
        const double f = kFooterTop;
        const double l = kMargin;
        // An object of the design table at its place on the paper: the
        // anchored edge from the left margin, the top from its band's top.
        auto porDesenho = [l](const char *row, const char *objeto, const QString &text, double bandTop) {
            const Desenho o = desenho().value(QLatin1String(objeto));
            const double x = l + o.left + (o.anchor == AnchorRight ? o.width : o.anchor == AnchorCenter ? o.width / 2
                                                                                                        : 0.0);
            QTest::newRow(row) << text << int(o.anchor) << x << bandTop + o.top << o.points << o.bold << o.italic;
        };
        porDesenho("ppDBText6 PROCESSO", "ppDBText6", "DESOSSA TRASEIRO", h);
        porDesenho("ppLabel20", "ppLabel20", "Linha de Produção:", h);
        porDesenho("ppLabel24", "ppLabel24", "Data Produção:", h);
        porDesenho("ppLabel16", "ppLabel16", "Ordem Produção:", h);
        porDesenho("pplbldestino", "pplbldestino", "Destino: ", h);
        porDesenho("pplblTipoPeca", "pplblTipoPeca", "Tipo Peça: ", h);
        porDesenho("ppLabel25 on the grey box", "ppLabel25", "R20", h);
        porDesenho("ppLblProduto", "ppLblProduto", "Produto: ", h);
        porDesenho("ppDBText13 SIF", "ppDBText13", "SIF 1234 - FRIGORÍFICO MODELO", h);
        // First order's first group headers start right under the page header.
        // Order header: 1.323 above the entries, the entries (title, three
        // rows, totals), then the rest of the band under the sub-reports.
        QTest::newRow("ppDBText4 enablement")
            << "HABILITADO UE" << int(AnchorLeft) << l
            << kBodyTop + 1.323 + (8.731 + 3 * 4.233 + 5.821) + (16.140 - 5.292) + 0.794 << 7.0 << true << true;
        // Order 1001's entries block, column headings and first row.
        const double entries = kBodyTop + 1.323;
        const double headings = entries + (8.731 + 3 * 4.233 + 5.821) - 5.292;
        const double firstRow = headings + 16.140 + 4.498;
        QTest::newRow("ppLabel12") << "Entradas" << int(AnchorLeft) << l + 0.265 << entries + 3.969 << 8.0 << true << true;
        QTest::newRow("ppDBText18") << "1.100,500" << int(AnchorRight) << l + 159.014 + 16.404 << entries + 8.731 + 0.265 << 8.0 << false << false;
        QTest::newRow("ppDBCalc12") << "1.950,750" << int(AnchorRight) << l + 157.679 + 17.727 << entries + 8.731 + 3 * 4.233 + 2.379 << 7.0 << true << false;
        QTest::newRow("ppLabel26") << "Código de" << int(AnchorCenter) << l + 59.796 + 26.459 / 2 << headings + 7.673 << 7.0 << true << true;
        QTest::newRow("ppLabel10") << "Conservação" << int(AnchorLeft) << l + 138.642 << headings + 10.584 << 7.0 << true << true;
        QTest::newRow("ppDBText25") << "5101" << int(AnchorRight) << l + 0.529 + 11.377 << firstRow << 7.0 << false << false;
        QTest::newRow("ppDBMemoDescProduto") << "CONTRAFILE RESFRIADO" << int(AnchorLeft) << l + 12.700 << firstRow << 7.0 << false << false;
        QTest::newRow("ppDBText12") << "RAS5101" << int(AnchorCenter) << l + 59.796 + 26.458 / 2 << firstRow << 7.0 << false << false;
        QTest::newRow("ppDBText9") << "250,500" << int(AnchorRight) << l + 109.009 + 14.552 << firstRow << 7.0 << false << false;
        porDesenho("ppLabelAssinatura1", "ppLabelAssinatura1", "Inspetor da Rastreabilidade", f);
        porDesenho("ppLabelAssinatura2", "ppLabelAssinatura2", "Supervisor da Rastreabilidade", f);
        porDesenho("ppLabel21", "ppLabel21", "TRAMONTA Software", f);
        porDesenho("ppNomeUsuario", "ppNomeUsuario", "Usuario:", f);
        porDesenho("ppDBText10 user", "ppDBText10", "MARIA OPERADORA", f);
        porDesenho("ppLabelEmissao", "ppLabelEmissao", "Emissão:", f);
        porDesenho("ppSystemVariableEmissao", "ppSystemVariableEmissao", "15/12/2026", f);
        porDesenho("ppLabel23", "ppLabel23", "Pag.:", f);
        // Right edge kept whatever the number's width.
        porDesenho("ppSystemVariable2", "ppSystemVariable2", "1", f);
    }
    void pageTextsAtTheirPlaces()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(double, x);
        QFETCH(double, top);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);

        R20Doc d;
        fillThreeOrders(d);
        const auto doc = d.generate();
        const TextRun t = lastOn(doc->page(0), text);
        const double edge = anchor == AnchorLeft ? t.box.left() : anchor == AnchorRight ? t.box.right()
                                                                                        : t.box.center().x();
        QCOMPARE_MM(edge, x);
        QCOMPARE_MM(t.box.top(), top);
        QCOMPARE(t.font.family(), QStringLiteral("Arial"));
        QCOMPARE(t.font.pointSizeF(), points);
        QCOMPARE(t.font.bold(), bold);
        QCOMPARE(t.font.italic(), italic);
    }

    // Lines and grey fills of the page header and footer on page 1, and the
    // logo stretched to its box.
    void pageGraphicsAtTheirPlaces_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("box"); // lines: y is the top edge, height 0
        QTest::addColumn<QColor>("color");

        const double l = kMargin;
        const double h = kMargin;
        const double f = kFooterTop;
        const int line = int(DisplayItem::Kind::Line);
        QTest::newRow("ppImage1") << int(DisplayItem::Kind::Image) << QRectF(l + 2.117, h + 2.117, 47.890, 16.140) << QColor();
        QTest::newRow("ppLine4") << line << QRectF(l, h + 18.785, 184.6, 0) << QColor(Qt::black);
        QTest::newRow("ppShape31") << int(DisplayItem::Kind::Rect) << QRectF(l + 174.361, h + 37.042, 10.583, 6.350) << QColor(238, 238, 238);
        QTest::newRow("ppLine12") << line << QRectF(l, h + 43.921, 185.209, 0) << QColor(Qt::black);
        QTest::newRow("ppLineAssinatura1") << line << QRectF(l, f + 13.229, 56.886, 0) << QColor(Qt::black);
        QTest::newRow("ppLineAssinatura2") << line << QRectF(l + 125.413, f + 13.229, 56.886, 0) << QColor(Qt::black);
        QTest::newRow("ppLine6") << line << QRectF(l, f + 19.315, 185.209, 0) << QColor(Qt::black);
    }
    void pageGraphicsAtTheirPlaces()
    {
        QFETCH(int, kind);
        QFETCH(QRectF, box);
        QFETCH(QColor, color);

        R20Doc d;
        fillThreeOrders(d);
        QImage logo(40, 10, QImage::Format_RGB32);
        logo.fill(Qt::darkRed);
        d.report.findObject(QStringLiteral("ppImage1"))->image = logo;
        const auto doc = d.generate();
        bool found = false;
        for (const DisplayItem &it : doc->page(0).items()) {
            if (int(it.kind) != kind || qAbs(it.y - box.y()) > kTolerance || qAbs(it.x - box.x()) > kTolerance)
                continue;
            found = true;
            QCOMPARE_MM(it.w, box.width());
            QCOMPARE_MM(it.h, box.height());
            if (color.isValid())
                QCOMPARE(QColor::fromRgba(it.color), color);
        }
        QVERIFY(found);
    }

    // Each order is a section of its own: new page, its own header values,
    // the page footer with the running page number on every page.
    void oneSectionPerOrder()
    {
        R20Doc d;
        fillThreeOrders(d);
        d.main.setRows({}); // keep the entries, replace the outputs
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", 1, 1, 1}, "DESOSSA A", "SIF A");
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5102, "PICANHA", 1, 1, 1}, "DESOSSA A", "SIF A");
        d.addSaida({1002, "LISTA GERAL", "MERCADO INTERNO", 5103, "ALCATRA", 1, 1, 1}, "DESOSSA B", "SIF B");
        d.addSaida({1003, "LISTA GERAL", "MERCADO INTERNO", 5104, "MAMINHA", 1, 1, 1}, "DESOSSA C", "SIF C");
        const auto doc = d.generate();

        QCOMPARE(doc->pageCount(), 3);
        const QStringList processo = {"DESOSSA A", "DESOSSA B", "DESOSSA C"};
        const QStringList sif = {"SIF A", "SIF B", "SIF C"};
        const QStringList op = {"1001", "1002", "1003"};
        for (int i = 0; i < 3; ++i) {
            const Page &p = doc->page(i);
            QVERIFY2(p.findText(processo[i]) && p.findText(sif[i]), qPrintable(dump(p)));
            // The OP column prints only this order's number.
            for (int j = 0; j < 3; ++j)
                QCOMPARE(countOnPage(p, op[j]) > 0, i == j);
            QCOMPARE(countOnPage(p, QStringLiteral("Produto")), 1);
            QCOMPARE(countOnPage(p, QStringLiteral("TOTAL")), 1);
            const auto number = pageNumberOn(p);
            QVERIFY2(number, qPrintable(dump(p)));
            QCOMPARE_MM(number->box.right(), kMargin + 180.975);
        }
    }

    // A binding left without its data set is a clear error, not a crash.
    void missingDataSetIsAnError()
    {
        VectorRowSource main(kMainFields, {});
        VectorRowSource entradas(kEntradasFields, {});
        Report report;
        buildRelatorio(report, &main, &entradas, nullptr);
        try {
            report.generate();
            QFAIL("generated without the totalled entries");
        } catch (const EngineError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("ppRelEntrTotalPorHabilit")), e.what());
        }
    }

    void emptyDocumentIsOneBlankPage()
    {
        R20Doc d;
        const auto doc = d.generate();
        QCOMPARE(doc->pageCount(), 1);
        QVERIFY2(!doc->page(0).findText(QStringLiteral("Produto")), qPrintable(dump(doc->page(0))));
    }

    // Enablement headings, destination bars and order lines: sums restart
    // per destination run and per order, and line up under their columns.
    void groupsAndTotals()
    {
        R20Doc d;
        fillThreeOrders(d);
        const auto doc = d.generate();
        const Page &p1 = doc->page(0);
        const QString flat = p1.flatText();

        // HABILITADO UE: MERCADO INTERNO (2 rows), EXPORTAÇÃO (1 row);
        // LISTA GERAL: MERCADO INTERNO again, with its own total.
        QCOMPARE(countOnPage(p1, QStringLiteral("TOTAL DO DESTINO:")), 3);
        QCOMPARE(countOnPage(p1, QStringLiteral("HABILITADO UE")), 1);
        QCOMPARE(countOnPage(p1, QStringLiteral("LISTA GERAL")), 1);
        const QString expectedOrder = QStringLiteral(
            "HABILITADO UE|5101|CONTRAFILE RESFRIADO|RAS5101|10|2|250,500|1001|CONGELADO|MERCADO INTERNO|"
            "5102|PICANHA RESFRIADA|RAS5102|20|4|120,250|1001|CONGELADO|MERCADO INTERNO|"
            "TOTAL DO DESTINO:|30|6|370,750|"
            "5103|ALCATRA|RAS5103|7|1|33,000|1001|CONGELADO|EXPORTAÇÃO|"
            "TOTAL DO DESTINO:|7|1|33,000|"
            "LISTA GERAL|5104|MAMINHA|RAS5104|3|1|9,500|1001|CONGELADO|MERCADO INTERNO|"
            "TOTAL DO DESTINO:|3|1|9,500|"
            "TOTAL|40|8|413,250");
        QVERIFY2(flat.contains(expectedOrder), qPrintable(flat));

        // Order 1003 totals only its own row.
        const Page &p3 = doc->page(2);
        QVERIFY2(p3.flatText().contains(QStringLiteral("TOTAL DO DESTINO:|6|2|44,125|TOTAL|6|2|44,125")),
                 qPrintable(p3.flatText()));

        // Right edges: detail column, destination sum, order sum.
        struct Column
        {
            QString detail, destino, ordem;
        };
        const Column cols[] = {{"20", "30", "40"}, {"4", "6", "8"}, {"120,250", "370,750", "413,250"}};
        for (const Column &c : cols) {
            const double right = textOn(p1, c.detail).box.right();
            QCOMPARE_MM(lastOn(p1, c.destino).box.right(), right);
            QCOMPARE_MM(lastOn(p1, c.ordem).box.right(), right);
        }
        // The order line sits at its design offsets under the last destination bar.
        const TextRun total = textOn(p1, QStringLiteral("TOTAL"));
        const TextRun lastBar = p1.findAllTexts(QStringLiteral("TOTAL DO DESTINO:")).back();
        QCOMPARE_MM(total.box.top() - lastBar.box.top(), (4.763 - 0.529) + 0.794);
        QCOMPARE_MM(total.box.left(), kMargin + 0.794);
    }

    // pt_BR grouping and decimals; counts round, weights keep three decimals.
    void numberFormats_data()
    {
        QTest::addColumn<double>("quantidade");
        QTest::addColumn<double>("peso");
        QTest::addColumn<QString>("quantidadeText");
        QTest::addColumn<QString>("pesoText");
        QTest::newRow("grouping") << 1234.0 << 123456.5 << "1.234"
                                  << "123.456,500";
        // Wider than the 7.144 and 14.552 mm columns: printed whole, never
        // cut to "2.345" or "234.567,500".
        QTest::newRow("wider than the column") << 12345.0 << 1234567.5 << "12.345"
                                               << "1.234.567,500";
        QTest::newRow("count rounds half up") << 2.5 << 0.0005 << "3"
                                              << "0,001";
        QTest::newRow("negative") << -7.0 << -1234.25 << "-7"
                                  << "-1.234,250";
    }
    void numberFormats()
    {
        QFETCH(double, quantidade);
        QFETCH(double, peso);
        QFETCH(QString, quantidadeText);
        QFETCH(QString, pesoText);

        R20Doc d;
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", quantidade, 1, peso});
        const auto doc = d.generate();
        // Detail, destination total and order total print the same value,
        // right edges under the column's.
        const Page &p = doc->page(0);
        QCOMPARE(countOnPage(p, quantidadeText), 3);
        QCOMPARE(countOnPage(p, pesoText), 3);
        for (const TextRun &t : p.findAllTexts(quantidadeText))
            QCOMPARE_MM(t.box.right(), kMargin + 86.784 + 7.144);
        for (const TextRun &t : p.findAllTexts(pesoText))
            QCOMPARE_MM(t.box.right(), kMargin + 109.009 + 14.552);
    }

    // The entries print inline before the column headings, which move down
    // by as much as the entries grow.
    void entriesPrintBeforeHeadings()
    {
        R20Doc d;
        fillThreeOrders(d);
        const auto doc = d.generate();

        // Order 1001: three detailed entries.
        const Page &p1 = doc->page(0);
        const double title = 8.731, row = 4.233, summary = 5.821;
        const TextRun entradas = textOn(p1, QStringLiteral("Entradas"));
        QCOMPARE_MM(entradas.box.top(), kBodyTop + 1.323 + 3.969);
        QCOMPARE_MM(entradas.box.left(), kMargin + 0.265);
        QVERIFY2(p1.flatText().contains(QStringLiteral(
                     "TRASEIRO|1001|0001.0002.0003|CERT-1001|27/02/2026|01/03/2026|12|1.100,500|1234|")),
                 qPrintable(p1.flatText()));
        const double subHeight = title + 3 * row + summary;
        const TextRun produto = textOn(p1, QStringLiteral("Produto"));
        QCOMPARE_MM(produto.box.top(), kBodyTop + 1.323 + subHeight + (10.848 - 5.292));
        // The entries' own totals sit above the headings.
        QVERIFY(textOn(p1, QStringLiteral("1.950,750")).box.bottom() < produto.box.top());
        QCOMPARE(textOn(p1, QStringLiteral("23")).font.pointSizeF(), 7.0);

        // Order 1003: one entry, so the headings stand two rows higher.
        const Page &p3 = doc->page(2);
        QCOMPARE_MM(textOn(p3, QStringLiteral("Produto")).box.top(), produto.box.top() - 2 * row);
        // Its totals cover its own run only.
        QVERIFY2(p3.flatText().contains(QStringLiteral("|01/03/2026|2|210,000|1234|2|210,000|Produto|")),
                 qPrintable(p3.flatText()));

        // Order 1002: no entries, no entries block; the headings follow
        // straight away.
        const Page &p2 = doc->page(1);
        QVERIFY2(!p2.findText(QStringLiteral("Entradas")) && !p2.findText(QStringLiteral("Certificado")),
                 qPrintable(dump(p2)));
        QCOMPARE_MM(textOn(p2, QStringLiteral("Produto")).box.top(), kBodyTop + 1.323 + (10.848 - 5.292));
        // The grey heading bar keeps its place relative to the labels.
        const TextRun codigo = textOn(p2, QStringLiteral("Código de"));
        QCOMPARE_MM(codigo.box.top(), kBodyTop + 1.323 + (7.673 - 5.292));
        QCOMPARE_MM(codigo.box.center().x(), kMargin + 59.796 + 26.459 / 2);
    }

    // Exactly the sub-report that the band logic leaves visible prints.
    void onlyTheVisibleSubReportPrints_data()
    {
        QTest::addColumn<bool>("totalizar");
        QTest::newRow("detailed") << false;
        QTest::newRow("by piece type and enablement") << true;
    }
    void onlyTheVisibleSubReportPrints()
    {
        QFETCH(bool, totalizar);
        R20Doc d;
        fillThreeOrders(d);
        d.addEntradaTotal(1001, "TRASEIRO", "0001.0002.0003", "UE", 20, 1800.75);
        d.addEntradaTotal(1001, "PONTA DE AGULHA", "0001.0002.0005", "CHINA", 3, 150);
        d.totalizar = totalizar;
        const auto doc = d.generate();
        const Page &p1 = doc->page(0);
        const QString flat = p1.flatText();

        QCOMPARE(countOnPage(p1, QStringLiteral("Entradas")), 1);
        QCOMPARE(p1.findText(QStringLiteral("Certificado")).has_value(), !totalizar);
        QCOMPARE(p1.findText(QStringLiteral("CERT-1001")).has_value(), !totalizar);
        QCOMPARE(p1.findText(QStringLiteral("TOTAL GERAL")).has_value(), totalizar);
        QCOMPARE(p1.findText(QStringLiteral("Habilitação")).has_value(), totalizar);
        if (totalizar) {
            // Group sums per piece type, then the grand total of the run.
            QVERIFY2(flat.contains(QStringLiteral(
                         "TRASEIRO|0001.0002.0003|UE|27/02/2026|01/03/2026|20|1.800,750|1234|20|1.800,750|"
                         "PONTA DE AGULHA|0001.0002.0005|CHINA|27/02/2026|01/03/2026|3|150,000|1234|3|150,000|"
                         "TOTAL GERAL|23|1.950,750")),
                     qPrintable(flat));
        } else {
            QVERIFY2(flat.contains(QStringLiteral("|1234|23|1.950,750|")), qPrintable(flat));
        }
    }

    // A plant row with a time of day (23:59 of the last day) prints its
    // day in the entries' date columns, never the date and time cut by the
    // column ("15/12/2026 2" looked like data).
    void entryDatesPrintTheDay_data() { onlyTheVisibleSubReportPrints_data(); }
    void entryDatesPrintTheDay()
    {
        QFETCH(bool, totalizar);
        R20Doc d;
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", 10, 1, 250});
        const QDateTime abate(QDate(2026, 12, 10), QTime(23, 59, 0));
        const QDateTime producao(QDate(2026, 12, 11), QTime(23, 59, 0));
        d.entradasPorOp[1001].push_back({QStringLiteral("TRASEIRO"), 1001, QStringLiteral("0001.0002.0003"), abate,
                                         producao, QStringLiteral("CERT-1001"), 20.0, 1800.75, QStringLiteral("1234")});
        d.totalPorOp[1001].push_back({QStringLiteral("TRASEIRO"), QStringLiteral("0001.0002.0003"), abate, producao,
                                      QStringLiteral("CERT-1001"), QStringLiteral("UE"), 20.0, 1800.75,
                                      QStringLiteral("1234")});
        d.totalizar = totalizar;
        const auto doc = d.generate();
        const Page &p = doc->page(0);
        QCOMPARE(countOnPage(p, QStringLiteral("10/12/2026")), 1);
        QCOMPARE(countOnPage(p, QStringLiteral("11/12/2026")), 1);
        for (const TextRun &t : p.texts())
            QVERIFY2(!t.text.contains(QStringLiteral("23:59")), qPrintable(dump(p)));
    }

    // A long description or destination wraps; the row grows and the next
    // row starts under it, the other cells keep their single line at the top.
    void longTextsGrowTheRow_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<int>("lines");
        QTest::newRow("description") << "CONTRAFILE RESFRIADO EMBALADO A VACUO PARA EXPORTACAO COM OSSO"
                                     << "MERCADO" << 3;
        QTest::newRow("destination") << "CONTRAFILE"
                                     << "MERCADO INTERNO REGIAO SUL SUDESTE CENTRO OESTE" << 3;
        QTest::newRow("short") << "CONTRAFILE"
                               << "MERCADO" << 1;
    }
    void longTextsGrowTheRow()
    {
        QFETCH(QString, descricao);
        QFETCH(QString, destino);
        QFETCH(int, lines);

        R20Doc d;
        d.addSaida({1001, "LISTA GERAL", destino, 5101, descricao, 1, 1, 11});
        d.addSaida({1001, "LISTA GERAL", destino, 5102, "PICANHA", 2, 1, 22});
        const auto doc = d.generate();
        const Page &p = doc->page(0);

        const TextRun first = textOn(p, QStringLiteral("5101"));
        const TextRun second = textOn(p, QStringLiteral("5102"));
        QCOMPARE_MM(textOn(p, QStringLiteral("11,000")).box.top(), first.box.top());
        QCOMPARE_MM(textOn(p, QStringLiteral("RAS5101")).box.top(), first.box.top());
        // The pieces of the wrapped memo, inside its column, one under the other.
        const bool wrapsDescription = descricao.size() > 20;
        const double left = kMargin + (wrapsDescription ? 12.700 : 156.369);
        const double width = wrapsDescription ? 46.831 : 28.575;
        std::vector<double> tops;
        for (const TextRun &t : p.texts()) {
            if (qAbs(t.box.left() - left) < kTolerance && t.box.top() >= first.box.top() - kTolerance && t.box.top() < second.box.top() - kTolerance) {
                tops.push_back(t.box.top());
                QCOMPARE_MM(t.box.width(), width);
            }
        }
        QCOMPARE(int(tops.size()), lines);
        QCOMPARE_MM(tops.front(), first.box.top());
        // The row is as tall as the memo's lines, less the memo's design
        // height, plus the band's design height.
        const double lineHeight = lines > 1 ? tops[1] - tops[0] : 0;
        QCOMPARE_MM(second.box.top() - first.box.top(), 4.233 + std::max(0.0, lines * lineHeight - 3.175));
    }

    // An order longer than a page: the continuation page has the page
    // header, rows, the totals and the page footer, but neither the entries
    // block nor the column headings nor the enablement heading again.
    void longOrderRepeatsNoGroupHeaders()
    {
        R20Doc d;
        for (int i = 0; i < 60; ++i)
            d.addSaida({1001, "HABILITADO UE", "MERCADO INTERNO", 6000 + i, "CORTE", 1, 1, 1});
        d.addEntrada(1001, "TRASEIRO", "0001.0002.0003", 12, 1100.5);
        const auto doc = d.generate();

        QCOMPARE(doc->pageCount(), 2);
        const Page &p2 = doc->page(1);
        for (const char *absent : {"Entradas", "Produto", "Código de", "HABILITADO UE", "6000"})
            QVERIFY2(!p2.findText(QString::fromUtf8(absent)), absent);
        QVERIFY2(p2.findText(QStringLiteral("6059")) && p2.findText(QStringLiteral("DESOSSA TRASEIRO")),
                 qPrintable(dump(p2)));
        QVERIFY2(p2.flatText().contains(QStringLiteral("TOTAL DO DESTINO:|60|60|60,000|TOTAL|60|60|60,000")),
                 qPrintable(p2.flatText()));
        QVERIFY(pageNumberOn(p2));
    }

    // Many entries: the block continues on the next pages without its title;
    // header and footer on every page, headings once, after the entries.
    void longEntriesContinueOnNextPage()
    {
        R20Doc d;
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", 1, 1, 1});
        for (int i = 0; i < 80; ++i)
            d.addEntrada(1001, "TRASEIRO", QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), 1, 100);
        const auto doc = d.generate();

        QVERIFY(doc->pageCount() >= 2);
        QCOMPARE(countIn(*doc, QStringLiteral("Entradas")), 1);
        QCOMPARE(pageOf(*doc, QStringLiteral("Entradas")), 1);
        for (int i = 0; i < 80; ++i)
            QCOMPARE(countIn(*doc, QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'))), 1);
        QVERIFY(pageOf(*doc, QStringLiteral("R079")) > 1);
        // The rows continue right under the page header of the next page.
        const Page &p2 = doc->page(1);
        double firstRowTop = 1e9;
        for (const TextRun &t : p2.texts()) {
            if (t.text.size() == 4 && t.text.startsWith(QLatin1Char('R')))
                firstRowTop = std::min(firstRowTop, double(t.box.top()));
        }
        QCOMPARE_MM(firstRowTop, kBodyTop + 0.265);
        // Headings once, after the entries' totals.
        QCOMPARE(countIn(*doc, QStringLiteral("Produto")), 1);
        const int last = pageOf(*doc, QStringLiteral("8.000,000"));
        QCOMPARE(pageOf(*doc, QStringLiteral("Produto")), last);
        QVERIFY(textOn(doc->page(last - 1), QStringLiteral("Produto")).box.top() > textOn(doc->page(last - 1), QStringLiteral("8.000,000")).box.top());
        for (const Page &p : doc->pages) {
            QVERIFY2(p.findText(QStringLiteral("DESOSSA TRASEIRO")), qPrintable(dump(p)));
            QVERIFY2(p.findText(QStringLiteral("TRAMONTA Software")), qPrintable(dump(p)));
            const auto number = pageNumberOn(p);
            QVERIFY2(number, qPrintable(dump(p)));
            QCOMPARE_MM(number->box.right(), kMargin + 180.975);
        }
    }

    // The totalled entries keep a piece-type group on one page with its
    // footer: a group that would straddle the page end moves whole.
    void totalledGroupKeptTogether()
    {
        R20Doc d;
        d.totalizar = true;
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", 1, 1, 1});
        // 35 rows fill most of page 1 (about 171 of 198 mm); the 10 rows of
        // the next group (about 50 mm) would split without keep-together.
        for (int i = 0; i < 35; ++i)
            d.addEntradaTotal(1001, "TRASEIRO", QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), "UE", 1, 10);
        for (int i = 0; i < 10; ++i)
            d.addEntradaTotal(1001, "DIANTEIRO", QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), "UE", 2, 20);
        const auto doc = d.generate();

        QCOMPARE(pageOf(*doc, QStringLiteral("T34")), 1);
        QCOMPARE(pageOf(*doc, QStringLiteral("35")), 1); // TRASEIRO group sum
        QCOMPARE(pageOf(*doc, QStringLiteral("D00")), 2);
        QCOMPARE(pageOf(*doc, QStringLiteral("D09")), 2);
        QCOMPARE(pageOf(*doc, QStringLiteral("200,000")), 2); // DIANTEIRO group sum
        QVERIFY2(!doc->page(0).flatText().contains(QStringLiteral("DIANTEIRO")), qPrintable(dump(doc->page(0))));
        QCOMPARE(countIn(*doc, QStringLiteral("Entradas")), 1);
        QVERIFY(doc->page(1).flatText().contains(QStringLiteral("TOTAL GERAL|55|550,000")));
    }

    // A detailed entry whose description runs past the page end continues
    // on the next page with its OP printed again.
    void continuedEntryRepeatsItsOrder()
    {
        R20Doc d;
        d.addSaida({1001, "LISTA GERAL", "MERCADO INTERNO", 5101, "CONTRAFILE", 1, 1, 1});
        for (int i = 0; i < 40; ++i)
            d.addEntrada(1001, "TRASEIRO", QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), 1, 100);
        QStringList words;
        for (int i = 0; i < 40; ++i)
            words << QStringLiteral("PALAVRA%1").arg(i);
        d.addEntrada(1001, words.join(QLatin1Char(' ')), QStringLiteral("LONGA"), 1, 100);
        const auto doc = d.generate();

        const int first = pageContaining(*doc, QStringLiteral("PALAVRA0 "));
        const int last = pageContaining(*doc, QStringLiteral("PALAVRA39"));
        QVERIFY2(first >= 1 && last > first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(last)));
        // On the continued part, the entries' OP column shows the order again.
        bool reprinted = false;
        for (const TextRun &t : doc->page(last - 1).findAllTexts(QStringLiteral("1001")))
            reprinted = reprinted || qAbs(t.box.right() - (kMargin + 38.345 + 12.435)) < kTolerance;
        QVERIFY2(reprinted, qPrintable(dump(doc->page(last - 1))));
    }

    // A real PDF of a three-order document, read back with poppler.
    void pdfOfThreeOrders()
    {
        R20Doc d;
        fillThreeOrders(d);
        d.report.findObject(QStringLiteral("ppLabel20"))->caption = QStringLiteral("Linha de Produção: DESOSSA 1");
        const auto doc = d.generate();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        QCOMPARE(writePdf(*doc, pdf), 3);
        if (qEnvironmentVariableIsSet("R20_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("R20_KEEP_PDF"));

        const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const char *expected :
             {"Linha de Produção: DESOSSA 1", "R20", "Entradas", "Rastreabilidade", "Código de", "Conservação",
              "TOTAL DO DESTINO:", "370,750", "413,250", "COXÃO MOLE", "Inspetor da Rastreabilidade",
              "Supervisor da Rastreabilidade", "TRAMONTA Software", "Usuario:", "MARIA OPERADORA", "Emissão:",
              "15/12/2026", "Pag.:"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QLatin1Char('\n') + text));
        QCOMPARE(text.count(QLatin1Char('\f')), 3);

        const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
        // Every font embedded: the "emb" column, before "sub", "uni" and the object id.
        const QRegularExpression embedded(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        for (const QString &line : fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
            const auto m = embedded.match(line);
            QVERIFY2(m.hasMatch() && m.captured(1) == QLatin1String("yes"), qPrintable(fonts));
        }
    }
};

QTEST_MAIN(TestRelatorioLayout)
#include "tst_relatoriolayout.moc"
