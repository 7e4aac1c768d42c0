// The field mapping lists: content and order, key search, load and unload.
#include "UMapeamentoDadosParaJSON.h"

#include <QTest>

Q_DECLARE_METATYPE(TJSONTipoCampo)

class TstMapeamento : public QObject
{
    Q_OBJECT

    static TMapeamentoLista *list(const QString &name)
    {
        const QHash<QString, TMapeamentoLista *> lists{
            {"EscalaAbate", MapeamentoEscalaAbate},
            {"NotaFiscalProdutor", MapeamentoNotaFiscalProdutor},
            {"DadosCarcaca", MapeamentoDadosCarcaca},
            {"PesoCarcacaLote", MapeamentoPesoCarcacaLote},
            {"PesoCarcaca", MapeamentoPesoCarcaca},
            {"CarcacaLote", MapeamentoCarcacaLote},
            {"VinculoFornecedor", MapeamentoVinculoFornecedor},
            {"LadoCarcaca", MapeamentoLadoCarcaca},
        };
        return lists.value(name);
    }

private slots:
    void init() { InicializaMapeamentos(); }
    void cleanupTestCase() { FinalizaMapeamentos(); }

    void listsHoldTheirEntriesInOrder_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstApi");
        QTest::addColumn<QString>("lastKey");
        QTest::addColumn<QString>("lastApi");
        QTest::newRow("EscalaAbate") << "EscalaAbate" << 36 << "nr_op" << "NUMERO_MONITORAMENTO_TAC"
                                     << "id_monitoramento";
        QTest::newRow("NotaFiscalProdutor") << "NotaFiscalProdutor" << 3 << "chave" << "SERIE" << "serie";
        QTest::newRow("DadosCarcaca") << "DadosCarcaca" << 23 << "in_id_acabamento"
                                      << "cod_barra_ind" << "in_cod_barra_ind";
        QTest::newRow("PesoCarcacaLote") << "PesoCarcacaLote" << 5 << "in_dt_abate"
                                         << "ID_LOTE_ECOTRACE" << "in_nr_lote_abate";
        QTest::newRow("PesoCarcaca") << "PesoCarcaca" << 4 << "in_dt_abate" << "PESO" << "in_peso";
        QTest::newRow("CarcacaLote") << "CarcacaLote" << 4 << "in_dt_abate" << "ID_LOTE_ECOTRACE"
                                     << "in_nr_lote_abate";
        QTest::newRow("VinculoFornecedor") << "VinculoFornecedor" << 8 << "v_dt_abate"
                                           << "id_escala_abate" << "v_nr_escala_abate";
        QTest::newRow("LadoCarcaca") << "LadoCarcaca" << 4 << "in_dt_abate" << "nr_lado"
                                     << "in_nr_lado";
    }
    void listsHoldTheirEntriesInOrder()
    {
        QFETCH(QString, lista);
        QFETCH(int, count);
        QFETCH(QString, firstApi);
        QFETCH(QString, lastKey);
        QFETCH(QString, lastApi);
        TMapeamentoLista *l = list(lista);
        QVERIFY(l);
        QCOMPARE(l->count(), count);
        QCOMPARE(l->entry(0)->NomeColunaAPI(), firstApi);
        QCOMPARE(l->key(count - 1), lastKey);
        QCOMPARE(l->entry(count - 1)->NomeColunaAPI(), lastApi);
        // The item text is the entry's own dataset column, for every item.
        for (int i = 0; i < l->count(); ++i)
            QCOMPARE(l->key(i), l->entry(i)->NomeColunaDataSet());
    }

    void findReturnsFirstMatchIgnoringCase_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("api");
        QTest::addColumn<TJSONTipoCampo>("tipo");
        // Five entries share the blank key; the first of them wins.
        QTest::newRow("blank key") << "EscalaAbate" << " " << "faz_num_lar_lau" << TJSONTipoCampo::tpString;
        QTest::newRow("lower-case search") << "EscalaAbate" << "quantidade" << "qtde" << TJSONTipoCampo::tpInteger;
        QTest::newRow("upper-case search of a lower-case key")
            << "DadosCarcaca" << "ID_DESTINO_MERCADO" << "in_id_destino_mercado" << TJSONTipoCampo::tpNumeric;
        // The same column feeds different API fields in different lists.
        QTest::newRow("SEQUENCIA in EscalaAbate") << "EscalaAbate" << "SEQUENCIA" << "nr_escala_abate" << TJSONTipoCampo::tpString;
        QTest::newRow("SEQUENCIA in PesoCarcaca") << "PesoCarcaca" << "SEQUENCIA" << "in_nr_sequencial" << TJSONTipoCampo::tpInteger;
        QTest::newRow("date type") << "LadoCarcaca" << "DT_ABATE" << "in_dt_abate" << TJSONTipoCampo::tpDate;
        QTest::newRow("missing key") << "PesoCarcaca" << "NAO_EXISTE" << "" << TJSONTipoCampo::tpString;
        // Keys are not trimmed: an empty text is not the blank key.
        QTest::newRow("empty is not blank") << "EscalaAbate" << "" << "" << TJSONTipoCampo::tpString;
    }
    void findReturnsFirstMatchIgnoringCase()
    {
        QFETCH(QString, lista);
        QFETCH(QString, key);
        QFETCH(QString, api);
        QFETCH(TJSONTipoCampo, tipo);
        TDeDadosParaJSON *e = list(lista)->find(key);
        if (api.isEmpty()) {
            QVERIFY(!e);
            QCOMPARE(list(lista)->indexOf(key), -1);
            return;
        }
        QVERIFY(e);
        QCOMPARE(e->NomeColunaAPI(), api);
        QCOMPARE(e->TipoDoCampoJSON(), tipo);
    }

    void blankKeysSitInTheirPositions()
    {
        QList<int> blanks;
        for (int i = 0; i < MapeamentoEscalaAbate->count(); ++i)
            if (MapeamentoEscalaAbate->key(i) == QLatin1String(" "))
                blanks.append(i + 1);
        QCOMPARE(blanks, (QList<int>{7, 8, 9, 11, 35}));
    }

    void unloadReleasesEverything()
    {
        QVERIFY(TDeDadosParaJSON::liveCount() > 0);
        FinalizaMapeamentos();
        QCOMPARE(TDeDadosParaJSON::liveCount(), 0);
        QVERIFY(!MapeamentoEscalaAbate && !MapeamentoNotaFiscalProdutor && !MapeamentoDadosCarcaca
                && !MapeamentoPesoCarcacaLote && !MapeamentoPesoCarcaca && !MapeamentoCarcacaLote
                && !MapeamentoVinculoFornecedor && !MapeamentoLadoCarcaca);
        FinalizaMapeamentos(); // a second unload finds nothing to do
        InicializaMapeamentos();
        QCOMPARE(TDeDadosParaJSON::liveCount(), 36 + 3 + 23 + 5 + 4 + 4 + 8 + 4);
    }
};

QTEST_GUILESS_MAIN(TstMapeamento)
#include "tst_mapeamento.moc"
