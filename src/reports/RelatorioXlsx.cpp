/*
 * Turns report rows into spreadsheet sheets: two functions build a sheet with its name and
 * headings, and two others append rows to a sheet the caller holds. Headings and cells are tied
 * only by position, so the column list of a builder and the value list of its appender must keep
 * the same order and length. The grouped flag changes one column of the entries sheet, so the
 * caller passes the same flag to the builder and to the appender. Nothing is written to disk here;
 * the sheets only gather data in memory.
 */
#include "RelatorioXlsx.h"

#include "session/ClientDataSet.h"

namespace r20::reports {

using engine::XlsxColumn;
using engine::XlsxSheet;

namespace {

// Order numbers and product codes are codes: no thousands separator.
const QString kCodeFormat = QStringLiteral("0");

// Cells stay QVariants, so a date or a number reaches the sheet with its own type and not as text.
// The field name is wrapped as Latin-1, so it must be a plain ASCII or Latin-1 literal.
QVariant value(const ClientDataSet &cds, int row, const char *field)
{
    return cds.value(row, QLatin1String(field));
}

} // namespace

XlsxSheet saidasSheet()
{
    XlsxSheet s;
    s.name = QStringLiteral("Saídas");
    // Eleven columns, in the order in which appendSaida lists its values. Moving, adding or
    // dropping one here needs the same change there, or values land under the wrong heading.
    s.columns = {
        {QStringLiteral("O.P."), XlsxColumn::Integer, kCodeFormat, 9},
        {QStringLiteral("Data Produção"), XlsxColumn::Date, {}, 13},
        {QStringLiteral("Habilitação"), XlsxColumn::Text, {}, 28},
        {QStringLiteral("Destino"), XlsxColumn::Text, {}, 24},
        {QStringLiteral("Produto"), XlsxColumn::Integer, kCodeFormat, 9},
        {QStringLiteral("Descrição"), XlsxColumn::Text, {}, 40},
        {QStringLiteral("Código de Rastreabilidade"), XlsxColumn::Text, {}, 24},
        {QStringLiteral("Peças"), XlsxColumn::Integer, {}, 9},
        {QStringLiteral("Volume (cx)"), XlsxColumn::Integer, {}, 11},
        {QStringLiteral("Peso"), XlsxColumn::Number, {}, 13},
        {QStringLiteral("Conservação"), XlsxColumn::Text, {}, 16},
    };
    return s;
}

XlsxSheet entradasSheet(bool grouped)
{
    XlsxSheet s;
    s.name = QStringLiteral("Entradas");
    s.columns = {
        {QStringLiteral("O.P."), XlsxColumn::Integer, kCodeFormat, 9},
        {QStringLiteral("Descrição"), XlsxColumn::Text, {}, 30},
        {QStringLiteral("Rastreabilidade"), XlsxColumn::Text, {}, 22},
    };
    // The fourth column depends on the grouping: totalled entries show the enablement, detailed
    // ones the sanitary certificate. Either way the sheet has nine columns, so the later ones keep
    // their places.
    if (grouped)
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

void appendSaida(XlsxSheet &sheet, const ClientDataSet &rel, int row)
{
    // The field names are those of the main data set and differ from some headings: QUANTIDADE
    // goes under "Peças" and CODIGO_PRODUTO under "Produto".
    sheet.rows << QVariantList{value(rel, row, "OP"),
                               value(rel, row, "DATA_PRODUCAO"),
                               value(rel, row, "HABILITACAO"),
                               value(rel, row, "DESTINO"),
                               value(rel, row, "CODIGO_PRODUTO"),
                               value(rel, row, "DESCRICAO_PRODUTO"),
                               value(rel, row, "CODIGO_RASTREABILIDADE"),
                               value(rel, row, "QUANTIDADE"),
                               value(rel, row, "VOLUME"),
                               value(rel, row, "PESO"),
                               value(rel, row, "CONSERVACAO")};
}

void appendEntradas(XlsxSheet &sheet, int op, const ClientDataSet &e, bool grouped)
{
    // The order number comes from the caller and is repeated on each row, so a row can be read
    // without the one above it. An order without entries adds no row. The grouped test picks the
    // field for the fourth column just as entradasSheet picks its heading.
    for (int row = 0; row < e.recordCount(); ++row)
        sheet.rows << QVariantList{op,
                                   value(e, row, "DESCRICAO"),
                                   value(e, row, "RASTREABILIDADE"),
                                   value(e, row, grouped ? "HABILITACAO" : "CERTIFICADO_SANITARIO"),
                                   value(e, row, "DATA_ABATE"),
                                   value(e, row, "DATA_PRODUCAO"),
                                   value(e, row, "TOTAL"),
                                   value(e, row, "PESO"),
                                   value(e, row, "SIF")};
}

} // namespace r20::reports
