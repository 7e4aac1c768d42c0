// The R20 report form driven offscreen: defaults when shown, the enabling
// rule, the page-header captions and band logic, the clock check of the
// report entry, the product check, the searches and the preview and print
// action.
#include "ReportSession.h"
#include "tests/common/duringmodal.h"

#include "engine/Definition.h"
#include "engine/DisplayList.h"
#include "engine/Report.h"
#include "engine/TextMeasurer.h"
#include "forms/ExitHandler.h"
#include "forms/PageViewer.h"
#include "forms/TCF_Preview7.h"
#include "forms/TNumEdit.h"
#include "forms/UiRecorder.h"
#include "lookup/DataSetTableModel.h"
#include "lookup/TF_PesquisaGlobal7Report.h"
#include "reports/ReportEntry.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/ClientDataSet.h"
#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/LibraryOwned.h"
#include "session/TaggedValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

using r20test::reportToday;
using Form = TF_RRastreabilidadeSinteseDesossaV6;

using r20test::DuringModal;

namespace {

// Reads the colour a date edit draws its field on. The defaults test expects white here while the
// edit's date range is switched on, and the form's own button colour while it is off, so a
// disabled range looks like part of the form.
QColor fundo(const QDateEdit *e) { return e->palette().color(QPalette::Base); }

} // namespace

// Calls a function with every widget about to be shown, so a test can
// reach a window that a click creates and runs modally.
class ShowHook : public QObject
{
public:
    // Installed on the application object, the filter sees events bound for objects other than
    // itself, so it also catches windows that do not exist yet when the hook is made. The
    // application must already exist at this point.
    explicit ShowHook(std::function<void(QObject *)> onShow)
        : m_onShow(std::move(onShow)) { qApp->installEventFilter(this); }
    // Removed here and not left to QObject's destructor, which runs after m_onShow is already
    // gone. A Show event delivered in between would call a destroyed function.
    ~ShowHook() override { qApp->removeEventFilter(this); }

protected:
    // Called before the watched object handles the event itself. The callback therefore runs
    // synchronously, ahead of the window's own show handling, and must return quickly and without
    // opening another window of its own.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Objects that are not widgets, such as native window objects, receive Show events too, so
        // a callback has to cast its argument and cope with a failed cast, as the preview test
        // does.
        if (event->type() == QEvent::Show)
            m_onShow(watched);
        // False lets the event travel on to its receiver; returning true would swallow it and the
        // window would never process being shown.
        return false;
    }

private:
    // Holds lambdas that capture a test's local variables by reference, so a hook must be declared
    // after those variables and so be destroyed before them.
    std::function<void(QObject *)> m_onShow;
};

// Qt Test runs the private slots in the order they stand; a slot with the suffix _data fills a
// table and its partner runs once per row. Tests that touch the database take a backend column and
// open a session before they build the form. Modal windows would block a test, so a DuringModal
// callback is set up before the click that opens one, and closes it from inside.
class TstRelatorioForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Expected texts such as "01/12/2026" and the date edits'
    // display format depend on these two settings, so they are fixed here and do not follow the
    // machine the tests run on.
    void initTestCase()
    {
        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    // ------------------------------------------------------------ no database

    // The memo boxes keep all four borders at every scale: at 125 % and
    // 150 % their viewport and scroll bar, rounded outwards to whole device
    // pixels, painted over the right and bottom lines. The form is drawn
    // at the scale as the screen draws it; each side of each box must show
    // the colour of its left line somewhere across the edge.
    void memoBordersAtEveryScale_data()
    {
        QTest::addColumn<qreal>("scale");
        // The fractional scales are where a box edge can fall inside a device pixel; 1.0 and 2.0
        // are the whole-number cases beside them. The row names read "100 %", "125 %" and so on.
        for (qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(scale * 100))) << scale;
    }
    void memoBordersAtEveryScale()
    {
        QFETCH(qreal, scale);
        // Shown, as the scroll area lays out its bar only then; showing asks
        // the session for the form's lines.
        R20_REPORT_SESSION(s, QStringLiteral("sqlite"));
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The image is sized in device pixels, then told its ratio, so painting keeps using the
        // form's logical coordinates. A form 400 wide at 1.25 gives an image 500 pixels wide.
        QImage image(f.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // A colour foreign to the form, so a pixel that nothing painted stands out in the list a
        // failure prints.
        image.fill(Qt::magenta);
        f.render(&image);
        // 1.0 gives 2, 1.25 to 2.0 give 3. The margin has to exceed the thickness of a scaled
        // line, since the check below uses it to step from the line into the box.
        const int across = int(std::ceil(scale)) + 1; // device pixels either side of an edge
        for (QPlainTextEdit *memo : {f.edtOrdemProducao, f.edtDestinos}) {
            // geometry() is relative to the memo's parent and is used here as a position in the
            // form's image. That holds while the memos sit directly on the form.
            const QRect g = memo->geometry();
            // Logical edges turned into device pixels, rounded down: a left edge at 10 lands on
            // pixel 12 at 1.25.
            const int left = int(std::floor(g.left() * scale)), top = int(std::floor(g.top() * scale));
            // QRect::right() is the last pixel inside the box, so one is added to get the edge
            // itself. A box from 10 with width 100 has right() 109; at 1.25 its edge is 110 * 1.25
            // = 137.5, taken as 137.
            const int right = int(std::floor((g.right() + 1) * scale)), bottom = int(std::floor((g.bottom() + 1) * scale));
            const int midX = (left + right) / 3, midY = (top + bottom) / 2; // clear of the scroll bar's arrows
            // The left line at half height is the reference colour for the other three sides.
            const QRgb line = image.pixel(left, midY);
            // Without this guard a box with no line at all would give its inside colour as the
            // reference, and the sides would then match it trivially.
            QVERIFY(line != image.pixel(left + across, midY)); // a line, not the box's inside
            // Walks 2 * across pixels over an edge and is content with one of the reference
            // colour. At 1.25 across is 3, so the left side is searched from left - 3 to left + 2.
            // The tolerance is needed because rounding may put the line on either side of the
            // computed edge.
            auto shows = [&](const char *side, QPoint from, QPoint step) {
                QString seen;
                for (int i = 0; i < 2 * across; ++i) {
                    const QPoint p = from + i * step;
                    if (image.pixel(p) == line)
                        return;
                    // Eight hexadecimal digits, alpha first, with a leading blank that separates
                    // the entries in the failure text.
                    seen += QStringLiteral(" %1").arg(image.pixel(p), 8, 16, QLatin1Char('0'));
                }
                // QFAIL returns from this lambda, not from the test: the row is marked failed
                // while the remaining sides are still looked at. The first arg call fills %1 and
                // %2 together, the later ones %3 and %4.
                QFAIL(qPrintable(QStringLiteral("%1: no border on the %2 side (line %3; pixels across:%4)")
                                     .arg(memo->objectName(), QLatin1String(side))
                                     .arg(line, 8, 16, QLatin1Char('0'))
                                     .arg(seen)));
            };
            shows("left", {left - across, midY}, {1, 0});
            shows("top", {midX, top - across}, {0, 1});
            // right and bottom are the edges just past the box, so the box's last pixel is at
            // right - 1; starting at right - across takes in both that pixel and the ones beyond
            // the edge.
            shows("right", {right - across, midY}, {1, 0});
            shows("bottom", {midX, bottom - across}, {0, 1});
        }
    }

    // A row names one report object and the caption it must carry, so a failure points at a single
    // label. The dates in the expected texts are the fixed ones the test body sets, and the
    // columns after the two range switches describe the rest of the filter.
    void headerCaptions_data()
    {
        QTest::addColumn<bool>("producao");
        QTest::addColumn<bool>("abate");
        QTest::addColumn<QList<bool>>("tipos");
        QTest::addColumn<QString>("ordens");
        QTest::addColumn<QString>("destinos");
        QTest::addColumn<int>("produto");
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QString>("legenda");
        const QList<bool> todos{true, true, true};
        QTest::newRow("line") << true << false << todos << ""
                              << "" << 0 << "ppLabel20"
                              << "Linha de Produção: <Todas>";
        QTest::newRow("production dates only") << true << false << todos << ""
                                               << "" << 0 << "ppLabel24"
                                               << "Data Produção: 01/12/2026 A 15/12/2026";
        // With both ranges on, the two parts share one label, separated by three blanks. The next
        // row shows the same three blanks when the first part is missing.
        QTest::newRow("both date ranges")
            << true << true << todos << ""
            << "" << 0 << "ppLabel24"
            << "Data Produção: 01/12/2026 A 15/12/2026   Data Abate: 10/11/2026 A 14/11/2026";
        // The trimmed empty caption keeps the three blanks in front.
        QTest::newRow("slaughter dates only") << false << true << todos << ""
                                              << "" << 0 << "ppLabel24"
                                              << "   Data Abate: 10/11/2026 A 14/11/2026";
        QTest::newRow("no dates") << false << false << todos << ""
                                  << "" << 0 << "ppLabel24"
                                  << "";
        QTest::newRow("all piece types") << true << false << todos << ""
                                         << "" << 0 << "pplblTipoPeca"
                                         << "Tipo Peça:  Traseiro /  Ponta de Agulha /  Dianteiro";
        // The slash belongs to the piece name before it and is not a joiner between names, so a
        // lone hind quarter keeps its trailing " / ". With all three ticked the same pieces line
        // up as " Traseiro / ", " Ponta de Agulha / " and " Dianteiro".
        QTest::newRow("hind quarters only") << true << false << QList<bool>{true, false, false} << ""
                                            << ""
                                            << 0 << "pplblTipoPeca"
                                            << "Tipo Peça:  Traseiro / ";
        // With nothing ticked the label is left with its title and one blank; unlike the orders
        // and products it does not fall back to an "all" text.
        QTest::newRow("no piece type") << true << false << QList<bool>{false, false, false} << ""
                                       << ""
                                       << 0 << "pplblTipoPeca"
                                       << "Tipo Peça: ";
        QTest::newRow("no orders") << true << false << todos << ""
                                   << "" << 0 << "ppLabel16"
                                   << "Ordem Produção: <Todas>";
        // The blank line is dropped and the blanks around 1002 are trimmed, so three memo lines
        // print as two orders.
        QTest::newRow("orders with a blank line") << true << false << todos << "1001\n\n 1002 "
                                                  << ""
                                                  << 0 << "ppLabel16"
                                                  << "Ordem Produção: 1001, 1002";
        QTest::newRow("orders, first line blank") << true << false << todos << "\n1001"
                                                  << "" << 0
                                                  << "ppLabel16"
                                                  << "Ordem Produção: 1001";
        QTest::newRow("no destination") << true << false << todos << ""
                                        << "" << 0 << "pplbldestino"
                                        << "Destino: <Todos>";
        QTest::newRow("destinations") << true << false << todos << ""
                                      << "MI\nUE" << 0 << "pplbldestino"
                                      << "Destino: MI, UE";
        QTest::newRow("all products") << true << false << todos << ""
                                      << "" << 0 << "ppLblProduto"
                                      << "Produto: <Todos>";
        // The description in this caption is the text the test puts into the product label; no
        // product is looked up, as these rows run without a database.
        QTest::newRow("one product") << true << false << todos << ""
                                     << "" << 10010 << "ppLblProduto"
                                     << "Produto: 10010 - ALCATRA COMPLETA BOVINA";
    }
    // Sets the filter controls by hand and calls the report's before-print handler directly. That
    // handler writes the captions, so they can be read from the report objects without a session,
    // without showing the form and without generating a page.
    void headerCaptions()
    {
        QFETCH(bool, producao);
        QFETCH(bool, abate);
        QFETCH(QList<bool>, tipos);
        QFETCH(QString, ordens);
        QFETCH(QString, destinos);
        QFETCH(int, produto);
        QFETCH(QString, objeto);
        QFETCH(QString, legenda);
        Form f;
        // The line list is filled from the database when the form is shown, which does not happen
        // here. The entry gives the line caption its "<Todas>".
        f.dblLinhaProducao->addItem(QStringLiteral("<Todas>"), 0);
        f.dtDataInicio->setDate(QDate(2026, 12, 1));
        f.dtDataFim->setDate(QDate(2026, 12, 15));
        f.dtDataAbateInicio->setDate(QDate(2026, 11, 10));
        f.dtDataAbateFim->setDate(QDate(2026, 11, 14));
        f.cbFiltrarDataProducao->setChecked(producao);
        f.cbFiltrarDataAbate->setChecked(abate);
        // setChecked() does not emit clicked(), so the two click handlers are called directly to
        // bring the form in step with the boxes before the captions are made.
        f.cbFiltrarDataProducaoClick(nullptr);
        f.cbFiltrarDataAbateClick(nullptr);
        // The list's order is hind quarter, tip, fore quarter, the same order in which the caption
        // names them.
        f.cbTraseiro->setChecked(tipos[0]);
        f.cbPontaAgulha->setChecked(tipos[1]);
        f.cbDianteiro->setChecked(tipos[2]);
        f.edtOrdemProducao->setPlainText(ordens);
        f.edtDestinos->setPlainText(destinos);
        f.edtProduto->setValue(produto);
        // Without a product the label keeps what the form gave it, so the "all products" row
        // depends on the form's own text or rule and not on a value set here.
        if (produto)
            f.txtProduto->setText(QStringLiteral("ALCATRA COMPLETA BOVINA"));
        f.ppRelatorioBeforePrint(f.ppRelatorio());
        r20::engine::ReportObject *o = f.ppRelatorio().findObject(objeto);
        // Stops the row if the report has no object of that name; the comparison below would
        // otherwise follow a null pointer.
        QVERIFY(o);
        QCOMPARE(o->caption, legenda);
    }

    // A list wider than the page keeps the caption's place and ends with the
    // number of entries left out; what it prints is the list's beginning,
    // as many whole entries as fit within the printable width.
    void longFilterLists_data()
    {
        // Both lists are far too long for one line: orders 1001 to 1052, which is 52 entries of
        // four digits, and destinations D01 to D40, padded to two digits so that their widths stay
        // alike.
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QString>("prefixo");
        QTest::addColumn<QStringList>("linhas");
        QStringList ordens, destinos;
        for (int i = 1001; i <= 1052; ++i)
            ordens << QString::number(i);
        for (int i = 1; i <= 40; ++i)
            destinos << QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("52 orders") << "ppLabel16"
                                   << "Ordem Produção: " << ordens;
        QTest::newRow("40 destinations") << "pplbldestino"
                                         << "Destino: " << destinos;
    }
    // Checks the shortening from two sides. The caption printed must fit the space, and the
    // caption with one more entry must not, so neither an overlong list nor one cut earlier than
    // necessary passes.
    void longFilterLists()
    {
        QFETCH(QString, objeto);
        QFETCH(QString, prefixo);
        QFETCH(QStringList, linhas);
        Form f;
        f.dblLinhaProducao->addItem(QStringLiteral("<Todas>"), 0);
        (objeto == QLatin1String("ppLabel16") ? f.edtOrdemProducao : f.edtDestinos)
            ->setPlainText(linhas.join(QLatin1Char('\n')));
        f.ppRelatorioBeforePrint(f.ppRelatorio());
        const r20::engine::ReportObject *o = f.ppRelatorio().findObject(objeto);
        // Splits a caption into its entries and its count. "Ordem Produção: 1001, 1002 (+50)"
        // yields "1001, 1002" and "50". The prefix is escaped so that its characters are matched
        // literally.
        const QRegularExpression forma(QStringLiteral("^%1(.+) \\(\\+(\\d+)\\)$")
                                           .arg(QRegularExpression::escape(prefixo)));
        const QRegularExpressionMatch m = forma.match(o->caption);
        QVERIFY2(m.hasMatch(), qPrintable(o->caption));
        const QStringList impressas = m.captured(1).split(QStringLiteral(", "));
        const int deFora = m.captured(2).toInt();
        QVERIFY(deFora > 0);
        // Printed plus left out must give the whole list, so with 52 orders a caption showing 20
        // has to end in (+32).
        QCOMPARE(impressas.size() + deFora, linhas.size());
        // The printed entries are compared with the same number taken from the front of the list,
        // which rules out skipped, reordered or half-cut entries.
        QCOMPARE(impressas, linhas.mid(0, impressas.size()));

        r20::engine::TextMeasurer medida;
        // The label keeps its left position, so the room it has is the printable width less that
        // offset.
        const double espaco = f.ppRelatorio().page.printableWidth() - o->box.left();
        QVERIFY(medida.width(o->font, o->caption) <= espaco);
        // Rebuilds the caption as it would read with the next entry added and the count one lower:
        // after 20 printed and (+32) it tries 21 and (+31). Being too wide proves that the limit
        // was really reached.
        const QString umaMais = prefixo + linhas.mid(0, impressas.size() + 1).join(QStringLiteral(", "))
                                + QStringLiteral(" (+%1)").arg(deFora - 1);
        QVERIFY2(medida.width(o->font, umaMais) > espaco, qPrintable(umaMais));
    }

    void footerVisibility_data()
    {
        QTest::addColumn<bool>("assinaturas");
        QTest::newRow("signatures") << true;
        QTest::newRow("no signatures") << false;
    }
    // The two signature lines and their two labels must follow the check box together; one left
    // visible on its own would print a line without a name or a name without a line.
    void footerVisibility()
    {
        QFETCH(bool, assinaturas);
        Form f;
        f.chkAssinaturas->setChecked(assinaturas);
        f.ppRelatorioBeforePrint(f.ppRelatorio());
        for (const char *nome : {"ppLineAssinatura1", "ppLineAssinatura2", "ppLabelAssinatura1",
                                 "ppLabelAssinatura2"})
            QCOMPARE(f.ppRelatorio().findObject(QLatin1String(nome))->visible, assinaturas);
        // No issue-date parameter read yet: the issue date stays hidden.
        QVERIFY(!f.ppRelatorio().findObject(QStringLiteral("ppLabelEmissao"))->visible);
        QVERIFY(!f.ppRelatorio().findObject(QStringLiteral("ppSystemVariableEmissao"))->visible);
    }

    // The rows sit around the switch point: up to 10 characters the description prints in 8
    // points, from 11 on in 6. The length counts, not the width, as the two digit strings show.
    void entryDescriptionFont_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<double>("pontos");
        QTest::newRow("piece type") << "TRASEIRO" << 8.0;
        QTest::newRow("exactly 10 characters") << "1234567890" << 8.0;
        QTest::newRow("11 characters") << "12345678901" << 6.0;
        QTest::newRow("tip") << "PONTA DE AGULHA" << 6.0;
        QTest::newRow("product") << "9001 - QUARTO TRASEIRO" << 6.0;
    }
    void entryDescriptionFont()
    {
        QFETCH(QString, descricao);
        QFETCH(double, pontos);
        Form f;
        // The first record holds a single character, which would get the 8-point font. A handler
        // that read it in place of the current record would fail on the rows that expect 6 points.
        f.cds_RelEntradas().loadRows({{QStringLiteral("DESCRICAO"), FieldType::String}},
                                     {{QStringLiteral("X")}, {descricao}});
        // Moves to the second record, the one with the row's description. The band handler reads
        // the current record, so this has to come before the call.
        f.cds_RelEntradas().setRecNo(1);
        f.ppDetailBand2BeforePrint(*f.ppRelatorio().findBand(QStringLiteral("ppDetailBand2")));
        QCOMPARE(f.ppRelatorio().findObject(QStringLiteral("ppDBMemoDescricaoMP"))->font.pointSizeF(),
                 pontos);
    }

    // Offsets go both ways because the difference counts by size and not by sign. The limit itself
    // is still accepted: 10800 seconds pass, 10801 do not.
    void clockCheck_data()
    {
        QTest::addColumn<qint64>("secs"); // local clock minus server clock
        QTest::addColumn<bool>("opens");
        QTest::newRow("same time") << qint64(0) << true;
        QTest::newRow("three hours ahead") << qint64(3 * 3600) << true;
        QTest::newRow("three hours behind") << qint64(-3 * 3600) << true;
        QTest::newRow("three hours and a second ahead") << qint64(3 * 3600 + 1) << false;
        QTest::newRow("three hours and a second behind") << qint64(-3 * 3600 - 1) << false;
    }
    void clockCheck()
    {
        QFETCH(qint64, secs);
        QFETCH(bool, opens);
        const QDateTime servidor(QDate(2026, 12, 15), QTime(10, 0, 0));
        // With the server at 10:00:00 a local clock from 07:00:00 to 13:00:00 is accepted, while
        // 06:59:59 and 13:00:01 are refused.
        QCOMPARE(r20::reports::clocksAgree(servidor, servidor.addSecs(secs)), opens);
    }

    // ------------------------------------------------------------ database

    void formShowDefaults_data() { r20test::addBackendRows(); }
    // Shows the form against a real session and checks the state a user starts from, then the tab
    // order, then the slaughter range's switch. The order matters, as the last part changes
    // controls that the first part reads.
    void formShowDefaults()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"));
        // The expected dates come from the server's clock and not from the local one, since the
        // two may differ.
        const QDate hoje = DataHoraServidor().date();

        QCOMPARE(f.selectedLinha(), 0);
        QCOMPARE(f.dblLinhaProducao->currentText(), QStringLiteral("<Todas>"));
        // Counted straight from the tables: active lines of the companies this session may see.
        // The combo holds one entry more, the "<Todas>" in first place.
        const int ativas = s.ints(QStringLiteral(
                                      "SELECT COUNT(*) FROM VALTO_PCP.LINHA_PRODUCAO WHERE ATIVA = 1 AND CODIGO_EMPRESA IN "
                                      "(SELECT CODIGO_EMPRESA FROM VALTO.EMPRESAS_PERMITIDAS)"))
                               .value(0);
        QCOMPARE(f.dblLinhaProducao->count(), ativas + 1);
        QVERIFY(f.dblLinhaProducao->itemText(1).contains(QStringLiteral(" - ")));

        QCOMPARE(f.dtDataInicio->date(), hoje);
        QCOMPARE(f.dtDataFim->date(), hoje);
        // The slaughter range starts on the day before, unlike the production range, and is filled
        // in although it is disabled.
        QCOMPARE(f.dtDataAbateInicio->date(), hoje.addDays(-1));
        QCOMPARE(f.dtDataAbateFim->date(), hoje.addDays(-1));
        QVERIFY(f.dtDataInicio->isEnabled() && f.dtDataFim->isEnabled());
        QCOMPARE(fundo(f.dtDataInicio), QColor(Qt::white));
        QVERIFY(!f.dtDataAbateInicio->isEnabled() && !f.dtDataAbateFim->isEnabled());
        QCOMPARE(fundo(f.dtDataAbateFim), f.palette().color(QPalette::Button));
        QCOMPARE(f.filtrarDataProducao(), qint16(1));
        QCOMPARE(f.filtrarDataAbate(), qint16(0));
        QVERIFY(f.cbTraseiro->isChecked() && f.cbPontaAgulha->isChecked() && f.cbDianteiro->isChecked());
        QVERIFY(f.edtOrdemProducao->toPlainText().isEmpty() && f.edtDestinos->toPlainText().isEmpty());
        QCOMPARE(double(f.edtProduto->Value()), 0.0);
        QCOMPARE(f.lblOrdemProducao->text(), QStringLiteral("<Todas>"));
        QCOMPARE(f.lblDestinos->text(), QStringLiteral("<Todos>"));
        QCOMPARE(f.txtProduto->text(), QStringLiteral("<Todos>"));
        QVERIFY(!f.chkTotalizarPorHabilitacao->isChecked());
        QVERIFY(f.chkAssinaturas->isChecked());
        // This box is ticked but not shown, so its setting applies without the user being able to
        // see or change it on the form.
        QVERIFY(f.ChkOpsSemSaida->isChecked() && !f.ChkOpsSemSaida->isVisible());
        QCOMPARE(f.dtDataInicio->displayFormat(), QStringLiteral("dd/MM/yyyy"));

        // Tab order as the controls stand top to bottom.
        const QStringList ordem{"dblLinhaProducao", "dtDataInicio", "dtDataFim", "cbFiltrarDataProducao",
                                "dtDataAbateInicio", "dtDataAbateFim", "cbFiltrarDataAbate", "cbTraseiro",
                                "cbPontaAgulha", "cbDianteiro", "edtOrdemProducao", "edtDestinos",
                                "edtProduto", "chkTotalizarPorHabilitacao", "chkAssinaturas"};
        // The focus chain is a ring that also runs through labels and inner widgets. Names outside
        // the list are skipped, and the next listed one must be the expected one. The search ends
        // in any case, because the starting combo is itself in the list.
        QWidget *w = f.dblLinhaProducao;
        for (int i = 1; i < ordem.size(); ++i) {
            w = w->nextInFocusChain();
            while (!ordem.contains(w->objectName()))
                w = w->nextInFocusChain();
            QCOMPARE(w->objectName(), ordem[i]);
        }

        // Toggling the slaughter range twice leaves it as it was.
        f.cbFiltrarDataAbate->click();
        QVERIFY(f.dtDataAbateInicio->isEnabled());
        QCOMPARE(fundo(f.dtDataAbateInicio), QColor(Qt::white));
        QCOMPARE(f.filtrarDataAbate(), qint16(1));
        // click() both toggles the box and emits clicked(), unlike setChecked(), so the form's own
        // handler runs and the edits, their colour and the flag can be checked as a user would see
        // them.
        f.cbFiltrarDataAbate->click();
        QVERIFY(!f.dtDataAbateInicio->isEnabled());
        QCOMPARE(fundo(f.dtDataAbateInicio), f.palette().color(QPalette::Button));
        QCOMPARE(f.filtrarDataAbate(), qint16(0));
    }

    void reportEntry_data() { r20test::addBackendRows(); }
    // Drives the entry function through its three outcomes: refused for the clock, shown modally
    // and destroyed on closing, and shown modeless. The count of live owned forms is checked after
    // each, so a form that outlives its call is noticed.
    void reportEntry()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        // Collects message boxes so they can be compared as text, and supplies the local time that
        // the entry function compares with the server's.
        r20::UiRecorder ui;

        // Modal, clocks four hours apart: the warning, no form left.
        ui.setNow(DataHoraServidor().addSecs(4 * 3600));
        r20::reports::Ex_F_RRastreabilidadeSinteseDesossaV6(true);
        QCOMPARE(ui.texts(), QStringList{"Data/hora do servidor é muito diferente do computador local."});
        QCOMPARE(ui.messages().first().icon, QMessageBox::Warning);
        // The global pointer must be null again as well, since a stale one would point to a
        // destroyed form.
        QVERIFY(!F_RRastreabilidadeSinteseDesossaV6);
        QCOMPARE(r20::owned::aliveCount(), 0);

        // Modal, same clock: shown modally until closed, then destroyed.
        ui.clear();
        // Set from the server's clock just before the call, which keeps the difference far below
        // the three-hour limit.
        ui.setNow(DataHoraServidor());
        bool shownModal = false;
        // Must exist before the entry function is called, because a modal call does not return
        // until the form is closed. The callback answers false until the form is the active modal
        // window, then closes it, which lets the call return.
        DuringModal driver([&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m != F_RRastreabilidadeSinteseDesossaV6)
                return false;
            shownModal = true;
            m->close();
            return true;
        });
        r20::reports::Ex_F_RRastreabilidadeSinteseDesossaV6(true);
        QVERIFY(shownModal);
        QVERIFY(ui.texts().isEmpty());
        QCOMPARE(r20::owned::aliveCount(), 0);

        // Modeless, any clock: no check; two calls, two windows, the global
        // names the second.
        ui.setNow(DataHoraServidor().addDays(2));
        r20::reports::Ex_F_RRastreabilidadeSinteseDesossaV6(false);
        // QPointer turns null when its object is destroyed, so the last check of this test can see
        // that both forms are really gone without touching freed memory.
        QPointer<Form> primeiro = F_RRastreabilidadeSinteseDesossaV6;
        r20::reports::Ex_F_RRastreabilidadeSinteseDesossaV6(false);
        QPointer<Form> segundo = F_RRastreabilidadeSinteseDesossaV6;
        QVERIFY(primeiro && segundo && primeiro != segundo);
        QVERIFY(primeiro->isVisible() && segundo->isVisible() && !primeiro->isModal());
        QVERIFY(ui.texts().isEmpty());
        QCOMPARE(r20::owned::aliveCount(), 2);
        // Closing is not involved here: modeless forms stay alive after the entry function
        // returns, until the owner list releases them.
        r20::owned::releaseAll();
        QVERIFY(!primeiro && !segundo);
    }

    // An unknown product: the message, and the preview does not start.
    void productCheck_data() { r20test::addBackendRows(); }
    // Goes from "all products" through a known code to an unknown one. The known code must come
    // through without a message, so the message at the end can be put down to the unknown code
    // alone.
    void productCheck()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        r20::UiRecorder ui;
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        // 0: "<Todos>" without a lookup.
        f.edtProduto->setValue(0);
        f.edtProdutoExit(f.edtProduto);
        QCOMPARE(f.txtProduto->text(), QStringLiteral("<Todos>"));

        // The lowest code in the table is certain to exist, whatever test data the backend holds.
        const int codigo = s.ints(QStringLiteral("SELECT MIN(CODIGO_PRODUTO) FROM VALTO_VEN.PRODUTO")).value(0);
        const QString descricao = s.column(QStringLiteral(
                                               "SELECT DESCRICAO FROM VALTO_VEN.PRODUTO WHERE CODIGO_PRODUTO = %1")
                                               .arg(codigo))
                                      .value(0)
                                      .toString();
        f.edtProduto->setValue(codigo);
        // True means the exit check accepted the value; the label then shows the description read
        // from the database.
        QVERIFY(r20::runExitHandler(f.edtProduto));
        QCOMPARE(f.txtProduto->text(), descricao);
        QVERIFY(ui.texts().isEmpty());

        f.edtProduto->setValue(987654);
        f.edtProduto->setFocus();
        bool previewOpened = false;
        // A safety net as much as a check: should the preview open after all, it is closed and
        // noted, and the test fails. Left open, the modal window would block the click below for
        // good.
        DuringModal driver([&] {
            if (CF_Preview7) {
                previewOpened = true;
                CF_Preview7->close();
                return true;
            }
            return false;
        });
        f.B_Visualiza->click();
        QCOMPARE(ui.texts(), QStringList{"ATENÇÃO! Produto não localizado. Por favor verifique."});
        QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
        QVERIFY(!previewOpened);
        // The report's data set was never opened, so the refusal came before any report query.
        QVERIFY(!f.cds_Relatorio().active());
    }

    // A refused product code left with Tab: the message, the focus moves on,
    // and neither "&Visualiza" nor "&Imprime" runs with it later; the
    // description of the product accepted before is gone.
    void productRefusedThenAction_data()
    {
        // The two kinds of refusal carry different messages: a code that no product has, and a
        // negative one, which cannot be a code at all. The batch test reuses this table, so a
        // change here applies to both.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<double>("codigo");
        QTest::addColumn<QString>("mensagem");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + ": unknown"))
                << b << 987654.0 << "ATENÇÃO! Produto não localizado. Por favor verifique.";
            QTest::newRow(qPrintable(b + ": negative"))
                << b << -5.0 << "ATENÇÃO! Código de produto inválido. Use 0 para todos os produtos.";
        }
    }
    void productRefusedThenAction()
    {
        QFETCH(QString, backend);
        QFETCH(double, codigo);
        QFETCH(QString, mensagem);
        R20_REPORT_SESSION(s, backend);
        r20::UiRecorder ui;
        Form f;
        f.show();
        // Keyboard focus needs an active window. Without this the Tab key and the hasFocus()
        // checks below would not be dependable.
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));

        // A good product is accepted first so that the label holds a description. The empty label
        // after the refusal then shows that the old text was removed and not just missing from the
        // start.
        const int conhecido = s.ints(QStringLiteral("SELECT MIN(CODIGO_PRODUTO) FROM VALTO_VEN.PRODUTO")).value(0);
        f.edtProduto->setValue(conhecido);
        f.edtProduto->setFocus();
        QTest::keyClick(f.edtProduto, Qt::Key_Tab);
        QVERIFY(ui.texts().isEmpty());
        QVERIFY(!f.txtProduto->text().isEmpty() && f.txtProduto->text() != QLatin1String("<Todos>"));

        f.edtProduto->setFocus();
        QVERIFY(f.edtProduto->hasFocus());
        f.edtProduto->setValue(codigo);
        QTest::keyClick(f.edtProduto, Qt::Key_Tab);
        QCOMPARE(ui.texts(), QStringList{mensagem});
        // The refused value does not hold the user in the field; the focus moves on and the code
        // stays there, which is why the buttons have to check it again.
        QVERIFY(!f.edtProduto->hasFocus());
        QCOMPARE(f.txtProduto->text(), QString());

        // Both buttons must repeat the message at the click, although the field was left long
        // before and no exit event is due.
        for (QToolButton *botao : {f.B_Visualiza, f.B_Imprime}) {
            ui.clear();
            bool janela = false;
            // Looks for the preview or for any modal window other than the form, which covers the
            // print dialog as well. Whatever appears is closed, so a failing row does not hang.
            DuringModal driver([&] {
                QWidget *m = QApplication::activeModalWidget();
                if (!CF_Preview7 && (!m || m == &f))
                    return false;
                janela = true;
                (CF_Preview7 ? static_cast<QWidget *>(CF_Preview7) : m)->close();
                return true;
            });
            botao->click();
            QCOMPARE(ui.texts(), QStringList{mensagem});
            QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);
            QVERIFY2(!janela, qPrintable(botao->objectName()));
            QVERIFY(!f.cds_Relatorio().active());
            // The flag that marks a running action must be down again after a refusal; left set,
            // it would still mark the refused action as running.
            QVERIFY(!f.BotaoClicado());
        }
    }

    // The PDF mode refuses the same codes with the same message; no file.
    void batchProductCheck_data() { productRefusedThenAction_data(); }
    // Writes to a file inside a temporary directory, so the check that no file exists cannot be
    // upset by an earlier run.
    void batchProductCheck()
    {
        QFETCH(QString, backend);
        QFETCH(double, codigo);
        QFETCH(QString, mensagem);
        R20_REPORT_SESSION(s, backend);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        try {
            // The code is converted to a whole number first, because the filter text takes it as
            // digits: -5.0 becomes "PRODUTO=-5".
            r20::reports::geraPdf(QStringLiteral("PRODUTO=%1").arg(qint64(codigo)), pdf);
            QFAIL("the refused product was reported");
        } catch (const r20::GeneralError &e) {
            QCOMPARE(e.message(), mensagem);
        }
        QVERIFY(!QFile::exists(pdf));
    }

    // Typed orders and destinations the plant does not have are named, in
    // the dialog at "&Visualiza" and in batch, instead of a report headed
    // with them that shows something else; known ones run as before.
    void unknownTypedValuesAreNamed_data()
    {
        // "{op}" stands for an order that exists. Its number is known once a session is open,
        // which is not yet the case when this table is filled, so the test replaces it later.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("ordens");
        QTest::addColumn<QString>("destinos");
        QTest::addColumn<QString>("mensagem"); // empty: the report runs
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + ": unknown order")) << b << "{op}\n99999"
                                                             << ""
                                                             << "Ordem de produção não encontrada: 99999";
            // Two unknown orders use the plural wording and are listed in one line; the unknown
            // destination follows on a line of its own. The known "MI" is not named.
            QTest::newRow(qPrintable(b + ": unknown orders and destination"))
                << b << "88888\n99999"
                << "MI\nXX"
                << "Ordens de produção não encontradas: 88888, 99999\nDestino não encontrado: XX";
            QTest::newRow(qPrintable(b + ": known ones")) << b << "{op}"
                                                          << "MI"
                                                          << "";
        }
    }
    // Runs the same filter through the dialog and through the batch entry, and expects the same
    // text from both: in a message box in one case and in an exception in the other.
    void unknownTypedValuesAreNamed()
    {
        QFETCH(QString, backend);
        QFETCH(QString, ordens);
        QFETCH(QString, destinos);
        QFETCH(QString, mensagem);
        R20_REPORT_SESSION(s, backend);
        // Taken from the input lots, so this order exists there as well as in the filter.
        const int op = s.ints(QStringLiteral("SELECT MIN(ID_TABELA_PCP) FROM VALTO_PCP.LOTE_ENTRADA")).value(0);
        ordens.replace(QStringLiteral("{op}"), QString::number(op));
        // Both ways add this advice after the list of unknown values; the table leaves it out to
        // keep the rows short.
        const QString ajuda = QStringLiteral("\nConfira os valores digitados; a pesquisa (F3) lista os que existem.");

        r20::UiRecorder ui;
        Form f;
        f.show();
        QApplication::setActiveWindow(&f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.edtOrdemProducao->setPlainText(ordens);
        f.edtDestinos->setPlainText(destinos);
        bool janela = false;
        DuringModal driver([&] {
            if (!CF_Preview7)
                return false;
            janela = true;
            CF_Preview7->close();
            return true;
        });
        f.B_Visualiza->click();
        // The preview must open exactly when no message is expected.
        QCOMPARE(janela, mensagem.isEmpty());
        QCOMPARE(ui.texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem + ajuda});

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        // The memo has one value per line and the batch filter separates them with commas:
        // "88888\n99999" becomes "ORDENS=88888,99999". The replacement works on a copy, because
        // replace() changes the string it is called on.
        QString filtros = QStringLiteral("ORDENS=%1").arg(QString(ordens).replace(QLatin1Char('\n'), QLatin1Char(',')));
        if (!destinos.isEmpty())
            filtros += QStringLiteral("\nDESTINOS=%1").arg(QString(destinos).replace(QLatin1Char('\n'), QLatin1Char(',')));
        QString erro;
        try {
            r20::reports::geraPdf(filtros, pdf);
        } catch (const r20::GeneralError &e) {
            erro = e.message();
        }
        // When the report runs, nothing is thrown and the text stays empty, which is what the row
        // without a message expects.
        QCOMPARE(erro, mensagem.isEmpty() ? QString() : mensagem + ajuda);
        QCOMPARE(QFile::exists(pdf), mensagem.isEmpty());
    }

    // A product description is plant data: markup in it shows literally
    // (no bold, no hidden text, no image loaded), in every label of the form.
    void productDescriptionShowsLiterally_data()
    {
        // Each row holds something a label with automatic format detection could treat as rich
        // text: a tag, a style that hides words, an image and character entities.
        QTest::addColumn<QString>("descricao");
        QTest::newRow("bold") << "<b>PICANHA</b> MATURADA";
        QTest::newRow("hidden span") << "ALCATRA <span style=\"color:white\">OCULTO</span> FIM";
        QTest::newRow("image") << "<img src=\"/etc/r20-logo.png\">COXAO";
        QTest::newRow("entity") << "A &amp; B &lt;C&gt;";
    }
    void productDescriptionShowsLiterally()
    {
        QFETCH(QString, descricao);
        R20_REPORT_SESSION(s, QStringLiteral("sqlite"));
        r20::UiRecorder ui;
        // Rewrites the description of the lowest product code, the same one selected just below.
        // The text is passed as a parameter, so the quotes in the markup need no escaping in the
        // SQL.
        s.exec(QStringLiteral("UPDATE %1 SET DESCRICAO = ? WHERE CODIGO_PRODUTO = "
                              "(SELECT MIN(CODIGO_PRODUTO) FROM %1)")
                   .arg(s.table(QStringLiteral("VALTO_VEN.PRODUTO"))),
               {descricao});
        const int codigo = s.ints(QStringLiteral("SELECT MIN(CODIGO_PRODUTO) FROM VALTO_VEN.PRODUTO")).value(0);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.edtProduto->setValue(codigo);
        QVERIFY(r20::runExitHandler(f.edtProduto));
        QCOMPARE(f.txtProduto->text(), descricao);
        // Drawn as the literal text: the same pixels as a plain-text label
        // of the same font, colour and size (as markup it would draw bold,
        // hidden or image content instead).
        QLabel literal(descricao);
        // A label guesses the format by default, so the reference has to be set to plain text or
        // it would render the markup itself.
        literal.setTextFormat(Qt::PlainText);
        literal.setFont(f.txtProduto->font());
        literal.setPalette(f.txtProduto->palette());
        literal.setAlignment(f.txtProduto->alignment());
        // Pixel comparison needs equal size as well as equal font, colours and alignment;
        // otherwise the images would differ for reasons that have nothing to do with markup.
        literal.resize(f.txtProduto->size());
        // RGB32 has no alpha channel, so the two grabs are compared by visible colour.
        QCOMPARE(f.txtProduto->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 literal.grab().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(f.txtProduto->textFormat(), Qt::PlainText);
        // Looks at every label below the form, so one added later without the plain-text format
        // fails here and is named in the message.
        for (const QLabel *l : f.findChildren<QLabel *>())
            QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName() + ": " + l->text()));
        QVERIFY(ui.texts().isEmpty());
    }

    // The preview shows page 1 while the band logic still has orders to
    // run (an order's header runs after page 1 is in the viewer); what it
    // ends up with is, page by page, what a generation at once gives.
    void previewMadeBetweenEventsMatchesAWholeGeneration_data() { r20test::addBackendRows(); }
    // Compares a preview built up in steps with the same report generated in one go. Either could
    // go wrong alone, for instance if state of the bands were lost between two steps, and the page
    // texts would then differ.
    void previewMadeBetweenEventsMatchesAWholeGeneration()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        r20::UiRecorder ui;
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A month of production gives a long report; the test later insists on more than 20 pages,
        // so that generation really spans many steps.
        f.dtDataInicio->setDate(reportToday().addDays(-30));
        f.dtDataFim->setDate(reportToday());

        // Pages are announced from inside each generation step, so the
        // count at the first announcement is what page 1 was shown with,
        // however fast the machine makes the rest.
        int pagesWhenFirstShown = 0;
        QMetaObject::Connection announced;
        // The preview is created inside the click and runs modally, so there is no moment
        // beforehand at which the test could connect to its viewer. The hook connects when the
        // window is about to be shown.
        ShowHook hook([&](QObject *o) {
            auto *w = qobject_cast<TCF_Preview7 *>(o);
            if (!w || announced)
                return;
            PageViewer *v = w->ppViewer1;
            // The viewer is also the context object, so the connection ends with it. The stored
            // connection makes later Show events of the same window pass without connecting twice.
            announced = connect(v, &PageViewer::pageCountChanged, v, [&, v] {
                if (pagesWhenFirstShown == 0)
                    pagesWhenFirstShown = v->pageCount();
            });
        });
        QStringList preview, whole;
        DuringModal driver([&] {
            TCF_Preview7 *w = CF_Preview7;
            // The comparison has to wait until the viewer has pages and generation is over;
            // earlier, the list of pages would still be growing.
            if (!w || !w->Executed() || w->ppViewer1->pageCount() == 0 || w->ppViewer1->isGenerating())
                return false;
            for (const r20::engine::Page &p : w->ppViewer1->document()->pages)
                preview << p.flatText();
            // The data sets are still open: the same report, all at once.
            const auto all = f.ppRelatorio().generate();
            for (const r20::engine::Page &p : all->pages)
                whole << p.flatText();
            w->close();
            return true;
        });
        f.B_Visualiza->click();
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
        QVERIFY(preview.size() > 20);
        // Exactly one page at the first announcement shows that the viewer did not wait for the
        // rest of the report.
        QCOMPARE(pagesWhenFirstShown, 1);
        // Compared first because the loop below uses the same index in both lists.
        QCOMPARE(preview.size(), whole.size());
        for (int i = 0; i < preview.size(); ++i)
            QCOMPARE(preview.at(i), whole.at(i));
    }

    // The preview's save and export: the document it shows as a PDF/A, and
    // the rows it came from as the same workbook the batch mode writes, the
    // preview left as it was. Before any report there are no rows to write.
    void saveAndExportFromThePreview_data() { r20test::addBackendRows(); }
    // Saves and exports while the preview is open, then exports the same filters in batch mode and
    // compares the contents. The refusals are checked at the start, while no report has been run
    // yet.
    void saveAndExportFromThePreview()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                     : QStringLiteral("python3");
        r20::UiRecorder ui;
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTemporaryDir dir;
        // Too early: no report has been run, so there are no rows. The call throws, and the next
        // line checks that it left no empty file behind.
        QVERIFY_THROWS_EXCEPTION(r20::GeneralError, f.writeXlsx(dir.filePath(QStringLiteral("cedo.xlsx")), false));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cedo.xlsx"))));
        // The PDF is no file of the rows: refused by name, nothing written.
        QVERIFY_THROWS_EXCEPTION(r20::GeneralError,
                                 f.writeRows(r20::ReportOutputKind::Pdf, dir.filePath(QStringLiteral("r.pdf")), true));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("r.pdf"))));
        f.dtDataInicio->setDate(reportToday().addDays(-30));
        f.dtDataFim->setDate(reportToday());
        f.chkTotalizarPorHabilitacao->setChecked(true);

        const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
        const QString xlsx = dir.filePath(QStringLiteral("preview.xlsx"));
        int pages = 0, written = 0;
        QStringList before, after;
        // Both files are written from inside the modal preview, once generation has ended. The
        // page texts are taken before and after, which shows that writing did not change the
        // document on screen.
        DuringModal driver([&] {
            TCF_Preview7 *w = CF_Preview7;
            if (!w || !w->Executed() || w->ppViewer1->pageCount() == 0 || w->ppViewer1->isGenerating())
                return false;
            pages = w->ppViewer1->pageCount();
            for (const r20::engine::Page &p : w->ppViewer1->document()->pages)
                before << p.flatText();
            written = f.writePdf(*w->ppViewer1->document(), pdf, true, true);
            f.writeXlsx(xlsx, true);
            for (const r20::engine::Page &p : w->ppViewer1->document()->pages)
                after << p.flatText();
            w->close();
            return true;
        });
        f.B_Visualiza->click();
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
        QVERIFY(pages > 0);
        // writePdf() returns the number of pages written, which must match what the viewer shows.
        QCOMPARE(written, pages);
        QCOMPARE(after, before);

        QProcess info;
        // Prints the metadata embedded in the PDF. The part number 1 in it marks the file as
        // PDF/A-1, and the title must survive with its accents.
        info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
        QVERIFY(info.waitForFinished(60000));
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(meta.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>"))
                     && meta.contains(QStringLiteral("Síntese de Produção (Desossa)")),
                 qPrintable(meta));

        // The batch mode's workbook of the same filters: the same cells.
        Form::Exportacao saida;
        saida.arquivos[r20::ReportOutputKind::Xlsx] = dir.filePath(QStringLiteral("batch.xlsx"));
        // Run after the preview was closed, with the form's filters untouched, so both workbooks
        // describe the same rows.
        QCOMPARE(f.exportFiles(saida), 0);
        // Compares what the sheets hold and not the files byte by byte, as a workbook is a zip
        // archive whose timestamps and document properties may differ between two runs. The parts
        // are read in sorted order, which makes the result independent of their order in the
        // archive.
        auto cells = [&](const QString &book) {
            QProcess p;
            p.start(python, {QStringLiteral("-c"),
                             QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                            "for n in sorted(z.namelist()):\n"
                                            "    if n.startswith('xl/worksheets/') or n == 'xl/sharedStrings.xml':\n"
                                            "        sys.stdout.buffer.write(z.read(n))\n"),
                             book});
            p.waitForFinished(60000);
            return p.readAllStandardOutput();
        };
        const QByteArray fromPreview = cells(xlsx);
        QVERIFY(fromPreview.contains("Habilita"));
        // Guards the comparison below: if Python failed to run, both results would be empty and
        // would count as equal.
        QVERIFY(fromPreview.size() > 10000);
        QCOMPARE(cells(saida.arquivos.value(r20::ReportOutputKind::Xlsx)), fromPreview);
    }

    void previewAndPrint_data() { r20test::addBackendRows(); }
    // Presses both action buttons in turn on one form. The second press also shows that the first
    // one left the form ready for use.
    void previewAndPrint()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        r20::UiRecorder ui;
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.dtDataInicio->setDate(reportToday().addDays(-3));
        f.dtDataFim->setDate(reportToday());

        // "&Visualiza": the preview window, generated, then released.
        bool generated = false;
        // Waits until the preview reports that it has executed before closing it, so that a window
        // which merely opened does not count.
        DuringModal driver([&] {
            if (!CF_Preview7 || !CF_Preview7->Executed())
                return false;
            generated = true;
            CF_Preview7->close();
            return true;
        });
        f.B_Visualiza->click();
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
        QVERIFY(generated);
        QVERIFY(!CF_Preview7);
        // The data set stays open after the preview has been closed, and it holds rows, so the
        // empty-report case is not what was tested here.
        QVERIFY(f.cds_Relatorio().active() && f.cds_Relatorio().recordCount() > 0);

        // "&Imprime": the print dialog (cancelled here), no preview window.
        bool printDialog = false, previewSeen = false;
        // The preview is looked for in each call, not just at the end, since it could open and
        // close before the print dialog appears. The form itself is ruled out as the modal window.
        DuringModal driver2([&] {
            if (CF_Preview7)
                previewSeen = true;
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == &f)
                return false;
            printDialog = true;
            m->close();
            return true;
        });
        f.B_Imprime->click();
        QVERIFY(printDialog);
        QVERIFY(!previewSeen);
        QVERIFY(ui.texts().isEmpty());
        // The guard is free again: a new click works.
        QVERIFY(!f.BotaoClicado());
    }

    // The order search offers the orders programmed in the range that are not
    // in the memo; the slaughter range stands in when the production range is
    // off. The dialog opens on F3; a memo line with letters stops it first.
    void orderSearch_data() { r20test::addBackendRows(); }
    // Runs the search's SQL directly to compare the orders it offers with a plain query on the
    // table, then opens the dialog by key to see that it is wired up.
    void orderSearch()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QDate de = reportToday().addDays(-6), ate = reportToday().addDays(-2);
        f.dtDataInicio->setDate(de);
        f.dtDataFim->setDate(ate);
        // The orders the table holds for a range, sorted by number, for comparison with the sorted
        // list the search offers.
        auto esperadas = [&](const QDate &a, const QDate &b) {
            return s.ints(QStringLiteral("SELECT ID_TABELA_PCP FROM VALTO_PCP.TABELA_PCP WHERE ORIGEM = 'P' "
                                         "AND DATA_PROGRAMACAO BETWEEN %1 AND %2 ORDER BY 1")
                              .arg(s.dateLiteral(a), s.dateLiteral(b)));
        };
        auto oferecidas = [&] {
            // The column after SEL is the order.
            r20::Query q(*Global_Library->DBXConnection);
            q.setSql(f.sqlPesquisaOrdemProducao());
            q.exec();
            QList<int> out;
            while (q.next())
                out << q.value(1).toInt();
            std::sort(out.begin(), out.end());
            return out;
        };
        QList<int> todas = esperadas(de, ate);
        // At least two are needed: one goes into the memo and must disappear from the offer, and
        // something has to be left to compare.
        QVERIFY(todas.size() >= 2);
        f.edtOrdemProducao->setPlainText(QString::number(todas.first()));
        // Stages the memo's orders in the database, which is where the search SQL looks for the
        // ones to leave out. Setting the memo's text alone would not change the offer.
        f.InsereOrdemProducao();
        QCOMPARE(oferecidas(), todas.mid(1));

        f.cbFiltrarDataProducao->click();
        f.dtDataAbateInicio->setDate(reportToday().addDays(-12));
        f.dtDataAbateFim->setDate(reportToday().addDays(-9));
        QList<int> doAbate = esperadas(reportToday().addDays(-12), reportToday().addDays(-9));
        // The staged order stays excluded after the range has changed. Removing it has no effect
        // if it was not programmed in these days.
        doAbate.removeAll(todas.first());
        QVERIFY(!doAbate.isEmpty());
        QCOMPARE(oferecidas(), doAbate);

        // F3 opens the multi-selection search; cancelling leaves the memo.
        bool aberta = false;
        // The search form is closed by reject(), as with a cancel, so nothing may be added to the
        // memo.
        DuringModal driver([&] {
            if (!F_PesquisaGlobal7Report->isVisible())
                return false;
            aberta = true;
            F_PesquisaGlobal7Report->reject();
            return true;
        });
        f.edtOrdemProducao->setFocus();
        // Pressed with Shift here and without it further down; the search reacts to F3 in both
        // cases.
        QTest::keyClick(f.edtOrdemProducao, Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY(aberta);
        QCOMPARE(f.edtOrdemProducao->toPlainText(), QString::number(todas.first()));

        r20::UiRecorder ui;
        // The first line is a valid number and the second is not. The message names the second
        // one, and the dialog must not open, as the memo has to be staged before the search.
        f.edtOrdemProducao->setPlainText(QStringLiteral("12\nx1"));
        aberta = false;
        DuringModal driver2([&] {
            if (!F_PesquisaGlobal7Report->isVisible())
                return false;
            aberta = true;
            F_PesquisaGlobal7Report->reject();
            return true;
        });
        QTest::keyClick(f.edtOrdemProducao, Qt::Key_F3);
        QCOMPARE(ui.texts(), QStringList{"'x1' is not a valid integer value"});
        QVERIFY(!aberta);
    }

    // An order programmed at 23:59 of the range's last day is offered.
    void orderSearchTakesTheWholeLastDay_data() { r20test::addBackendRows(); }
    // The range is a single day, so the upper bound decides the result. A comparison with midnight
    // at the start of that day would miss an order at 23:59.
    void orderSearchTakesTheWholeLastDay()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QDate dia = reportToday().addDays(-3);
        f.dtDataInicio->setDate(dia);
        f.dtDataFim->setDate(dia);
        // The same date is used for both bounds, so this finds an order stored at midnight of that
        // day, which the update then moves to the last minute.
        const int op = s.ints(QStringLiteral("SELECT MIN(ID_TABELA_PCP) FROM VALTO_PCP.TABELA_PCP WHERE ORIGEM = 'P' "
                                             "AND DATA_PROGRAMACAO BETWEEN %1 AND %1")
                                  .arg(s.dateLiteral(dia)))
                           .value(0);
        QVERIFY(op > 0);
        const QString quaseMeiaNoite = dia.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:00");
        // The backends need different literals: plain text in SQLite and a typed TIMESTAMP in
        // PostgreSQL.
        s.adminExec(QStringLiteral("UPDATE {VALTO_PCP.TABELA_PCP} SET DATA_PROGRAMACAO = %1 WHERE ID_TABELA_PCP = %2")
                        .arg(s.isSqlite() ? QStringLiteral("'%1'").arg(quaseMeiaNoite)
                                          : QStringLiteral("TIMESTAMP '%1'").arg(quaseMeiaNoite))
                        .arg(op));
        r20::Query q(*Global_Library->DBXConnection);
        q.setSql(f.sqlPesquisaOrdemProducao());
        q.exec();
        QList<int> oferecidas;
        while (q.next())
            oferecidas << q.value(1).toInt();
        // Other orders of the day may be offered too, so the test looks for this one and does not
        // compare the whole list.
        QVERIFY2(oferecidas.contains(op), qPrintable(QString::number(op)));
    }

    // Both searches confirmed with two ticked rows: the picks are appended to
    // the memo after what it held and the label clears; the order search
    // staged the memo as it stood (so it offered none of it), the
    // destination search stages its picks at once.
    void searchesConfirmed_data() { r20test::addBackendRows(); }
    // Uses one callback for both searches: it notes what is offered, ticks the first two rows and
    // confirms. The two searches differ in what they leave staged, which the last checks of each
    // part compare.
    void searchesConfirmed()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.dtDataInicio->setDate(reportToday().addDays(-6));
        f.dtDataFim->setDate(reportToday().addDays(-2));
        const int primeira = s.ints(QStringLiteral(
                                        "SELECT MIN(ID_TABELA_PCP) FROM VALTO_PCP.TABELA_PCP WHERE ORIGEM = 'P' AND DATA_PROGRAMACAO BETWEEN %1 AND %2")
                                        .arg(s.dateLiteral(reportToday().addDays(-6)),
                                             s.dateLiteral(reportToday().addDays(-2))))
                                 .value(0);
        QVERIFY(primeira > 0);

        using Dialog = TF_PesquisaGlobal7Report;
        QStringList escolhidas;
        QStringList oferecidas;
        auto escolheDuas = [&] {
            if (!F_PesquisaGlobal7Report->isVisible())
                return false;
            QAbstractItemModel *m = F_PesquisaGlobal7Report->model();
            // The offered values are read before anything is ticked, in full, so the test can tell
            // that the order already in the memo is missing from the list.
            for (int r = 0; r < m->rowCount(); ++r)
                oferecidas << m->index(r, Dialog::FirstDataColumn).data().toString();
            for (int r = 0; r < 2 && r < m->rowCount(); ++r) {
                // Ticks through the model, as the check box in the grid would, so no mouse
                // position is needed.
                m->setData(m->index(r, Dialog::grdColunSelecionado), Qt::Checked, Qt::CheckStateRole);
                escolhidas << m->index(r, Dialog::FirstDataColumn).data().toString();
            }
            F_PesquisaGlobal7Report->B_OK->click();
            return true;
        };

        f.edtOrdemProducao->setPlainText(QString::number(primeira));
        {
            // The block ends the callback's life before the second search sets up its own, so the
            // two cannot answer for the same window.
            DuringModal driver(escolheDuas);
            f.btnOrdemProducao->click();
        }
        QCOMPARE(escolhidas.size(), 2);
        QVERIFY(!oferecidas.contains(QString::number(primeira)));
        // The memo's own order stays in front and the picks follow in the order they were ticked,
        // one per line.
        QCOMPARE(f.edtOrdemProducao->toPlainText(),
                 (QStringList{QString::number(primeira)} + escolhidas).join(QLatin1Char('\n')));
        QCOMPARE(f.lblOrdemProducao->text(), QString());
        // Orders are staged under kind 1. Just the memo's earlier order is there, because staging
        // happened before the dialog opened and the picks came after it.
        QCOMPARE(s.stagedNumbers(1), QList<int>{primeira});

        // The callback appends to both lists, so they must be emptied before it is used again.
        escolhidas.clear();
        oferecidas.clear();
        {
            DuringModal driver(escolheDuas);
            f.b_pesquisaDestino->click();
        }
        QCOMPARE(escolhidas.size(), 2);
        QCOMPARE(f.edtDestinos->toPlainText(), escolhidas.join(QLatin1Char('\n')));
        QCOMPARE(f.lblDestinos->text(), QString());
        QStringList ordenadas = escolhidas;
        ordenadas.sort();
        // Destinations are staged under kind 3, and here the picks themselves are already present.
        // The picks are sorted first to match the order in which the staged texts come back.
        QCOMPARE(s.stagedTexts(3), ordenadas);
    }

    // Destinations staged by an earlier search or run are not offered.
    void destinationSearch_data() { r20test::addBackendRows(); }
    // Works without showing the form, as the search SQL and the staging need just the session. The
    // SQL is the same text each time; what it offers changes with the staged rows.
    void destinationSearch()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        const QStringList todas = [&] {
            QStringList out;
            for (const QVariant &v : s.column(QStringLiteral(
                     "SELECT SIGLA FROM VALTO_PEC.DESTINO_ABATE WHERE TIPO_DESTINO = 'D' ORDER BY SIGLA")))
                out << v.toString();
            return out;
        }();
        QVERIFY(todas.size() >= 2);
        // Nothing is staged yet, so every destination of the table must be offered. This is the
        // baseline for the shorter list below.
        QCOMPARE(s.column(Form::sqlPesquisaDestino()).size(), todas.size());
        f.edtDestinos->setPlainText(todas.first());
        f.InsereDestinos();
        // The column after SEL is the code.
        r20::Query q(*Global_Library->DBXConnection);
        q.setSql(Form::sqlPesquisaDestino());
        q.exec();
        QStringList codigos;
        while (q.next())
            codigos << q.value(1).toString();
        // Compared without sorting, so the search must also return the codes in alphabetical
        // order.
        QCOMPARE(codigos, todas.mid(1));
        // Removing it by hand from the memo does not offer it again before
        // the next run rebuilds the staging.
        f.edtDestinos->clear();
        q.exec();
        // The removed code would sort first, so looking at the first row is enough to see that it
        // is still left out.
        QVERIFY(q.next() && q.value(1).toString() != todas.first());
    }
};

// Creates the QApplication, which the forms and the hook's event filter rely on, and then runs the
// test class. The moc output is included below because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_MAIN(TstRelatorioForm)
#include "tst_relatorioform.moc"
