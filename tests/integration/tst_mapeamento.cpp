// The field mapping lists: content and order, key search, load and unload.
#include "integration/UMapeamentoDadosParaJSON.h"

#include <QTest>

// Compares eight field-mapping lists, reached through global pointers, with a table written out by
// hand, and checks how they are searched, loaded and unloaded. The test rows carry a list's name
// as text, and a lookup helper turns that name into the current pointer while the test body runs.
// The lists are loaded before each test row, so a test can rely on them being there even if an
// earlier one stopped halfway. The metatype declaration lets the enum travel through a test data
// column and be fetched again.
Q_DECLARE_METATYPE(TJSONTipoCampo)

namespace {

// Every entry of every list, in the order the list holds them: the field
// names and types the traceability service expects, written out here once
// so that a renamed, retyped or moved entry fails the test.
struct Expected
{
    // Name of the list without its Mapeamento prefix. It has to be spelled as in list() and in the
    // data rows, because the entries are selected by this text.
    const char *lista;
    // Dataset column, compared with its exact case when the contents are checked, although find()
    // ignores case. A single space marks an entry with no column name, and several entries of one
    // list may share it.
    const char *key;
    const char *api;
    TJSONTipoCampo tipo;
};
// The order of the rows within one list is part of the expectation, so a new entry goes at the
// same position here as in the real list. The total number of rows matters too: the unload test
// compares it with the count of live entry objects.
const QList<Expected> &expected()
{
    // Built on the first call and kept until the program ends, so callers can hold the reference.
    // The structs only point at string literals, which live just as long.
    static const QList<Expected> table{
        // MapeamentoEscalaAbate
        {"EscalaAbate", "NUMERO_ORDEM_PRODUCAO", "nr_op", TJSONTipoCampo::tpString},
        {"EscalaAbate", "DATA_ABATE", "dt_abate", TJSONTipoCampo::tpDate},
        {"EscalaAbate", "CNPJ_FRIGORIFICO", "cnpj_emp_destino", TJSONTipoCampo::tpString},
        {"EscalaAbate", "PROPRIEDADE_RURAL", "faz_nome", TJSONTipoCampo::tpString},
        {"EscalaAbate", "NUMERO_CAR", "faz_num_car", TJSONTipoCampo::tpString},
        {"EscalaAbate", "INCRA", "faz_num_incra", TJSONTipoCampo::tpString},
        {"EscalaAbate", " ", "faz_num_lar_lau", TJSONTipoCampo::tpString},
        {"EscalaAbate", " ", "faz_num_licenca_ambiental", TJSONTipoCampo::tpString},
        {"EscalaAbate", " ", "faz_num_licenca_operacao", TJSONTipoCampo::tpString},
        {"EscalaAbate", "NIRF", "faz_num_nirf", TJSONTipoCampo::tpString},
        {"EscalaAbate", " ", "faz_num_sisbov", TJSONTipoCampo::tpString},
        {"EscalaAbate", "PROPRIEDADE_ENDERECO", "faz_endereco", TJSONTipoCampo::tpString},
        {"EscalaAbate", "PROPRIEDADE_CIDADE", "faz_cidade", TJSONTipoCampo::tpString},
        {"EscalaAbate", "PROPRIEDADE_ESTADO", "faz_estado", TJSONTipoCampo::tpString},
        {"EscalaAbate", "PROPRIEDADE_CEP", "faz_cep", TJSONTipoCampo::tpString},
        {"EscalaAbate", "ID_LOTE_ECOTRACE", "nr_lote_abate", TJSONTipoCampo::tpString},
        {"EscalaAbate", "SEQUENCIA", "nr_escala_abate", TJSONTipoCampo::tpString},
        {"EscalaAbate", "SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", TJSONTipoCampo::tpString},
        {"EscalaAbate", "CURRAIS", "nr_currais", TJSONTipoCampo::tpString},
        {"EscalaAbate", "SIGLA", "mercado", TJSONTipoCampo::tpString},
        {"EscalaAbate", "QUANTIDADE", "qtde", TJSONTipoCampo::tpInteger},
        {"EscalaAbate", "ESPECIE", "tipo_animal", TJSONTipoCampo::tpString},
        {"EscalaAbate", "GTAS", "gtas", TJSONTipoCampo::tpString},
        {"EscalaAbate", "NOME_PRODUTOR", "prod_nome_razaosocial", TJSONTipoCampo::tpString},
        {"EscalaAbate", "CNPJ_PROPRIEDADE", "prod_cpf_cnpj", TJSONTipoCampo::tpString},
        {"EscalaAbate", "INSCRICAO_PRODUTOR", "prod_num_ie", TJSONTipoCampo::tpString},
        {"EscalaAbate", "NUMERO_RG", "prod_rg", TJSONTipoCampo::tpString},
        {"EscalaAbate", "RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", TJSONTipoCampo::tpString},
        {"EscalaAbate", "DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", TJSONTipoCampo::tpDate},
        {"EscalaAbate", "ENDERECO", "prod_endereco", TJSONTipoCampo::tpString},
        {"EscalaAbate", "CIDADE", "prod_cidade", TJSONTipoCampo::tpString},
        {"EscalaAbate", "UF", "prod_estado", TJSONTipoCampo::tpString},
        {"EscalaAbate", "CEP", "prod_cep", TJSONTipoCampo::tpString},
        {"EscalaAbate", "E_MAIL", "prod_email", TJSONTipoCampo::tpString},
        {"EscalaAbate", " ", "dt_alteracao_escala", TJSONTipoCampo::tpDate},
        {"EscalaAbate", "NUMERO_MONITORAMENTO_TAC", "id_monitoramento", TJSONTipoCampo::tpString},
        // MapeamentoNotaFiscalProdutor
        {"NotaFiscalProdutor", "CHAVE_ACESSO", "chave", TJSONTipoCampo::tpString},
        {"NotaFiscalProdutor", "NUMERO_NOTA_FISCAL_PRODUTOR", "numero", TJSONTipoCampo::tpString},
        {"NotaFiscalProdutor", "SERIE", "serie", TJSONTipoCampo::tpString},
        // MapeamentoDadosCarcaca
        {"DadosCarcaca", "id_acabamento", "in_id_acabamento", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "id_conformacao", "in_id_conformacao", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "id_contusao", "in_flag_contusao", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "data_abate", "in_dt_abate", TJSONTipoCampo::tpDate},
        {"DadosCarcaca", "id_destino_abate", "in_id_destino_abate", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "id_destino_mercado", "in_id_destino_mercado", TJSONTipoCampo::tpNumeric},
        {"DadosCarcaca", "st_genero_animal", "in_st_genero_animal", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "id_escala_abate", "in_nr_escala_abate", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "id_empresa_abate", "in_id_empresa_abate", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "st_forn_ie", "in_st_forn_ie", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "id_status_integracao", "in_id_status_integracao", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "nr_banda", "in_nr_banda", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "id_maturidade", "in_id_maturidade", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "id_raca", "in_id_raca", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "nr_sequencial_final", "in_nr_sequencial_final", TJSONTipoCampo::tpInteger},
        {"DadosCarcaca", "st_sisbov", "in_st_sisbov", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "st_chip", "in_st_chip", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "peso", "in_peso", TJSONTipoCampo::tpNumeric},
        {"DadosCarcaca", "in_dif", "in_dif", TJSONTipoCampo::tpString},
        {"DadosCarcaca", "cod_barra_ind", "in_cod_barra_ind", TJSONTipoCampo::tpString},
        // MapeamentoPesoCarcacaLote
        {"PesoCarcacaLote", "DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
        {"PesoCarcacaLote", "SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"PesoCarcacaLote", "CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
        {"PesoCarcacaLote", "PESO", "in_peso", TJSONTipoCampo::tpNumeric},
        {"PesoCarcacaLote", "ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},
        // MapeamentoPesoCarcaca
        {"PesoCarcaca", "DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
        {"PesoCarcaca", "SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"PesoCarcaca", "CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
        {"PesoCarcaca", "PESO", "in_peso", TJSONTipoCampo::tpNumeric},
        // MapeamentoCarcacaLote
        {"CarcacaLote", "DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
        {"CarcacaLote", "SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"CarcacaLote", "CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
        {"CarcacaLote", "ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},
        // MapeamentoVinculoFornecedor
        {"VinculoFornecedor", "data_abate", "v_dt_abate", TJSONTipoCampo::tpDate},
        {"VinculoFornecedor", "st_forn_cpf_cnpj", "v_forn_cpf_cnpj", TJSONTipoCampo::tpString},
        {"VinculoFornecedor", "st_forn_ie", "v_forn_ie", TJSONTipoCampo::tpString},
        {"VinculoFornecedor", "forn_nfs", "v_forn_nfes", TJSONTipoCampo::tpString},
        {"VinculoFornecedor", "nr_lote_abate", "v_nr_lote_abate", TJSONTipoCampo::tpString},
        {"VinculoFornecedor", "nr_sequencial", "v_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"VinculoFornecedor", "nr_sequencial_final", "v_nr_sequencial_final", TJSONTipoCampo::tpInteger},
        {"VinculoFornecedor", "id_escala_abate", "v_nr_escala_abate", TJSONTipoCampo::tpInteger},
        // MapeamentoLadoCarcaca
        {"LadoCarcaca", "dt_abate", "in_dt_abate", TJSONTipoCampo::tpDate},
        {"LadoCarcaca", "nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {"LadoCarcaca", "nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},
        {"LadoCarcaca", "nr_lado", "in_nr_lado", TJSONTipoCampo::tpInteger},
    };
    return table;
}

// One line per entry, so that one comparison names the entry that differs.
QString line(const QString &key, const QString &api, TJSONTipoCampo tipo)
{
    // The quotes keep a blank key visible in a failure message, as ' ' rather than nothing. Key
    // and API name are filled in by one arg() call, so a percent sign followed by a digit in the
    // key cannot be taken for the API name's place. The type is shown as its enum number.
    return QStringLiteral("'%1' -> '%2' (%3)").arg(key, api).arg(int(tipo));
}

} // namespace

// The tests share the global lists and run in the order they are declared. The last one unloads
// and reloads them, so it also leaves them loaded for the final clean-up.
class TstMapeamento : public QObject
{
    Q_OBJECT

    static TMapeamentoLista *list(const QString &name)
    {
        // Built anew on each call and deliberately not static: unloading clears the global
        // pointers and a reload sets them again, so a kept table would go on handing out pointers
        // to released lists.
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
        // An unknown name gives a null pointer, the default value of the hash, so a misspelt name
        // shows up as null and not as some other list.
        return lists.value(name);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so loading is repeated
    // while the lists are already filled. The ordered comparison would fail if a repeated load
    // appended the entries a second time.
    void init() { InicializaMapeamentos(); }
    // Runs once after the last test, also when tests have failed.
    void cleanupTestCase() { FinalizaMapeamentos(); }

    // Data functions run before init(), so for the first test the lists are not loaded yet. That
    // is why the rows hold names and not list pointers. A further list needs a row here, an entry
    // in list() and its expected rows.
    void listsHoldTheirEntriesInOrder_data()
    {
        QTest::addColumn<QString>("lista");
        for (const char *l : {"EscalaAbate", "NotaFiscalProdutor", "DadosCarcaca", "PesoCarcacaLote",
                              "PesoCarcaca", "CarcacaLote", "VinculoFornecedor", "LadoCarcaca"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    // Turns both sides into text lines and compares them as a whole, so a missing, extra, moved or
    // retyped entry fails, and the message gives the first index that differs.
    void listsHoldTheirEntriesInOrder()
    {
        QFETCH(QString, lista);
        QStringList want;
        for (const Expected &e : expected())
            if (lista == QLatin1String(e.lista))
                want << line(QString::fromUtf8(e.key), QString::fromUtf8(e.api), e.tipo);
        // Without this check, a list with no expected rows would pass whenever the real list was
        // empty as well.
        QVERIFY(!want.isEmpty());
        TMapeamentoLista *l = list(lista);
        // Stops here on an unknown name or an unloaded list, before the pointer is used in the
        // loop.
        QVERIFY(l);
        QStringList got;
        for (int i = 0; i < l->count(); ++i) {
            got << line(l->entry(i)->NomeColunaDataSet(), l->entry(i)->NomeColunaAPI(),
                        l->entry(i)->TipoDoCampoJSON());
            // The item text is the entry's own dataset column.
            QCOMPARE(l->key(i), l->entry(i)->NomeColunaDataSet());
        }
        QCOMPARE(got, want);
    }

    // An empty api column means that the search must find nothing. Such rows still fill in a type,
    // because each row needs a value for every column, but the test does not look at it.
    void findReturnsFirstMatchIgnoringCase_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("api");
        QTest::addColumn<TJSONTipoCampo>("tipo");
        // Five entries share the blank key; the first of them wins.
        QTest::newRow("blank key") << "EscalaAbate"
                                   << " "
                                   << "faz_num_lar_lau" << TJSONTipoCampo::tpString;
        // The list holds this key as QUANTIDADE.
        QTest::newRow("lower-case search") << "EscalaAbate"
                                           << "quantidade"
                                           << "qtde" << TJSONTipoCampo::tpInteger;
        QTest::newRow("upper-case search of a lower-case key")
            << "DadosCarcaca"
            << "ID_DESTINO_MERCADO"
            << "in_id_destino_mercado" << TJSONTipoCampo::tpNumeric;
        // The same column feeds different API fields in different lists.
        QTest::newRow("SEQUENCIA in EscalaAbate") << "EscalaAbate"
                                                  << "SEQUENCIA"
                                                  << "nr_escala_abate" << TJSONTipoCampo::tpString;
        // Differs from the row above in both API name and type, so a search that reached the wrong
        // list would be noticed.
        QTest::newRow("SEQUENCIA in PesoCarcaca") << "PesoCarcaca"
                                                  << "SEQUENCIA"
                                                  << "in_nr_sequencial" << TJSONTipoCampo::tpInteger;
        QTest::newRow("date type") << "LadoCarcaca"
                                   << "DT_ABATE"
                                   << "in_dt_abate" << TJSONTipoCampo::tpDate;
        QTest::newRow("missing key") << "PesoCarcaca"
                                     << "NAO_EXISTE"
                                     << "" << TJSONTipoCampo::tpString;
        // Keys are not trimmed: an empty text is not the blank key.
        QTest::newRow("empty is not blank") << "EscalaAbate"
                                            << ""
                                            << "" << TJSONTipoCampo::tpString;
    }
    void findReturnsFirstMatchIgnoringCase()
    {
        QFETCH(QString, lista);
        QFETCH(QString, key);
        QFETCH(QString, api);
        QFETCH(TJSONTipoCampo, tipo);
        // The name is not checked for null here, so each row has to use a name that list() knows.
        TDeDadosParaJSON *e = list(lista)->find(key);
        if (api.isEmpty()) {
            QVERIFY(!e);
            // indexOf() has to agree with find() about a missing key: -1 for the one, null for the
            // other.
            QCOMPARE(list(lista)->indexOf(key), -1);
            // Leaves before the checks below, which would go through the null entry.
            return;
        }
        QVERIFY(e);
        // This is what proves the first match wins. For the blank key, a search from the end would
        // return dt_alteracao_escala, the entry at position 35, instead of faz_num_lar_lau at
        // position 7.
        QCOMPARE(e->NomeColunaAPI(), api);
        QCOMPARE(e->TipoDoCampoJSON(), tipo);
    }

    // Fixes where the entries without a column name stand, since a search by key can only ever
    // reach the first of them.
    void blankKeysSitInTheirPositions()
    {
        QList<int> blanks;
        // Positions are counted from 1, so index 6 is recorded as 7 and the last blank, at index
        // 34, as 35.
        for (int i = 0; i < MapeamentoEscalaAbate->count(); ++i)
            if (MapeamentoEscalaAbate->key(i) == QLatin1String(" "))
                blanks.append(i + 1);
        // The parentheses around the list are needed: the preprocessor does not group by braces
        // and would split the macro's arguments at the commas.
        QCOMPARE(blanks, (QList<int>{7, 8, 9, 11, 35}));
    }

    // Follows one full cycle of unload, second unload and reload, using the count of live entry
    // objects to show that none is left behind or created twice.
    void unloadReleasesEverything()
    {
        // Makes sure there is something to release; otherwise the zero below would prove nothing.
        QVERIFY(TDeDadosParaJSON::liveCount() > 0);
        FinalizaMapeamentos();
        QCOMPARE(TDeDadosParaJSON::liveCount(), 0);
        // The pointers must be null as well, not merely the entries gone, because a null pointer
        // is how other code can tell that a list is not loaded.
        QVERIFY(!MapeamentoEscalaAbate && !MapeamentoNotaFiscalProdutor && !MapeamentoDadosCarcaca
                && !MapeamentoPesoCarcacaLote && !MapeamentoPesoCarcaca && !MapeamentoCarcacaLote
                && !MapeamentoVinculoFornecedor && !MapeamentoLadoCarcaca);
        FinalizaMapeamentos(); // a second unload finds nothing to do
        InicializaMapeamentos();
        // The table has 87 rows, 36 of them for EscalaAbate, so exactly 87 entries must be alive
        // after the reload. The cast gives both sides the same type, which QCOMPARE requires, as
        // size() can be wider than int.
        QCOMPARE(TDeDadosParaJSON::liveCount(), int(expected().size()));
    }
};

// The lists need no widgets, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(TstMapeamento)
#include "tst_mapeamento.moc"
