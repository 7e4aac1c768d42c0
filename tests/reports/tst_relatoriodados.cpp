// The report's data on the demo plant of each backend: the staging routines,
// the main data set's two branches and filters, the entries of an order, the
// issue-date switch. Statements run on the session exactly as the report
// form runs them.
#include "ReportSession.h"

#include "engine/Definition.h"
#include "engine/Report.h"
#include "forms/TNumEdit.h"
#include "reports/RelatorioChunks.h"
#include "reports/RelatorioEntradas.h"
#include "reports/RelatorioSql.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/ClientDataSet.h"
#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

#include <tuple>

using r20test::reportToday;
using Form = TF_RRastreabilidadeSinteseDesossaV6;

namespace {

// The whole 30 days of the demo plant, no piece-type filter: every order.
void abreTudo(Form &f)
{
    f.FormShow();
    f.dtDataInicio->setDate(reportToday().addDays(-40));
    f.dtDataFim->setDate(reportToday());
    f.dtDataAbateInicio->setDate(reportToday().addDays(-60));
    f.dtDataAbateFim->setDate(reportToday());
    for (QCheckBox *c : {f.cbTraseiro, f.cbPontaAgulha, f.cbDianteiro})
        c->setChecked(false);
}

QSet<int> asSet(const QList<int> &l) { return QSet<int>(l.begin(), l.end()); }

// A date read from the session: a QDateTime, or SQLite's stored text.
QDate asDate(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return v.toDateTime().date();
}

// The first row's first two columns of a statement on the session; empty
// when it returns no row.
QVariantList primeiraLinha(const QString &sql)
{
    r20::Query q(*Global_Library->DBXConnection);
    q.setSql(sql);
    q.exec();
    return q.next() ? QVariantList{q.value(0), q.value(1)} : QVariantList{};
}

// A time-of-day literal for the writer connection of the plant.
QString timestampLiteral(const r20test::ReportSession &s, const QDate &day, const QTime &time)
{
    const QString text = QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return s.isSqlite() ? QStringLiteral("'%1'").arg(text) : QStringLiteral("TIMESTAMP '%1'").arg(text);
}

// Volume, pieces and weight of the first branch (orders with outputs).
QList<double> totaisDeSaida(ClientDataSet &rel, const QSet<int> &key4, int soOp = 0)
{
    QList<double> t{0, 0, 0};
    for (int r = 0; r < rel.recordCount(); ++r) {
        const int op = rel.value(r, QStringLiteral("OP")).toInt();
        if (key4.contains(op) || (soOp && op != soOp))
            continue;
        t[0] += rel.value(r, QStringLiteral("VOLUME")).toDouble();
        t[1] += rel.value(r, QStringLiteral("QUANTIDADE")).toDouble();
        t[2] += rel.value(r, QStringLiteral("PESO")).toDouble();
    }
    return t;
}

QString linhaDoDataSet(ClientDataSet &cds, int r)
{
    QStringList campos;
    for (int c = 0; c < cds.fieldCount(); ++c)
        campos << cds.value(r, c).toString();
    return campos.join(QLatin1Char('|'));
}

// Everything the report prints from its data: the main rows, and per order
// the detailed and the grouped entries, as the band logic opens them.
QStringList retrato(Form &f)
{
    f.chkTotalizarPorHabilitacao->setChecked(false);
    f.prepareRelatorio();
    ClientDataSet &rel = f.cds_Relatorio();
    r20::engine::Band &band = *f.ppRelatorio().findBand(QStringLiteral("ppGroupHeaderBand3"));
    QStringList out;
    int opAnterior = -1;
    for (int r = 0; r < rel.recordCount(); ++r) {
        out << linhaDoDataSet(rel, r);
        const int op = rel.value(r, QStringLiteral("OP")).toInt();
        if (op == opAnterior)
            continue;
        opAnterior = op;
        rel.setRecNo(r);
        for (bool agrupar : {false, true}) {
            f.chkTotalizarPorHabilitacao->setChecked(agrupar);
            f.ppGroupHeaderBand3BeforeGenerate(band);
            ClientDataSet &e = agrupar ? f.cds_RelEntrTotalPorHabilit() : f.cds_RelEntradas();
            for (int i = 0; i < e.recordCount(); ++i)
                out << QStringLiteral("  %1 ").arg(agrupar ? 'G' : 'D') + linhaDoDataSet(e, i);
        }
    }
    return out;
}

// The entries filters of the form's current state, for a statement run
// beside the form's own.
r20::reports::EntradasFilters filtrosDoForm(const Form &f, int agrupar)
{
    r20::reports::EntradasFilters filtros;
    filtros.linha = f.selectedLinha();
    filtros.agrupar = agrupar;
    filtros.filtrarDataAbate = f.filtrarDataAbate();
    filtros.abateInicial = f.dtDataAbateInicio->date();
    filtros.abateFinalSeguinte = f.dtDataAbateFim->date().addDays(1);
    filtros.filtrarDestino = f.filtrarDestino();
    filtros.produto = qint32(f.edtProduto->Value());
    return filtros;
}

// Empty when both data sets hold the same fields (names, types, order) and
// the same values of the same types, row by row; else the first difference.
QString diferenca(ClientDataSet &a, ClientDataSet &b)
{
    if (a.fieldNames() != b.fieldNames())
        return QStringLiteral("fields %1 / %2").arg(a.fieldNames().join(','), b.fieldNames().join(','));
    for (int c = 0; c < a.fieldCount(); ++c)
        if (a.field(c).dataType() != b.field(c).dataType())
            return QStringLiteral("type of %1").arg(a.field(c).fieldName());
    if (a.recordCount() != b.recordCount())
        return QStringLiteral("%1 rows / %2 rows").arg(a.recordCount()).arg(b.recordCount());
    for (int r = 0; r < a.recordCount(); ++r)
        for (int c = 0; c < a.fieldCount(); ++c) {
            const QVariant va = a.value(r, c), vb = b.value(r, c);
            if (va.metaType() != vb.metaType() || va != vb || va.isNull() != vb.isNull())
                return QStringLiteral("row %1 %2: %3 / %4")
                    .arg(r)
                    .arg(a.field(c).fieldName(), va.toString(), vb.toString());
        }
    return QString();
}

void addRows(const QList<const char *> &cases)
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("which");
    for (const char *be : {"sqlite", "postgresql"})
        for (const char *c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(c))))
                << QString::fromLatin1(be) << QString::fromLatin1(c);
}

} // namespace

class TstRelatorioDados : public QObject
{
    Q_OBJECT

private slots:
    void stagingFromTheMemos_data() { r20test::addBackendRows(); }
    void stagingFromTheMemos()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.FormShow();

        // Blank lines are skipped, blanks around a number do not matter.
        f.edtOrdemProducao->setPlainText(QStringLiteral("12\n\n 34 "));
        f.InsereOrdemProducao();
        QCOMPARE(s.stagedNumbers(1), (QList<int>{12, 34}));

        // A line with letters stops the staging; the lines before it stay.
        f.edtOrdemProducao->setPlainText(QStringLiteral("56\nabc\n78"));
        try {
            f.InsereOrdemProducao();
            QFAIL("a line with letters was staged");
        } catch (const r20::GeneralError &e) {
            QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
        }
        QCOMPARE(s.stagedNumbers(1), QList<int>{56});

        // Destinations go exactly as typed, surrounding blanks included.
        f.edtDestinos->setPlainText(QStringLiteral(" MI \n\nUE"));
        f.InsereDestinos();
        QCOMPARE(s.stagedTexts(3), (QStringList{" MI ", "UE"}));
        QCOMPARE(f.filtrarDestino(), qint16(1));
        f.edtDestinos->setPlainText(QStringLiteral("  \n"));
        f.InsereDestinos();
        QVERIFY(s.stagedTexts(3).isEmpty());
        QCOMPARE(f.filtrarDestino(), qint16(0));

        // FormShow clears the orders.
        f.FormShow();
        QVERIFY(s.stagedNumbers(1).isEmpty());
    }

    void pieceTypes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<bool>>("checked");
        QTest::addColumn<QList<int>>("staged");
        for (const char *be : {"sqlite", "postgresql"}) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(name))))
                       << QString::fromLatin1(be);
            };
            row("all") << QList<bool>{true, true, true} << QList<int>{1, 2, 3};
            row("hind only") << QList<bool>{true, false, false} << QList<int>{1};
            row("tip and fore") << QList<bool>{false, true, true} << QList<int>{2, 3};
            // No piece type at all means no piece-type filter (flag 0).
            row("none") << QList<bool>{false, false, false} << QList<int>{};
        }
    }
    void pieceTypes()
    {
        QFETCH(QString, backend);
        QFETCH(QList<bool>, checked);
        QFETCH(QList<int>, staged);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.cbTraseiro->setChecked(checked[0]);
        f.cbPontaAgulha->setChecked(checked[1]);
        f.cbDianteiro->setChecked(checked[2]);
        f.InsereTiposPeca();
        QCOMPARE(s.stagedNumbers(2), staged);
        QCOMPARE(f.filtrarTipoPeca(), qint16(staged.isEmpty() ? 0 : 1));
    }

    void ordersOfThePeriod_data() { r20test::addBackendRows(); }
    void ordersOfThePeriod()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        f.FormShow();
        const QDate from = reportToday().addDays(-5);
        f.dtDataInicio->setDate(from);
        f.dtDataFim->setDate(reportToday());
        f.InsereOrdensProducaoPeriodo();
        const QList<int> expected = s.ints(
            QStringLiteral("SELECT DISTINCT ID_TABELA_PCP FROM VALTO_PCP.LOTE_ENTRADA "
                           "WHERE ID_TABELA_PCP IS NOT NULL AND DATA_PRODUCAO BETWEEN %1 AND %2 "
                           "ORDER BY 1")
                .arg(s.dateLiteral(from), s.dateLiteral(reportToday())));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(s.stagedNumbers(1), expected);
        QCOMPARE(f.filtrarOrdemProducao(), qint16(1));

        // Once orders are staged, it leaves key 1 alone.
        LimpaClausulaIn(1);
        f.InsereOrdensProducaoPeriodo();
        QVERIFY(s.stagedNumbers(1).isEmpty());

        // A chosen line restricts the orders to it.
        Form g;
        g.FormShow();
        const int linha = s.ints(QStringLiteral("SELECT MIN(ID_LINHA_PRODUCAO) FROM "
                                                "VALTO_PCP.LOTE_ENTRADA"))
                              .value(0);
        g.setSelectedLinha(linha);
        g.cbFiltrarDataProducao->setChecked(false);
        g.InsereOrdensProducaoPeriodo();
        const QList<int> daLinha = s.ints(
            QStringLiteral("SELECT DISTINCT ID_TABELA_PCP FROM VALTO_PCP.LOTE_ENTRADA "
                           "WHERE ID_LINHA_PRODUCAO = %1 AND ID_TABELA_PCP IS NOT NULL ORDER BY 1")
                .arg(linha));
        QVERIFY(!daLinha.isEmpty());
        QCOMPARE(s.stagedNumbers(1), daLinha);
    }

    // Both branches over every order: outputs summed from the lots that are
    // neither returned nor received; orders without outputs listed once per
    // planned item with zeros.
    void mainDataSetBranches_data() { r20test::addBackendRows(); }
    void mainDataSetBranches()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        ClientDataSet &rel = f.cds_Relatorio();
        QVERIFY(rel.recordCount() > 50);
        QCOMPARE(rel.recNo(), 0);

        const QSet<int> key4 = asSet(s.stagedNumbers(4));
        QVERIFY2(!key4.isEmpty(), "the demo plant has orders without outputs");
        QSet<int> zeroOrders;
        int volume = 0;
        int previousOp = 0;
        for (int r = 0; r < rel.recordCount(); ++r) {
            const int op = rel.value(r, QStringLiteral("OP")).toInt();
            QVERIFY2(op >= previousOp, "rows ordered by order");
            previousOp = op;
            QCOMPARE(rel.value(r, QStringLiteral("OP")).metaType().id(), int(QMetaType::Int));
            QCOMPARE(rel.value(r, QStringLiteral("DATA_PRODUCAO")).metaType().id(),
                     int(QMetaType::QDateTime));
            QCOMPARE(rel.value(r, QStringLiteral("NOME_USUARIO")).toString(), s.plant().user());
            if (key4.contains(op)) {
                zeroOrders.insert(op);
                QCOMPARE(rel.value(r, QStringLiteral("VOLUME")).toInt(), 0);
                QCOMPARE(rel.value(r, QStringLiteral("PESO")).toDouble(), 0.0);
                QCOMPARE(rel.value(r, QStringLiteral("DESTINO")).toString(), QStringLiteral("MERCADO INTERNO"));
                QCOMPARE(rel.value(r, QStringLiteral("HABILITACAO")).toString(), QStringLiteral("MI"));
                QCOMPARE(rel.value(r, QStringLiteral("CONSERVACAO")).toString(), QStringLiteral("-"));
            } else {
                QVERIFY(rel.value(r, QStringLiteral("VOLUME")).toInt() > 0);
                volume += rel.value(r, QStringLiteral("VOLUME")).toInt();
            }
        }
        QCOMPARE(zeroOrders, key4);

        // Returned and received lots exist in the plant and are left out.
        QVERIFY(s.ints(QStringLiteral("SELECT COUNT(*) FROM VALTO_PCP.LOTE_ENTRADA WHERE "
                                      "ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL"))
                    .value(0)
                > 0);
        QVERIFY(s.ints(QStringLiteral("SELECT COUNT(*) FROM VALTO_PCP.LOTE_ENTRADA WHERE "
                                      "ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL"))
                    .value(0)
                > 0);
        const int lots = s.ints(QStringLiteral(
                                    "SELECT COUNT(*) FROM VALTO_PCP.LOTE_ENTRADA L "
                                    "JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = L.ID_TABELA_PCP "
                                    "JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO "
                                    "WHERE LP.TIPO_PROCESSO = 'D' AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL "
                                    "AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND L.ID_ITEM_TABELA_PCP IS NOT NULL "
                                    "AND L.DATA_PRODUCAO BETWEEN %1 AND %2")
                                    .arg(s.dateLiteral(reportToday().addDays(-40)),
                                         s.dateLiteral(reportToday())))
                             .value(0);
        QCOMPARE(volume, lots);

        // The entries of the first order are open for the report.
        QVERIFY(f.cds_RelEntradas().active());
        QVERIFY(f.cds_RelEntrTotalPorHabilit().active());
    }

    // One filter at a time on top of "everything": every row of the first
    // branch obeys it, and it leaves some rows.
    void mainDataSetFilters_data()
    {
        addRows({"product", "negative product", "line", "destination MI", "hind quarters only",
                 "order typed twice in key 1 and 4", "production dates", "slaughter dates"});
    }
    void mainDataSetFilters()
    {
        QFETCH(QString, backend);
        QFETCH(QString, which);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        const QSet<int> key4 = asSet(s.stagedNumbers(4));
        ClientDataSet &rel = f.cds_Relatorio();
        const int firstOutput = [&] {
            for (int r = 0; r < rel.recordCount(); ++r)
                if (!key4.contains(rel.value(r, QStringLiteral("OP")).toInt()))
                    return r;
            return -1;
        }();
        QVERIFY(firstOutput >= 0);

        std::function<bool(int row)> obeys;
        bool expectRows = true;
        if (which == QLatin1String("product")) {
            const int produto = rel.value(firstOutput, QStringLiteral("CODIGO_PRODUTO")).toInt();
            f.edtProduto->setValue(produto);
            obeys = [&, produto](int r) {
                return rel.value(r, QStringLiteral("CODIGO_PRODUTO")).toInt() == produto;
            };
        } else if (which == QLatin1String("negative product")) {
            // Only 0 means every product.
            f.edtProduto->setValue(-1);
            expectRows = false;
            obeys = [](int) { return false; };
        } else if (which == QLatin1String("line")) {
            const int op = rel.value(firstOutput, QStringLiteral("OP")).toInt();
            const int linha = s.ints(QStringLiteral("SELECT ID_LINHA_PRODUCAO FROM VALTO_PCP.TABELA_PCP "
                                                    "WHERE ID_TABELA_PCP = %1")
                                         .arg(op))
                                  .value(0);
            f.setSelectedLinha(linha);
            const QSet<int> daLinha = asSet(s.ints(QStringLiteral(
                                                       "SELECT ID_TABELA_PCP FROM VALTO_PCP.TABELA_PCP WHERE ID_LINHA_PRODUCAO = %1")
                                                       .arg(linha)));
            obeys = [&, daLinha](int r) { return daLinha.contains(rel.value(r, QStringLiteral("OP")).toInt()); };
        } else if (which == QLatin1String("destination MI")) {
            // "MI" also takes the outputs whose sales order has no destination.
            f.edtDestinos->setPlainText(QStringLiteral("MI"));
            QSet<QString> allowed{QStringLiteral("MI")};
            for (const QVariant &v : s.column(QStringLiteral(
                     "SELECT DESCRICAO FROM VALTO_PEC.DESTINO_ABATE WHERE SIGLA = 'MI'")))
                allowed.insert(v.toString());
            obeys = [&, allowed](int r) {
                return allowed.contains(rel.value(r, QStringLiteral("HABILITACAO")).toString());
            };
        } else if (which == QLatin1String("production dates")) {
            const QDate de = reportToday().addDays(-10), ate = reportToday().addDays(-5);
            f.dtDataInicio->setDate(de);
            f.dtDataFim->setDate(ate);
            obeys = [&, de, ate](int r) {
                const QDate d = rel.value(r, QStringLiteral("DATA_PRODUCAO")).toDateTime().date();
                return d >= de && d <= ate;
            };
        } else if (which == QLatin1String("slaughter dates")) {
            // Only orders with a lot slaughtered in the range, whatever their
            // production date.
            const QDate de = reportToday().addDays(-20), ate = reportToday().addDays(-15);
            f.cbFiltrarDataProducao->setChecked(false);
            f.cbFiltrarDataAbate->setChecked(true);
            f.cbFiltrarDataProducaoClick(nullptr);
            f.cbFiltrarDataAbateClick(nullptr);
            f.dtDataAbateInicio->setDate(de);
            f.dtDataAbateFim->setDate(ate);
            const QSet<int> abatidas = asSet(s.ints(QStringLiteral(
                                                        "SELECT DISTINCT ID_TABELA_PCP FROM VALTO_PCP.LOTE_ENTRADA WHERE DATA_ABATE BETWEEN %1 AND %2")
                                                        .arg(s.dateLiteral(de), s.dateLiteral(ate))));
            const int todas = rel.recordCount();
            obeys = [&, abatidas, todas](int r) {
                return rel.recordCount() < todas
                       && abatidas.contains(rel.value(r, QStringLiteral("OP")).toInt());
            };
        } else if (which == QLatin1String("hind quarters only")) {
            f.cbTraseiro->setChecked(true);
            obeys = [&](int r) { return rel.value(r, QStringLiteral("REFERENCIA_RASTREABILIDADE")).toInt() == 1; };
        } else {
            // An order without outputs typed in the memo is still listed only
            // by the second branch.
            QStringList ops;
            for (int op : key4)
                ops << QString::number(op);
            ops << rel.value(firstOutput, QStringLiteral("OP")).toString();
            f.edtOrdemProducao->setPlainText(ops.join(QLatin1Char('\n')));
            obeys = [&, key4](int r) {
                const bool semSaida = key4.contains(rel.value(r, QStringLiteral("OP")).toInt());
                return !semSaida || rel.value(r, QStringLiteral("VOLUME")).toInt() == 0;
            };
        }
        f.prepareRelatorio();
        const QSet<int> key4Now = asSet(s.stagedNumbers(4));
        int firstBranchRows = 0;
        for (int r = 0; r < rel.recordCount(); ++r) {
            if (key4Now.contains(rel.value(r, QStringLiteral("OP")).toInt())
                && which != QLatin1String("order typed twice in key 1 and 4"))
                continue; // the second branch ignores these filters
            ++firstBranchRows;
            QVERIFY2(obeys(r), qPrintable(QStringLiteral("row %1, order %2").arg(r).arg(rel.value(r, QStringLiteral("OP")).toInt())));
        }
        QCOMPARE(firstBranchRows > 0, expectRows);
    }

    // Per order, the grouping choice decides which entries data set is
    // queried and shown; the other stays open with no rows. Orders without
    // outputs get rows either way.
    void entriesPerOrder_data() { r20test::addBackendRows(); }
    void entriesPerOrder()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        const QSet<int> key4 = asSet(s.stagedNumbers(4));
        ClientDataSet &rel = f.cds_Relatorio();
        r20::engine::Band &band = *f.ppRelatorio().findBand(QStringLiteral("ppGroupHeaderBand3"));
        r20::engine::ReportObject *detalhe = f.ppRelatorio().findObject(QStringLiteral("ppSubReport1"));
        r20::engine::ReportObject *agrupado =
            f.ppRelatorio().findObject(QStringLiteral("ppSubRptRelEntrTotalPorHabilit"));

        int withEntries = 0, semSaida = 0;
        QSet<int> seen;
        for (int r = 0; r < rel.recordCount(); ++r) {
            const int op = rel.value(r, QStringLiteral("OP")).toInt();
            if (seen.contains(op))
                continue;
            seen.insert(op);
            rel.setRecNo(r);
            f.chkTotalizarPorHabilitacao->setChecked(false);
            f.ppGroupHeaderBand3BeforeGenerate(band);
            QVERIFY(detalhe->visible && !agrupado->visible);
            const int listed = f.cds_RelEntradas().recordCount();
            const int totalled0 = f.cds_RelEntrTotalPorHabilit().recordCount();
            f.chkTotalizarPorHabilitacao->setChecked(true);
            f.ppGroupHeaderBand3BeforeGenerate(band);
            QVERIFY(!detalhe->visible && agrupado->visible);
            const int listed1 = f.cds_RelEntradas().recordCount();
            const int totalled = f.cds_RelEntrTotalPorHabilit().recordCount();
            QCOMPARE(listed1, 0);
            QCOMPARE(totalled0, 0);
            QVERIFY(f.cds_RelEntradas().active() && f.cds_RelEntrTotalPorHabilit().active());
            if (key4.contains(op)) {
                ++semSaida;
                // An order without outputs is listed whatever the choice.
                QVERIFY2(listed > 0 && totalled > 0, qPrintable(QString::number(op)));
                f.chkTotalizarPorHabilitacao->setChecked(false);
                f.ppGroupHeaderBand3BeforeGenerate(band);
                for (int e = 0; e < f.cds_RelEntradas().recordCount(); ++e)
                    QCOMPARE(f.cds_RelEntradas().value(e, QStringLiteral("OP")).toInt(), op);
            } else {
                if (listed > 0) {
                    ++withEntries;
                    QVERIFY(totalled > 0);
                }
            }
        }
        QVERIFY(withEntries > 5);
        QCOMPARE(semSaida, key4.size());
    }

    // The entries of an order with outputs list it only while it is staged
    // under key 1; taking one order out of the staging leaves the others'
    // entries as they were.
    void entriesOnlyOfStagedOrders_data() { r20test::addBackendRows(); }
    void entriesOnlyOfStagedOrders()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        const QSet<int> key4 = asSet(s.stagedNumbers(4));
        ClientDataSet &rel = f.cds_Relatorio();
        r20::engine::Band &band = *f.ppRelatorio().findBand(QStringLiteral("ppGroupHeaderBand3"));
        // Entry counts (detailed, grouped) of the first order with outputs
        // at the main row r.
        auto contagens = [&](int r) {
            rel.setRecNo(r);
            QList<int> n;
            for (bool agrupar : {false, true}) {
                f.chkTotalizarPorHabilitacao->setChecked(agrupar);
                f.ppGroupHeaderBand3BeforeGenerate(band);
                n << (agrupar ? f.cds_RelEntrTotalPorHabilit() : f.cds_RelEntradas()).recordCount();
            }
            return n;
        };
        QList<int> linhas; // first main row of two orders with entries
        QList<int> ordens;
        for (int r = 0; r < rel.recordCount() && linhas.size() < 2; ++r) {
            const int op = rel.value(r, QStringLiteral("OP")).toInt();
            if (key4.contains(op) || ordens.contains(op))
                continue;
            const QList<int> n = contagens(r);
            if (n[0] > 0 && n[1] > 0) {
                linhas << r;
                ordens << op;
            }
        }
        QCOMPARE(ordens.size(), 2);
        const QList<int> segunda = contagens(linhas[1]);

        r20::Query q(*Global_Library->DBXConnection);
        q.setSql(QStringLiteral("DELETE FROM VALTO.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = %1").arg(ordens[0]));
        q.exec();
        // A run fetches its orders' entries together: a new run reads the
        // staging as it now is.
        auto contagensNovas = [&](int r) {
            QList<int> n;
            for (int agrupar : {0, 1}) {
                r20::reports::RelatorioEntradas entradas;
                entradas.start(*Global_Library->DBXConnection, filtrosDoForm(f, agrupar),
                               r20::reports::relatorioOrdens(rel));
                ClientDataSet cds;
                entradas.open(rel.value(r, QStringLiteral("OP")).toInt(),
                              rel.value(r, QStringLiteral("DATA_PRODUCAO")).toDateTime(), cds);
                n << cds.recordCount();
            }
            return n;
        };
        QCOMPARE(contagensNovas(linhas[0]), (QList<int>{0, 0}));
        QCOMPARE(contagensNovas(linhas[1]), segunda);
    }

    // The entries a run serves from one statement per chunk of orders are,
    // order by order, what the one-order statement gives for the order and
    // its main row's date: the same fields and types, the same rows in the
    // same order. Chunks of a few orders and of the default sizes; besides
    // the run's orders, an order on a day it made no outputs and an order
    // the run does not list (each fetched alone), and a slaughter range
    // that leaves some orders without entries.
    void stagedEntriesAsOneOrderStatement_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("agrupar");
        QTest::addColumn<bool>("faixaAbate");
        for (const char *be : {"sqlite", "postgresql"})
            for (int agrupar : {0, 1})
                for (bool faixa : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                                 .arg(QLatin1String(be),
                                                      agrupar ? QStringLiteral("grouped") : QStringLiteral("detailed"),
                                                      faixa ? QStringLiteral(", slaughter range") : QString())))
                        << QString::fromLatin1(be) << agrupar << faixa;
    }
    void stagedEntriesAsOneOrderStatement()
    {
        QFETCH(QString, backend);
        QFETCH(int, agrupar);
        QFETCH(bool, faixaAbate);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        r20::reports::EntradasFilters filtros = filtrosDoForm(f, agrupar);
        if (faixaAbate) {
            filtros.filtrarDataAbate = 1;
            filtros.abateInicial = reportToday().addDays(-20);
            filtros.abateFinalSeguinte = reportToday().addDays(-12);
        }
        const QList<r20::reports::RelatorioOrdem> ordens = r20::reports::relatorioOrdens(f.cds_Relatorio());
        QVERIFY(ordens.size() > 10);
        QList<r20::reports::RelatorioOrdem> pedidas = ordens;
        pedidas << r20::reports::RelatorioOrdem{ordens.first().op, ordens.first().dataProducao.addDays(-1)}
                << r20::reports::RelatorioOrdem{999999, ordens.first().dataProducao};

        r20::Connection &conexao = *Global_Library->DBXConnection;
        r20::Query umaOrdem(conexao);
        umaOrdem.setSql(agrupar ? r20::reports::sql::relEntrTotalPorHabilit() : r20::reports::sql::relEntradas());
        const ColumnTypes colunas =
            agrupar ? r20::reports::sql::relEntrTotalPorHabilitColumns() : r20::reports::sql::relEntradasColumns();
        using r20::reports::RelatorioEntradas;
        const QList<QPair<int, int>> tamanhos{
            {3, 2}, {RelatorioEntradas::kOrdensPerChunk, RelatorioEntradas::kOrdensInFirstChunk}};
        for (const auto &[porConsulta, naPrimeira] : tamanhos) {
            RelatorioEntradas entradas;
            entradas.start(conexao, filtros, ordens, porConsulta, naPrimeira);
            int comLinhas = 0, semLinhas = 0;
            for (const r20::reports::RelatorioOrdem &o : pedidas) {
                ClientDataSet servidas, esperadas;
                entradas.open(o.op, o.dataProducao, servidas);
                r20::reports::bindEntradasFilters(umaOrdem, filtros);
                umaOrdem.bindInt32(QStringLiteral("ID_TABELA_PCP"), o.op);
                umaOrdem.bindDateTime(QStringLiteral("DATA_PRODUCAO"), o.dataProducao);
                esperadas.open(umaOrdem, colunas);
                const QString onde = QStringLiteral("order %1 of %2, chunks of %3: ")
                                         .arg(o.op)
                                         .arg(o.dataProducao.toString(Qt::ISODate))
                                         .arg(porConsulta);
                QVERIFY2(diferenca(servidas, esperadas).isEmpty(),
                         qPrintable(onde + diferenca(servidas, esperadas)));
                ++(esperadas.recordCount() > 0 ? comLinhas : semLinhas);
            }
            QVERIFY(comLinhas > 10);
            QVERIFY(semLinhas >= 2);
            // One statement per chunk (the first one smaller), and one for
            // each order fetched alone.
            QCOMPARE(entradas.fetchCount(), 1 + (ordens.size() - naPrimeira + porConsulta - 1) / porConsulta + 2);
        }
    }

    // The main data set read a range of staged orders at a time is, row for
    // row, the data set read in one range: the first range holds the first
    // orders only, every later range starts on a new order, and a product
    // that only later orders make leaves the first ranges empty, which are
    // read past until a row comes.
    void mainRowsReadByRanges_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("primeira");
        QTest::addColumn<int>("porConsulta");
        QTest::addColumn<bool>("produtoDaUltima");
        using r20::reports::RelatorioChunks;
        for (const char *be : {"sqlite", "postgresql"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: one order, then one").arg(be))) << be << 1 << 1 << false;
            QTest::newRow(qPrintable(QStringLiteral("%1: 2, then up to 3").arg(be))) << be << 2 << 3 << false;
            const auto backend = qstrcmp(be, "postgresql") == 0 ? r20db::Backend::Postgresql : r20db::Backend::Sqlite;
            QTest::newRow(qPrintable(QStringLiteral("%1: defaults").arg(be)))
                << be << int(RelatorioChunks::kOrdensInFirstChunk) << RelatorioChunks::ordensPerChunk(backend) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1: the last order's product").arg(be))) << be << 1 << 2 << true;
        }
    }

    void mainRowsReadByRanges()
    {
        QFETCH(QString, backend);
        QFETCH(int, primeira);
        QFETCH(int, porConsulta);
        QFETCH(bool, produtoDaUltima);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        r20::Connection &conexao = *Global_Library->DBXConnection;
        int produto = 0;
        if (produtoDaUltima) {
            ClientDataSet &rel = f.cds_Relatorio();
            produto = rel.value(rel.recordCount() - 1, QStringLiteral("CODIGO_PRODUTO")).toInt();
        }
        const auto bind = [&](r20::Query &q) {
            f.bindRelatorio(q);
            if (produto != 0)
                q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), produto);
        };

        using r20::reports::RelatorioChunks;
        ClientDataSet inteira(QStringLiteral("inteira"));
        RelatorioChunks umaFaixa;
        umaFaixa.start(conexao, bind, inteira, 1 << 30, 1 << 30);
        QVERIFY(umaFaixa.isComplete());
        QVERIFY(inteira.recordCount() > (produtoDaUltima ? 0 : 20));

        ClientDataSet partes(QStringLiteral("partes"));
        RelatorioChunks faixas;
        faixas.start(conexao, bind, partes, primeira, porConsulta);
        QVERIFY(partes.recordCount() > 0);
        QCOMPARE(partes.recNo(), 0);
        if (primeira < RelatorioChunks::kOrdensInFirstChunk * 4)
            QVERIFY(partes.recordCount() < inteira.recordCount());
        const int lidasNoInicio = int(faixas.chunkStarts().size());
        faixas.readRest();
        QVERIFY(faixas.isComplete());
        QVERIFY(!faixas.readNext());
        if (produtoDaUltima)
            QVERIFY2(lidasNoInicio > 1, "the first range had rows: the product does not test the empty ranges");

        QCOMPARE(partes.recordCount(), inteira.recordCount());
        for (int r = 0; r < inteira.recordCount(); ++r)
            QCOMPARE(linhaDoDataSet(partes, r), linhaDoDataSet(inteira, r));
        const QList<int> &inicios = faixas.chunkStarts();
        for (qsizetype i = 1; i < inicios.size(); ++i) {
            QVERIFY(inicios.at(i) >= inicios.at(i - 1));
            if (inicios.at(i) > 0 && inicios.at(i) < partes.recordCount())
                QVERIFY(partes.value(inicios.at(i), QStringLiteral("OP")) != partes.value(inicios.at(i) - 1, QStringLiteral("OP")));
        }
        if (porConsulta < 10)
            QVERIFY(inicios.size() > 3);

        // A run whose statement fails has nothing left to read afterwards.
        RelatorioChunks falha;
        ClientDataSet nada(QStringLiteral("nada"));
        const auto falhaAoLigar = [](r20::Query &) { throw r20::GeneralError(QStringLiteral("bind")); };
        QVERIFY_THROWS_EXCEPTION(r20::GeneralError, falha.start(conexao, falhaAoLigar, nada, primeira, porConsulta));
        QVERIFY(falha.isComplete());
        QVERIFY(!falha.readNext());
    }

    // An order typed twice is staged once and its outputs are not doubled;
    // a destination typed twice is staged once.
    void repeatedFilterLines_data() { r20test::addBackendRows(); }
    void repeatedFilterLines()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.prepareRelatorio();
        const QSet<int> key4 = asSet(s.stagedNumbers(4));
        ClientDataSet &rel = f.cds_Relatorio();
        int op = 0;
        for (int r = 0; r < rel.recordCount() && !op; ++r)
            if (!key4.contains(rel.value(r, QStringLiteral("OP")).toInt()))
                op = rel.value(r, QStringLiteral("OP")).toInt();
        QVERIFY(op > 0);

        f.edtOrdemProducao->setPlainText(QString::number(op));
        f.prepareRelatorio();
        const QList<double> umaVez = totaisDeSaida(rel, key4, op);
        QVERIFY(umaVez[0] > 0);
        // The same number typed differently ("7", "07", " 7 ") is one order.
        f.edtOrdemProducao->setPlainText(QStringLiteral("%1\n0%1\n\n %1 ").arg(op));
        f.prepareRelatorio();
        QCOMPARE(s.stagedNumbers(1), QList<int>{op});
        QCOMPARE(totaisDeSaida(rel, key4, op), umaVez);

        f.edtDestinos->setPlainText(QStringLiteral("MI\nUE\nMI"));
        f.InsereDestinos();
        QCOMPARE(s.stagedTexts(3), (QStringList{"MI", "UE"}));
    }

    // A plant whose dates carry a time of day: a row at 23:59 of the last
    // day of a range is still in it.
    void timeOfDayInRanges_data()
    {
        addRows({"production date", "slaughter date", "order date without outputs"});
    }
    void timeOfDayInRanges()
    {
        QFETCH(QString, backend);
        QFETCH(QString, which);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        const QTime quaseMeiaNoite(23, 59, 0);
        if (which == QLatin1String("order date without outputs")) {
            f.prepareRelatorio();
            const QList<int> key4 = s.stagedNumbers(4);
            QVERIFY(!key4.isEmpty());
            const QVariantList ordem = primeiraLinha(
                QStringLiteral("SELECT ID_ORDEM_PRODUCAO, DATA FROM VALTO_PCP.ORDEM_PRODUCAO "
                               "WHERE ID_TABELA_PCP = %1 ORDER BY ID_ORDEM_PRODUCAO")
                    .arg(key4.first()));
            QVERIFY(!ordem.isEmpty());
            const QDate dia = asDate(ordem[1]);
            f.dtDataInicio->setDate(dia);
            f.dtDataFim->setDate(dia);
            s.adminExec(QStringLiteral("UPDATE {VALTO_PCP.ORDEM_PRODUCAO} SET DATA = %1 WHERE ID_ORDEM_PRODUCAO = %2")
                            .arg(timestampLiteral(s, dia, quaseMeiaNoite), ordem[0].toString()));
            f.InsereOpsSemSaida();
            QVERIFY2(s.stagedNumbers(4).contains(key4.first()), qPrintable(dia.toString()));
            // Midnight of the next day is past the range, also with the
            // production-date filter off (r20-host --all-dates): the dates
            // still bound the orders without outputs.
            f.cbFiltrarDataProducao->setChecked(false);
            f.cbFiltrarDataProducaoClick(nullptr);
            s.adminExec(QStringLiteral("UPDATE {VALTO_PCP.ORDEM_PRODUCAO} SET DATA = %1 WHERE ID_TABELA_PCP = %2")
                            .arg(timestampLiteral(s, dia.addDays(1), QTime(0, 0)), QString::number(key4.first())));
            f.InsereOpsSemSaida();
            QVERIFY2(!s.stagedNumbers(4).contains(key4.first()), qPrintable(dia.toString()));
            return;
        }

        // An output lot that the report counts, and its day.
        const bool producao = which == QLatin1String("production date");
        const QString coluna = producao ? QStringLiteral("DATA_PRODUCAO") : QStringLiteral("DATA_ABATE");
        const QVariantList lote = primeiraLinha(QStringLiteral(
                                                    "SELECT L.ID_LOTE_ENTRADA, L.%1 FROM VALTO_PCP.LOTE_ENTRADA L "
                                                    "JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = L.ID_TABELA_PCP "
                                                    "JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO "
                                                    "WHERE LP.TIPO_PROCESSO = 'D' AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL "
                                                    "AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND L.ID_ITEM_TABELA_PCP IS NOT NULL "
                                                    "AND L.%1 IS NOT NULL ORDER BY L.ID_LOTE_ENTRADA")
                                                    .arg(coluna));
        QVERIFY(!lote.isEmpty());
        const QDate dia = asDate(lote[1]);
        if (producao) {
            f.dtDataInicio->setDate(dia);
            f.dtDataFim->setDate(dia);
        } else {
            f.cbFiltrarDataProducao->setChecked(false);
            f.cbFiltrarDataAbate->setChecked(true);
            f.cbFiltrarDataProducaoClick(nullptr);
            f.cbFiltrarDataAbateClick(nullptr);
            f.dtDataAbateInicio->setDate(dia);
            f.dtDataAbateFim->setDate(dia);
        }
        f.prepareRelatorio();
        const QList<double> meiaNoite = totaisDeSaida(f.cds_Relatorio(), asSet(s.stagedNumbers(4)));
        QVERIFY(meiaNoite[0] > 0);
        s.adminExec(QStringLiteral("UPDATE {VALTO_PCP.LOTE_ENTRADA} SET %1 = %2 WHERE ID_LOTE_ENTRADA = %3")
                        .arg(coluna, timestampLiteral(s, dia, quaseMeiaNoite), lote[0].toString()));
        f.prepareRelatorio();
        QCOMPARE(totaisDeSaida(f.cds_Relatorio(), asSet(s.stagedNumbers(4))), meiaNoite);
    }

    // An empty text counts as null, on both backends: a column holding
    // '' gives the report what the same column holding null gives, in the
    // main rows and in both entries of every order.
    void emptyTextIsNull_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        const char *casos[][2] = {
            {"VALTO_PCP.LINHA_PRODUCAO", "LOCAL_PRODUCAO"},
            {"VALTO_PCP.LINHA_PRODUCAO", "SIF"},
            {"VALTO_FIS.PAIS", "DESCRICAO"},
            {"VALTO_PEC.DESTINO_ABATE", "DESCRICAO"},
            {"VALTO_VEN.TIPO_CONSERVACAO", "DESCRICAO"},
            {"VALTO_PCP.LOTE_ENTRADA", "CODIGO_SIF"},
            {"VALTO_PCP.ORDEM_PRODUCAO", "SIF"},
            {"VALTO_VEN.ITEM_RECEPCAO_PRODUTO", "SIF"},
        };
        for (const char *be : {"sqlite", "postgresql"})
            for (const auto &c : casos)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2.%3").arg(QLatin1String(be), QLatin1String(c[0]), QLatin1String(c[1]))))
                    << QString::fromLatin1(be) << QString::fromLatin1(c[0]) << QString::fromLatin1(c[1]);
    }
    void emptyTextIsNull()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        const QString update = QStringLiteral("UPDATE {%1} SET %2 = %3").arg(table, column);
        s.adminExec(update.arg(QStringLiteral("NULL")));
        const QStringList nulo = retrato(f);
        QVERIFY(nulo.size() > 50);
        s.adminExec(update.arg(QStringLiteral("''")));
        const QStringList vazio = retrato(f);
        QCOMPARE(vazio.size(), nulo.size());
        for (int i = 0; i < nulo.size(); ++i)
            QVERIFY2(vazio[i] == nulo[i], qPrintable(QStringLiteral("'' gives\n%1\nnull gives\n%2")
                                                         .arg(vazio[i], nulo[i])));
    }

    // Outputs of one order, day, destination and product are printed in
    // the order of their traceability code, then of their pieces and
    // weight, a missing value last, whatever order the plan reads them in.
    // Each case is an order of its own whose lots are inserted in another
    // order than the printed one. SQLite hands the UNION's rows over sorted
    // by every column in turn, a null first, so only a null among the tied
    // rows tells its own order from the printed one: those cases fail there
    // when the sort stops at the product; PostgreSQL's plan misses others.
    void tiedOutputsInATotalOrder_data()
    {
        QTest::addColumn<QString>("backend");
        // Per lot, in insertion order: the item's label, pieces, weight.
        QTest::addColumn<QStringList>("lotes");
        QTest::addColumn<QStringList>("impressas"); // code|pieces|weight, as printed
        const QList<std::tuple<const char *, QStringList, QStringList>> casos{
            {"labels of several slaughter days",
             {"'2154;03/12/2026'|12|20.5", "'2154;01/12/2026'|12|20.5", "'2154;02/12/2026'|12|20.5"},
             {"2154.261201.01|12|20.5", "2154.261202.01|12|20.5", "2154.261203.01|12|20.5"}},
            {"a label of blanks has no code",
             {"'   '|12|20.5", "'2154;01/12/2026'|12|20.5"},
             {"2154.261201.01|12|20.5", "null|12|20.5"}},
            // The same label typed with and without blanks: one code, two items.
            {"pieces not counted",
             {"'LOTE 7'|NULL|20.5", "' LOTE 7'|12|20.5"},
             {"LOTE 7|12|20.5", "LOTE 7|null|20.5"}},
            {"fewer pieces",
             {"'LOTE 7'|14|20.5", "' LOTE 7'|12|20.5"},
             {"LOTE 7|12|20.5", "LOTE 7|14|20.5"}},
            {"weight not recorded",
             {"'LOTE 7'|12|NULL", "' LOTE 7'|12|20.5"},
             {"LOTE 7|12|20.5", "LOTE 7|12|null"}},
        };
        for (const char *be : {"sqlite", "postgresql"})
            for (const auto &[nome, lotes, impressas] : casos)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(nome))))
                    << QString::fromLatin1(be) << lotes << impressas;
    }
    void tiedOutputsInATotalOrder()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, lotes);
        QFETCH(QStringList, impressas);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);

        // A new order on the line of an order of the demo plant, its outputs
        // all of one product of that order, on one day, without a sales
        // order (destination "MERCADO INTERNO", enablement "MI").
        const QVariantList modelo = primeiraLinha(QStringLiteral(
            "SELECT L.ID_TABELA_PCP, L.SEQUENCIAL_PRODUTO FROM VALTO_PCP.LOTE_ENTRADA L "
            "JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = L.ID_TABELA_PCP "
            "JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO "
            "WHERE LP.TIPO_PROCESSO = 'D' AND LP.CODIGO_EMPRESA = 1 AND L.ID_ITEM_TABELA_PCP IS NOT NULL "
            "ORDER BY L.ID_LOTE_ENTRADA"));
        QVERIFY(!modelo.isEmpty());
        const int op = 990001;
        s.adminExec(QStringLiteral("INSERT INTO {VALTO_PCP.TABELA_PCP} (ID_TABELA_PCP, ID_LINHA_PRODUCAO, ID_FAMILIA, "
                                   "CODIGO_EMPRESA, DESCRICAO, ORIGEM, DATA_PROGRAMACAO) "
                                   "SELECT %1, ID_LINHA_PRODUCAO, ID_FAMILIA, CODIGO_EMPRESA, DESCRICAO, ORIGEM, "
                                   "DATA_PROGRAMACAO FROM {VALTO_PCP.TABELA_PCP} WHERE ID_TABELA_PCP = %2")
                        .arg(op)
                        .arg(modelo[0].toInt()));
        const QString dia = timestampLiteral(s, reportToday().addDays(-3), QTime(0, 0));
        int id = 990100;
        for (const QString &lote : lotes) {
            const QStringList v = lote.split(QLatin1Char('|'));
            ++id;
            s.adminExec(QStringLiteral("INSERT INTO {VALTO_PCP.ITEM_TABELA_PCP} (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                                       "SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, DATA_PRODUCAO, RASTREABILIDADE, "
                                       "QUANTIDADE_PLANEJADA) VALUES (%1, %2, %3, 1, %4, %5, 50)")
                            .arg(id)
                            .arg(op)
                            .arg(modelo[1].toInt())
                            .arg(dia, v[0]));
            s.adminExec(QStringLiteral("INSERT INTO {VALTO_PCP.LOTE_ENTRADA} (ID_LOTE_ENTRADA, ID_TABELA_PCP, "
                                       "ID_ITEM_TABELA_PCP, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, "
                                       "DATA_PRODUCAO, DATA_ABATE, QUANTIDADE, PESO, ESPECIE_MOVIMENTO) "
                                       "SELECT %1, %2, %1, ID_LINHA_PRODUCAO, %3, 1, %4, %4, %5, %6, 'PRO' "
                                       "FROM {VALTO_PCP.TABELA_PCP} WHERE ID_TABELA_PCP = %2")
                            .arg(id)
                            .arg(op)
                            .arg(modelo[1].toInt())
                            .arg(dia, v[1], v[2]));
        }

        f.edtOrdemProducao->setPlainText(QString::number(op));
        f.prepareRelatorio();
        ClientDataSet &rel = f.cds_Relatorio();
        QStringList linhas;
        for (int r = 0; r < rel.recordCount(); ++r) {
            if (rel.value(r, QStringLiteral("OP")).toInt() != op)
                continue; // the orders of the period without outputs
            QStringList campos;
            for (const char *c : {"CODIGO_RASTREABILIDADE", "QUANTIDADE", "PESO"}) {
                const QVariant v = rel.value(r, QString::fromLatin1(c));
                campos << (v.isNull() ? QStringLiteral("null") : v.toString());
            }
            linhas << campos.join(QLatin1Char('|'));
        }
        QCOMPARE(linhas, impressas);
    }

    void issueDateSwitch_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("value"); // SQL for DATA_EMISSAO_RELATORIO; empty: no row
        QTest::addColumn<bool>("prints");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + ": 1")) << b << "1" << true;
            QTest::newRow(qPrintable(b + ": 0")) << b << "0" << false;
            QTest::newRow(qPrintable(b + ": 2")) << b << "2" << false;
            QTest::newRow(qPrintable(b + ": null")) << b << "NULL" << false;
            QTest::newRow(qPrintable(b + ": no row")) << b << "" << false;
        }
    }
    void issueDateSwitch()
    {
        QFETCH(QString, backend);
        QFETCH(QString, value);
        QFETCH(bool, prints);
        R20_REPORT_SESSION(s, backend);
        s.adminExec(QStringLiteral("DELETE FROM {VALTO_PEC.PARAMETROS} WHERE CODIGO_EMPRESA = 1"));
        if (!value.isEmpty())
            s.adminExec(QStringLiteral("INSERT INTO {VALTO_PEC.PARAMETROS} (CODIGO_EMPRESA, "
                                       "DATA_EMISSAO_RELATORIO, UTILIZA_DESCLASSIFICACAO_BANDA) "
                                       "VALUES (1, %1, 0)")
                            .arg(value));
        Form f;
        f.FormShow();
        f.prepareRelatorio();
        QCOMPARE(f.ImprimiDataEmissao(), prints);
    }
};

QTEST_MAIN(TstRelatorioDados)
#include "tst_relatoriodados.moc"
