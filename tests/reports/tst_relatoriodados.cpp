// The report's data on the demo plant of each backend: the staging routines,
// the main data set's two branches and filters, the entries of an order, the
// issue-date switch. Statements run on the session exactly as the report
// form runs them.
#include "ReportSession.h"

#include "ClientDataSet.h"
#include "DatabaseHelpers.h"
#include "Errors.h"
#include "TF_RRastreabilidadeSinteseDesossaV6.h"
#include "TNumEdit.h"
#include "engine/Definition.h"
#include "engine/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>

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
                                                "VALTO_PCP.LOTE_ENTRADA")).value(0);
        g.setLinhaSelecionada(linha);
        g.cbFiltrarDataProducao->setChecked(false);
        g.InsereOrdensProducaoPeriodo();
        const QList<int> daLinha = s.ints(
            QStringLiteral("SELECT DISTINCT ID_TABELA_PCP FROM VALTO_PCP.LOTE_ENTRADA "
                           "WHERE ID_LINHA_PRODUCAO = %1 AND ID_TABELA_PCP IS NOT NULL ORDER BY 1").arg(linha));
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
        f.preparaRelatorio();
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
                                      "ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL")).value(0) > 0);
        QVERIFY(s.ints(QStringLiteral("SELECT COUNT(*) FROM VALTO_PCP.LOTE_ENTRADA WHERE "
                                      "ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL")).value(0) > 0);
        const int lots = s.ints(QStringLiteral(
            "SELECT COUNT(*) FROM VALTO_PCP.LOTE_ENTRADA L "
            "JOIN VALTO_PCP.TABELA_PCP TP ON TP.ID_TABELA_PCP = L.ID_TABELA_PCP "
            "JOIN VALTO_PCP.LINHA_PRODUCAO LP ON LP.ID_LINHA_PRODUCAO = TP.ID_LINHA_PRODUCAO "
            "WHERE LP.TIPO_PROCESSO = 'D' AND L.ID_ITEM_LOTE_DEVOLUCAO IS NULL "
            "AND L.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND L.ID_ITEM_TABELA_PCP IS NOT NULL "
            "AND L.DATA_PRODUCAO BETWEEN %1 AND %2")
                                        .arg(s.dateLiteral(reportToday().addDays(-40)),
                                             s.dateLiteral(reportToday()))).value(0);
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
                 "order typed twice in key 1 and 4"});
    }
    void mainDataSetFilters()
    {
        QFETCH(QString, backend);
        QFETCH(QString, which);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.preparaRelatorio();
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
                                                    "WHERE ID_TABELA_PCP = %1").arg(op)).value(0);
            f.setLinhaSelecionada(linha);
            const QSet<int> daLinha = asSet(s.ints(QStringLiteral(
                "SELECT ID_TABELA_PCP FROM VALTO_PCP.TABELA_PCP WHERE ID_LINHA_PRODUCAO = %1").arg(linha)));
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
        f.preparaRelatorio();
        const QSet<int> key4Now = asSet(s.stagedNumbers(4));
        int firstBranchRows = 0;
        for (int r = 0; r < rel.recordCount(); ++r) {
            if (key4Now.contains(rel.value(r, QStringLiteral("OP")).toInt())
                && which != QLatin1String("order typed twice in key 1 and 4"))
                continue; // the second branch ignores these filters
            ++firstBranchRows;
            QVERIFY2(obeys(r), qPrintable(QStringLiteral("row %1, order %2").arg(r).arg(
                                   rel.value(r, QStringLiteral("OP")).toInt())));
        }
        QCOMPARE(firstBranchRows > 0, expectRows);
    }

    // Per order, the grouping choice decides which entries data set returns
    // rows; orders without outputs get rows in both.
    void entriesPerOrder_data() { r20test::addBackendRows(); }
    void entriesPerOrder()
    {
        QFETCH(QString, backend);
        R20_REPORT_SESSION(s, backend);
        Form f;
        abreTudo(f);
        f.preparaRelatorio();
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
            if (key4.contains(op)) {
                ++semSaida;
                // Both queries list an order without outputs, whatever the choice.
                QVERIFY2(listed > 0 && totalled > 0, qPrintable(QString::number(op)));
                QCOMPARE(listed1, listed);
                QCOMPARE(totalled0, totalled);
                for (int e = 0; e < f.cds_RelEntradas().recordCount(); ++e)
                    QCOMPARE(f.cds_RelEntradas().value(e, QStringLiteral("OP")).toInt(), op);
            } else {
                QCOMPARE(listed1, 0);
                QCOMPARE(totalled0, 0);
                if (listed > 0) {
                    ++withEntries;
                    QVERIFY(totalled > 0);
                }
            }
        }
        QVERIFY(withEntries > 5);
        QCOMPARE(semSaida, key4.size());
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
                                       "VALUES (1, %1, 0)").arg(value));
        Form f;
        f.FormShow();
        f.preparaRelatorio();
        QCOMPARE(f.ImprimiDataEmissao(), prints);
    }
};

QTEST_MAIN(TstRelatorioDados)
#include "tst_relatoriodados.moc"
