#include "RelatorioXlsx.h"

#include "ClientDataSet.h"

namespace r20::reports {

using engine::XlsxColumn;
using engine::XlsxSheet;

namespace {

// Order numbers and product codes are codes: no thousands separator.
const QString kCodigo = QStringLiteral("0");

QVariant valor(const ClientDataSet &cds, int linha, const char *campo)
{
    return cds.value(linha, QLatin1String(campo));
}

} // namespace

XlsxSheet folhaSaidas()
{
    XlsxSheet s;
    s.name = QStringLiteral("Saídas");
    s.columns = {
        {QStringLiteral("O.P."), XlsxColumn::Integer, kCodigo, 9},
        {QStringLiteral("Data Produção"), XlsxColumn::Date, {}, 13},
        {QStringLiteral("Habilitação"), XlsxColumn::Text, {}, 28},
        {QStringLiteral("Destino"), XlsxColumn::Text, {}, 24},
        {QStringLiteral("Produto"), XlsxColumn::Integer, kCodigo, 9},
        {QStringLiteral("Descrição"), XlsxColumn::Text, {}, 40},
        {QStringLiteral("Código de Rastreabilidade"), XlsxColumn::Text, {}, 24},
        {QStringLiteral("Peças"), XlsxColumn::Integer, {}, 9},
        {QStringLiteral("Volume (cx)"), XlsxColumn::Integer, {}, 11},
        {QStringLiteral("Peso"), XlsxColumn::Number, {}, 13},
        {QStringLiteral("Conservação"), XlsxColumn::Text, {}, 16},
    };
    return s;
}

XlsxSheet folhaEntradas(bool agrupadas)
{
    XlsxSheet s;
    s.name = QStringLiteral("Entradas");
    s.columns = {
        {QStringLiteral("O.P."), XlsxColumn::Integer, kCodigo, 9},
        {QStringLiteral("Descrição"), XlsxColumn::Text, {}, 30},
        {QStringLiteral("Rastreabilidade"), XlsxColumn::Text, {}, 22},
    };
    if (agrupadas)
        s.columns << XlsxColumn{QStringLiteral("Habilitação"), XlsxColumn::Text, {}, 28};
    else
        s.columns << XlsxColumn{QStringLiteral("Certificado Sanitário"), XlsxColumn::Text, {}, 24};
    s.columns << XlsxColumn{QStringLiteral("Data Abate"), XlsxColumn::Date, {}, 12}
              << XlsxColumn{QStringLiteral("Data Produção"), XlsxColumn::Date, {}, 13}
              << XlsxColumn{QStringLiteral("Total"), XlsxColumn::Integer, {}, 9}
              << XlsxColumn{QStringLiteral("Peso"), XlsxColumn::Number, {}, 13}
              << XlsxColumn{QStringLiteral("SIF"), XlsxColumn::Text, {}, 8};
    return s;
}

void appendSaida(XlsxSheet &folha, const ClientDataSet &rel, int linha)
{
    folha.rows << QVariantList{valor(rel, linha, "OP"),
                               valor(rel, linha, "DATA_PRODUCAO"),
                               valor(rel, linha, "HABILITACAO"),
                               valor(rel, linha, "DESTINO"),
                               valor(rel, linha, "CODIGO_PRODUTO"),
                               valor(rel, linha, "DESCRICAO_PRODUTO"),
                               valor(rel, linha, "CODIGO_RASTREABILIDADE"),
                               valor(rel, linha, "QUANTIDADE"),
                               valor(rel, linha, "VOLUME"),
                               valor(rel, linha, "PESO"),
                               valor(rel, linha, "CONSERVACAO")};
}

void appendEntradas(XlsxSheet &folha, int op, const ClientDataSet &e, bool agrupadas)
{
    for (int linha = 0; linha < e.recordCount(); ++linha)
        folha.rows << QVariantList{op,
                                   valor(e, linha, "DESCRICAO"),
                                   valor(e, linha, "RASTREABILIDADE"),
                                   valor(e, linha, agrupadas ? "HABILITACAO" : "CERTIFICADO_SANITARIO"),
                                   valor(e, linha, "DATA_ABATE"),
                                   valor(e, linha, "DATA_PRODUCAO"),
                                   valor(e, linha, "TOTAL"),
                                   valor(e, linha, "PESO"),
                                   valor(e, linha, "SIF")};
}

} // namespace r20::reports
