/*
 * Turns constant tables of column, API field and type into eight global lists, which callers
 * search by column name or walk by index. InicializaMapeamentos passes each table to build, which
 * allocates a list and one entry per row; FinalizaMapeamentos walks kLists to free entries and
 * lists and to clear the pointers. The lists exist only between those two calls, so an entry
 * pointer taken from one must not be used after the second.
 */
#include "UMapeamentoDadosParaJSON.h"

TMapeamentoLista *MapeamentoEscalaAbate = nullptr;
TMapeamentoLista *MapeamentoNotaFiscalProdutor = nullptr;
TMapeamentoLista *MapeamentoDadosCarcaca = nullptr;
TMapeamentoLista *MapeamentoPesoCarcacaLote = nullptr;
TMapeamentoLista *MapeamentoPesoCarcaca = nullptr;
TMapeamentoLista *MapeamentoCarcacaLote = nullptr;
TMapeamentoLista *MapeamentoVinculoFornecedor = nullptr;
TMapeamentoLista *MapeamentoLadoCarcaca = nullptr;

// Scans from the front because the list is unsorted, so a repeated key yields its earliest item.
// In MapeamentoEscalaAbate a search for " " stops at index 6, faz_num_lar_lau; the later blank
// rows can be reached only by index.
int TMapeamentoLista::indexOf(const QString &key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TDeDadosParaJSON *TMapeamentoLista::find(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : m_items.at(i).second;
}

namespace {

// Plain literals and an enum value make the tables constant data; the QString objects are first
// created in build.
struct Row
{
    const char *coluna;
    const char *api;
    TJSONTipoCampo tipo;
};

constexpr auto S = TJSONTipoCampo::tpString;
constexpr auto N = TJSONTipoCampo::tpNumeric;
constexpr auto I = TJSONTipoCampo::tpInteger;
constexpr auto D = TJSONTipoCampo::tpDate;

// Count is deduced from the array, so a table needs no end marker and a new row is picked up
// without other changes. The caller becomes responsible for both the list and the entries in it.
template <size_t Count>
TMapeamentoLista *build(const Row (&rows)[Count])
{
    auto *list = new TMapeamentoLista;
    for (const Row &r : rows) {
        const QString key = QString::fromUtf8(r.coluna);
        list->add(key, new TDeDadosParaJSON(key, QString::fromUtf8(r.api), r.tipo));
    }
    return list;
}

// The type belongs to the pairing, not to the column: SEQUENCIA is a string for nr_escala_abate
// here, but an integer for in_nr_sequencial in kPesoCarcacaLote.
const Row kEscalaAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", "nr_op", S},
    {"DATA_ABATE", "dt_abate", D},
    {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", S},
    {"PROPRIEDADE_RURAL", "faz_nome", S},
    {"NUMERO_CAR", "faz_num_car", S},
    {"INCRA", "faz_num_incra", S},
    {" ", "faz_num_lar_lau", S},
    {" ", "faz_num_licenca_ambiental", S},
    {" ", "faz_num_licenca_operacao", S},
    {"NIRF", "faz_num_nirf", S},
    {" ", "faz_num_sisbov", S},
    {"PROPRIEDADE_ENDERECO", "faz_endereco", S},
    {"PROPRIEDADE_CIDADE", "faz_cidade", S},
    {"PROPRIEDADE_ESTADO", "faz_estado", S},
    {"PROPRIEDADE_CEP", "faz_cep", S},
    {"ID_LOTE_ECOTRACE", "nr_lote_abate", S},
    {"SEQUENCIA", "nr_escala_abate", S},
    {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", S},
    {"CURRAIS", "nr_currais", S},
    {"SIGLA", "mercado", S},
    {"QUANTIDADE", "qtde", I},
    {"ESPECIE", "tipo_animal", S},
    {"GTAS", "gtas", S},
    {"NOME_PRODUTOR", "prod_nome_razaosocial", S},
    {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", S},
    {"INSCRICAO_PRODUTOR", "prod_num_ie", S},
    {"NUMERO_RG", "prod_rg", S},
    {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", S},
    {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", D},
    {"ENDERECO", "prod_endereco", S},
    {"CIDADE", "prod_cidade", S},
    {"UF", "prod_estado", S},
    {"CEP", "prod_cep", S},
    {"E_MAIL", "prod_email", S},
    {" ", "dt_alteracao_escala", D},
    {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", S},
};

const Row kNotaFiscalProdutor[] = {
    {"CHAVE_ACESSO", "chave", S},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", S},
    {"SERIE", "serie", S},
};

// API names cannot be derived by adding a prefix to the column name: id_contusao maps to
// in_flag_contusao, and in_dif stays in_dif.
const Row kDadosCarcaca[] = {
    {"id_acabamento", "in_id_acabamento", I},
    {"id_conformacao", "in_id_conformacao", I},
    {"id_contusao", "in_flag_contusao", I},
    {"data_abate", "in_dt_abate", D},
    {"id_destino_abate", "in_id_destino_abate", I},
    {"id_destino_mercado", "in_id_destino_mercado", N},
    {"st_genero_animal", "in_st_genero_animal", S},
    {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", S},
    {"id_escala_abate", "in_nr_escala_abate", I},
    {"id_empresa_abate", "in_id_empresa_abate", S},
    {"st_forn_ie", "in_st_forn_ie", S},
    {"id_status_integracao", "in_id_status_integracao", I},
    {"nr_banda", "in_nr_banda", I},
    {"id_maturidade", "in_id_maturidade", I},
    {"nr_lote_abate", "in_nr_lote_abate", S},
    {"id_raca", "in_id_raca", I},
    {"nr_sequencial", "in_nr_sequencial", I},
    {"nr_sequencial_final", "in_nr_sequencial_final", I},
    {"st_sisbov", "in_st_sisbov", S},
    {"st_chip", "in_st_chip", S},
    {"peso", "in_peso", N},
    {"in_dif", "in_dif", S},
    {"cod_barra_ind", "in_cod_barra_ind", S},
};

const Row kPesoCarcacaLote[] = {
    {"DATA_ABATE", "in_dt_abate", D},
    {"SEQUENCIA", "in_nr_sequencial", I},
    {"CARCACA", "in_nr_banda", I},
    {"PESO", "in_peso", N},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", S},
};

const Row kPesoCarcaca[] = {
    {"DATA_ABATE", "in_dt_abate", D},
    {"SEQUENCIA", "in_nr_sequencial", I},
    {"CARCACA", "in_nr_banda", I},
    {"PESO", "in_peso", N},
};

const Row kCarcacaLote[] = {
    {"DATA_ABATE", "in_dt_abate", D},
    {"SEQUENCIA", "in_nr_sequencial", I},
    {"CARCACA", "in_nr_banda", I},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", S},
};

const Row kVinculoFornecedor[] = {
    {"data_abate", "v_dt_abate", D},
    {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", S},
    {"st_forn_ie", "v_forn_ie", S},
    {"forn_nfs", "v_forn_nfes", S},
    {"nr_lote_abate", "v_nr_lote_abate", S},
    {"nr_sequencial", "v_nr_sequencial", I},
    {"nr_sequencial_final", "v_nr_sequencial_final", I},
    {"id_escala_abate", "v_nr_escala_abate", I},
};

// The date column is dt_abate here, not data_abate as in kVinculoFornecedor, so looking up
// data_abate in this list finds nothing.
const Row kLadoCarcaca[] = {
    {"dt_abate", "in_dt_abate", D},
    {"nr_sequencial", "in_nr_sequencial", I},
    {"nr_lote_abate", "in_nr_lote_abate", S},
    {"nr_lado", "in_nr_lado", I},
};

// Holds the addresses of the globals, not their values, so that the release loop can null the
// globals themselves. A list added to InicializaMapeamentos must be added here too, or it is never
// released.
TMapeamentoLista **const kLists[] = {
    &MapeamentoEscalaAbate,
    &MapeamentoNotaFiscalProdutor,
    &MapeamentoDadosCarcaca,
    &MapeamentoPesoCarcacaLote,
    &MapeamentoPesoCarcaca,
    &MapeamentoCarcacaLote,
    &MapeamentoVinculoFornecedor,
    &MapeamentoLadoCarcaca,
};

} // namespace

void InicializaMapeamentos()
{
    // The first pointer stands for the whole set, so a repeated call builds nothing and entry
    // pointers already handed out stay valid.
    if (MapeamentoEscalaAbate)
        return;
    MapeamentoEscalaAbate = build(kEscalaAbate);
    MapeamentoNotaFiscalProdutor = build(kNotaFiscalProdutor);
    MapeamentoDadosCarcaca = build(kDadosCarcaca);
    MapeamentoPesoCarcacaLote = build(kPesoCarcacaLote);
    MapeamentoPesoCarcaca = build(kPesoCarcaca);
    MapeamentoCarcacaLote = build(kCarcacaLote);
    MapeamentoVinculoFornecedor = build(kVinculoFornecedor);
    MapeamentoLadoCarcaca = build(kLadoCarcaca);
}

void FinalizaMapeamentos()
{
    for (TMapeamentoLista **slot : kLists) {
        TMapeamentoLista *list = *slot;
        if (!list)
            continue;
        // Entries go before their list, since deleting the list frees only the pointers it holds.
        for (auto &item : list->m_items) {
            // One entry failing to go must not keep the others alive.
            try {
                delete item.second;
            } catch (...) {
            }
            item.second = nullptr;
        }
        // Clearing the slot afterwards makes a second run skip it and lets InicializaMapeamentos
        // build a fresh set.
        delete list;
        *slot = nullptr;
    }
}
