/*
 * Holds the plant's tables as data and turns each description into SQL for SQLite or PostgreSQL.
 * Small helpers build columns and tables, buildCatalog assembles them into one list, and
 * plantCatalog keeps that list for the life of the process. Lookups by name and tableDdl both work
 * from it, so a change to a table here reaches the DDL of both backends. Key columns that refer to
 * other tables become plain integers: no foreign key is written, so neither database checks them.
 */
#include "plantcatalog.h"

namespace r20db {

namespace {

using T = ColumnType;

// The one-letter helpers keep the catalog readable as a table. Key and Integer yield the same SQL
// type, so choosing between them records a meaning and does not change the DDL.
ColumnDef k(const char *n)
{
    return {QString::fromLatin1(n), T::Key};
}
ColumnDef i(const char *n)
{
    return {QString::fromLatin1(n), T::Integer};
}
ColumnDef num(const char *n)
{
    return {QString::fromLatin1(n), T::Number};
}
ColumnDef t(const char *n)
{
    return {QString::fromLatin1(n), T::Text};
}
ColumnDef d(const char *n)
{
    return {QString::fromLatin1(n), T::Date};
}
ColumnDef b(const char *n)
{
    return {QString::fromLatin1(n), T::Blob};
}

// One call is one column list, used for a primary key or for a single index. The order is kept and
// matters for an index: a search can use it efficiently only from its leading column onwards.
QStringList cols(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Indexes and uniques have the same type, so swapping them compiles but makes plain indexes
// unique. Each inner cols() is one index: {cols({"A", "B"})} gives one index over two columns,
// {cols({"A"}), cols({"B"})} gives two.
TableDef table(const char *schema, const char *name, QList<ColumnDef> columns, QStringList pk,
               QList<QStringList> indexes = {}, QList<QStringList> uniques = {})
{
    // The values fill the TableDef by position, so this order must follow the order of its fields.
    return TableDef{QString::fromLatin1(schema), QString::fromLatin1(name),
                    std::move(columns), std::move(pk),
                    std::move(indexes), std::move(uniques)};
}

// The order of entries is the order in which createPlantSchema creates the tables. A schema used
// here must also be in plantSchemas(), otherwise CREATE TABLE fails on PostgreSQL.
QList<TableDef> buildCatalog()
{
    QList<TableDef> c;
    // Reference data.
    c << table("VALTO_FIS", "PAIS", {k("ID_PAIS"), t("DESCRICAO")}, cols({"ID_PAIS"}));
    c << table("VALTO_FIS", "EMPRESA",
               {k("CODIGO_EMPRESA"), t("RAZAO_SOCIAL"), t("NOME_FANTASIA"), t("SIF"), t("CIDADE"),
                t("UF"), b("LOGOTIPO")},
               cols({"CODIGO_EMPRESA"}), {cols({"SIF"})});
    // Who may use which company; a user without rows may use all of them.
    c << table("VALTO_FIS", "EMPRESA_USUARIO", {t("USUARIO"), k("CODIGO_EMPRESA")},
               cols({"USUARIO", "CODIGO_EMPRESA"}));
    c << table("VALTO_MAT", "MATERIAL", {k("CODIGO_MATERIAL"), t("DESCRICAO")},
               cols({"CODIGO_MATERIAL"}));
    c << table("VALTO_VEN", "TIPO_CONSERVACAO", {k("ID_TIPO_CONSERVACAO"), t("DESCRICAO")},
               cols({"ID_TIPO_CONSERVACAO"}));
    // REFERENCIA_RASTREABILIDADE: 1 traseiro, 2 ponta de agulha, 3 dianteiro, NULL other cuts.
    c << table("VALTO_PCP", "FAMILIA",
               {k("ID_FAMILIA"), t("DESCRICAO"), i("REFERENCIA_RASTREABILIDADE")},
               cols({"ID_FAMILIA"}));
    c << table("VALTO_PCP", "GRUPO", {k("ID_GRUPO"), k("ID_FAMILIA"), t("DESCRICAO")},
               cols({"ID_GRUPO"}), {cols({"ID_FAMILIA"})});
    // Other tables refer to a product by SEQUENCIAL_PRODUTO. CODIGO_PRODUTO is a second identity
    // kept by the unique index, so inserting a second product with the same code fails.
    c << table("VALTO_VEN", "PRODUTO",
               {k("SEQUENCIAL_PRODUTO"), k("CODIGO_PRODUTO"), t("DESCRICAO"),
                k("ID_TIPO_CONSERVACAO"), k("ID_GRUPO"), k("CODIGO_MATERIAL"), i("ATIVO")},
               cols({"SEQUENCIAL_PRODUTO"}), {cols({"ID_GRUPO"}), cols({"CODIGO_MATERIAL"})},
               {cols({"CODIGO_PRODUTO"})});
    // The key spans both columns, so a material may have several families and a family several
    // materials, but each pair is stored once.
    c << table("VALTO_PCP", "FAMILIA_MATERIA_PRIMA", {k("CODIGO_MATERIAL"), k("ID_FAMILIA")},
               cols({"CODIGO_MATERIAL", "ID_FAMILIA"}));
    c << table("VALTO_PCP", "GRUPO_MATERIA_PRIMA", {k("SEQUENCIAL_PRODUTO"), k("ID_GRUPO")},
               cols({"SEQUENCIAL_PRODUTO", "ID_GRUPO"}));
    c << table("VALTO_PCP", "PROCEDENCIA", {k("ID_PROCEDENCIA"), t("DESCRICAO")},
               cols({"ID_PROCEDENCIA"}));
    // Destinations double as sanitary enablements and as final origins of carcasses.
    c << table("VALTO_PEC", "DESTINO_ABATE",
               {k("ID_DESTINO_ABATE"), t("SIGLA"), t("DESCRICAO"), i("PRIORIDADE"),
                t("TIPO_DESTINO"), i("ATIVO"), i("CLASSIFICADO_ABATE"),
                t("CLASSIFICACAO_RASTREABILIDADE")},
               cols({"ID_DESTINO_ABATE"}), {cols({"SIGLA"})});
    // DATA_EMISSAO_RELATORIO is an integer in spite of its name, so the date text form and its
    // CHECK do not apply to it. The key allows one row per company.
    c << table(
        "VALTO_PEC", "PARAMETROS",
        {k("CODIGO_EMPRESA"), i("DATA_EMISSAO_RELATORIO"), i("UTILIZA_DESCLASSIFICACAO_BANDA")},
        cols({"CODIGO_EMPRESA"}));
    // TIPO_PROCESSO: 'D' deboning, 'M' slaughter.
    c << table("VALTO_PCP", "LINHA_PRODUCAO",
               {k("ID_LINHA_PRODUCAO"), t("DESCRICAO"), k("CODIGO_EMPRESA"), t("TIPO_PROCESSO"),
                i("ATIVA"), t("SIF"), t("LOCAL_PRODUCAO")},
               cols({"ID_LINHA_PRODUCAO"}), {cols({"CODIGO_EMPRESA"})});
    c << table("VALTO_VEN", "ORDEM_VENDA",
               {k("ID_ORDEM_VENDA"), k("CODIGO_EMPRESA"), t("CLIENTE"), d("DATA_EMISSAO"),
                k("ID_DESTINO_ABATE"), k("PAIS_DESTINO")},
               cols({"ID_ORDEM_VENDA"}));
    // Two indexes cover the date: the first leads with the line and serves one line's dates, the
    // second serves a date range over every line, for which the first has the wrong leading
    // column.
    c << table("VALTO_PCP", "TABELA_PCP",
               {k("ID_TABELA_PCP"), k("ID_LINHA_PRODUCAO"), k("ID_FAMILIA"), k("CODIGO_EMPRESA"),
                t("DESCRICAO"), t("ORIGEM"), d("DATA_PROGRAMACAO")},
               cols({"ID_TABELA_PCP"}),
               {cols({"ID_LINHA_PRODUCAO", "DATA_PROGRAMACAO"}), cols({"DATA_PROGRAMACAO"})});
    // RASTREABILIDADE: label text '<sif>;<dd/mm/yyyy>' when the item was traced by hand.
    c << table("VALTO_PCP", "ITEM_TABELA_PCP",
               {k("ID_ITEM_TABELA_PCP"), k("ID_TABELA_PCP"), k("SEQUENCIAL_PRODUTO"),
                k("CODIGO_EMPRESA"), k("ID_ORDEM_VENDA"), d("DATA_PRODUCAO"), d("DATA_ABATE"),
                t("RASTREABILIDADE"), num("QUANTIDADE_PLANEJADA")},
               cols({"ID_ITEM_TABELA_PCP"}), {cols({"ID_TABELA_PCP"}), cols({"ID_ORDEM_VENDA"})});
    c << table("VALTO_PCP", "ORDEM_PRODUCAO",
               {k("ID_ORDEM_PRODUCAO"), k("ID_TABELA_PCP"), k("ID_PROCEDENCIA"),
                t("NUMERO_CERTIFICADO"), t("SIF"), d("DATA")},
               cols({"ID_ORDEM_PRODUCAO"}), {cols({"ID_TABELA_PCP"}), cols({"DATA"})});
    c << table("VALTO_PEC", "LOTE_ABATE",
               {k("ID_LOTE_ABATE"), k("CODIGO_EMPRESA"), d("DATA_ABATE"), k("ID_DESTINO_ABATE")},
               cols({"ID_LOTE_ABATE"}));
    // PROCEDENCIA_FINAL(_B): the destination a carcass side was finally classed into.
    c << table("VALTO_PEC", "REGISTRO_ABATE",
               {k("ID_REGISTRO_ABATE"), k("ID_LOTE_ABATE"), i("SEQUENCIA_ABATE"), d("DATA_ABATE"),
                k("PROCEDENCIA_FINAL"), k("PROCEDENCIA_FINAL_B")},
               cols({"ID_REGISTRO_ABATE"}), {cols({"ID_LOTE_ABATE"}), cols({"DATA_ABATE"})});
    c << table("VALTO_PEC", "HISTORICO_ABERTURA_CAMARA",
               {k("ID_HISTORICO_ABERTURA_CAMARA"), t("CAMARA"), d("DATA_ABERTURA"), i("MATURACAO")},
               cols({"ID_HISTORICO_ABERTURA_CAMARA"}));
    // Indexed on both references, so the link can be followed from a carcass to its chamber
    // openings and from an opening to its carcasses.
    c << table("VALTO_PEC", "HISTORICO_ABERTURA_CAMARA_ITEM",
               {k("ID_HISTORICO_ABERTURA_CAMARA_ITEM"), k("ID_HISTORICO_ABERTURA_CAMARA"),
                k("ID_REGISTRO_ABATE"), i("BANDA")},
               cols({"ID_HISTORICO_ABERTURA_CAMARA_ITEM"}),
               {cols({"ID_REGISTRO_ABATE"}), cols({"ID_HISTORICO_ABERTURA_CAMARA"})});
    c << table("VALTO_VEN", "RECEPCAO_PRODUTO",
               {k("ID_RECEPCAO_PRODUTO"), k("CODIGO_EMPRESA"), t("NOTA_FISCAL"), d("DATA_RECEPCAO"),
                k("ID_DESTINO_ABATE")},
               cols({"ID_RECEPCAO_PRODUTO"}));
    c << table("VALTO_PCP", "RECEPCAO_ITEM_RASTREADO",
               {k("ID_RECEPCAO_ITEM_RASTREADO"), k("ID_RECEPCAO_PRODUTO"), t("SIF"),
                d("DATA_ABATE"), i("MATURACAO_SANITARIA")},
               cols({"ID_RECEPCAO_ITEM_RASTREADO"}),
               {cols({"ID_RECEPCAO_PRODUTO"}), cols({"SIF"})});
    // The reception is reachable both directly and through the traced item. Nothing in the table
    // definitions compares the two, so whoever inserts a row has to give matching ids.
    c << table("VALTO_VEN", "ITEM_RECEPCAO_PRODUTO",
               {k("ID_ITEM_RECEPCAO_PRODUTO"), k("ID_RECEPCAO_PRODUTO"),
                k("ID_RECEPCAO_ITEM_RASTREADO"), k("SEQUENCIAL_PRODUTO"), t("SIF"), num("PESO")},
               cols({"ID_ITEM_RECEPCAO_PRODUTO"}),
               {cols({"ID_RECEPCAO_ITEM_RASTREADO"}), cols({"ID_RECEPCAO_PRODUTO"})});
    // Stock lots: the output boxes of production orders and the input pieces
    // (quarters from the slaughter line, products received from other plants).
    // ESPECIE_MOVIMENTO 'PRO' produced, 'DEV' returned, 'REC' received. The
    // production date has an index of its own: a period's orders of every line
    // are found by it, in a plant that keeps years of history. Both date
    // indexes carry the order too, so that a period's orders are read from
    // the index alone, not from each of the period's lots.
    c << table("VALTO_PCP", "LOTE_ENTRADA",
               {k("ID_LOTE_ENTRADA"), k("ID_TABELA_PCP"), k("ID_ITEM_TABELA_PCP"),
                k("ID_LINHA_PRODUCAO"), k("SEQUENCIAL_PRODUTO"), k("CODIGO_EMPRESA"),
                d("DATA_PRODUCAO"), d("DATA_ABATE"), num("QUANTIDADE"), num("PESO"),
                t("ESPECIE_MOVIMENTO"), k("ID_ITEM_LOTE_DEVOLUCAO"), k("ID_ITEM_RECEPCAO_PRODUTO"),
                t("CODIGO_SIF"), k("PROCEDENCIA")},
               cols({"ID_LOTE_ENTRADA"}),
               {cols({"ID_TABELA_PCP"}), cols({"ID_ITEM_TABELA_PCP"}),
                cols({"ID_LINHA_PRODUCAO", "DATA_PRODUCAO", "ID_TABELA_PCP"}),
                cols({"DATA_PRODUCAO", "ID_TABELA_PCP"}),
                cols({"ID_ITEM_RECEPCAO_PRODUTO"})});
    c << table("VALTO_PCP", "QUARTEIO",
               {k("ID_QUARTEIO"), k("ID_LOTE_ENTRADA"), i("BANDA"), d("DATA_QUARTEIO")},
               cols({"ID_QUARTEIO"}), {cols({"ID_LOTE_ENTRADA"})});
    // Each weighing names a production order, an input lot and a carcass. All three are indexed,
    // so tracing can start from any of them.
    c << table(
        "VALTO_PEC", "PESAGEM_DESOSSA",
        {k("ID_PESAGEM_DESOSSA"), k("ID_ORDEM_PRODUCAO"), k("ID_LOTE_ENTRADA"),
         k("SEQUENCIAL_PRODUTO"), k("ID_REGISTRO_ABATE"), num("PESO"), d("DATA_MOVIMENTO")},
        cols({"ID_PESAGEM_DESOSSA"}),
        {cols({"ID_ORDEM_PRODUCAO"}), cols({"ID_LOTE_ENTRADA"}), cols({"ID_REGISTRO_ABATE"})});
    return c;
}

// The SQLite names choose how a value is stored but set no limits, while the PostgreSQL ones do: a
// text of 401 characters is accepted by SQLite and refused by VARCHAR(400).
QString typeName(ColumnType type, bool sqlite)
{
    switch (type) {
    case T::Key:
    case T::Integer:
        // PostgreSQL's INTEGER has 32 bits, so ids there end at 2147483647; SQLite stores up to 64
        // bits under the same name.
        return QStringLiteral("INTEGER");
    case T::Number:
        // NUMERIC(15,3) leaves 12 digits before the decimal point and rounds to three after it:
        // 12.3456 is stored as 12.346. SQLite keeps the value as given.
        return sqlite ? QStringLiteral("NUMERIC") : QStringLiteral("NUMERIC(15,3)");
    case T::Text:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(400)");
    case T::Date:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP(0)");
    case T::Blob:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new ColumnType is not handled above.
    return QString();
}

} // namespace

// The names come in declaration order, the same order in which tableDdl writes the columns.
QStringList TableDef::columnNames() const
{
    QStringList out;
    for (const auto &c : columns)
        out << c.name;
    return out;
}

// Built on the first call, which C++ makes thread-safe for a local static, and constant
// afterwards. References and pointers into the list therefore stay valid until the process ends.
const QList<TableDef> &plantCatalog()
{
    static const QList<TableDef> catalog = buildCatalog();
    return catalog;
}

// A linear search that ignores case, so "valto_pcp.lote_entrada" finds VALTO_PCP.LOTE_ENTRADA. The
// schema is required; an unknown name gives null. The pointer belongs to the catalog and must not
// be deleted.
const TableDef *findTable(const QString &qualifiedName)
{
    for (const auto &t : plantCatalog())
        if (t.qualifiedName().compare(qualifiedName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// SQLite drops the schema, so a table name must be unique across all schemas, or the second CREATE
// TABLE would fail there. Names go out unquoted: PostgreSQL folds them to lower case and SQLite
// ignores case, so the upper-case column names work on both.
QString physicalName(const TableDef &table, bool sqlite)
{
    return sqlite ? table.name : table.schema.toLower() + QLatin1Char('.') + table.name.toLower();
}

// The CREATE TABLE statement comes first and the indexes follow, since each index needs its table;
// callers must run the list in order.
QStringList tableDdl(const TableDef &table, bool sqlite)
{
    QStringList columns;
    for (const auto &c : table.columns) {
        QString line = c.name + QLatin1Char(' ') + typeName(c.type, sqlite);
        // SQLite accepts NULL in most primary keys unless the column says otherwise, so NOT NULL
        // is written out to match PostgreSQL.
        if (table.primaryKey.contains(c.name))
            line += QStringLiteral(" NOT NULL");
        // One text form for every date, so that text order is date order;
        // a date bound in any other form is refused here, not mis-sorted later.
        if (sqlite && c.type == T::Date)
            line += QStringLiteral(" CHECK (%1 IS NULL OR (length(%1) = 19 AND %1 GLOB "
                                   "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
                                   "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))")
                        .arg(c.name);
        // The CHECK, where present, tests the form of the text: '2024-03-05 00:00:00' has 19
        // characters and passes, '2024-03-05' has 10 and is refused.
        columns << line;
    }
    // Written as a clause of the table and not on a column, because some keys have two columns,
    // such as USUARIO, CODIGO_EMPRESA.
    columns << QStringLiteral("PRIMARY KEY (%1)").arg(table.primaryKey.join(QStringLiteral(", ")));
    QStringList ddl;
    const QString name = physicalName(table, sqlite);
    ddl << QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
               .arg(name, columns.join(QStringLiteral(",\n  ")));
    // The table name is part of the index name because SQLite keeps all index names of a database
    // in one namespace. GRUPO's index becomes IX_GRUPO_ID_FAMILIA. PostgreSQL cuts names after 63
    // bytes; the longest here, on HISTORICO_ABERTURA_CAMARA_ITEM, has 62, so a longer one could
    // lose its distinguishing end.
    auto indexDdl = [&](const QStringList &icols, bool unique) {
        const QString ixName =
            QStringLiteral("IX_%1_%2").arg(table.name, icols.join(QLatin1Char('_')));
        // An index lives in its table's schema on PostgreSQL; SQLite names it unqualified in main.
        ddl << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(), ixName, name,
                        icols.join(QStringLiteral(", ")));
    };
    for (const auto &ix : table.indexes)
        indexDdl(ix, false);
    for (const auto &ix : table.uniques)
        indexDdl(ix, true);
    return ddl;
}

} // namespace r20db
