/*
 * Fills a plant database with invented rows in one transaction, then counts the rows of each
 * catalog table. generateDemoPlant() checks the options, runs one Generator and commits, or rolls
 * back and rethrows. The Generator writes reference rows first, then sales orders, slaughter,
 * receptions and deboning; the later steps draw on products, order ids and input pieces that the
 * earlier ones left in its members. Rows go through one buffered inserter per table. The random
 * choices share one seeded source, so an added, removed or moved draw changes what is drawn after
 * it.
 */
#include "demoplant.h"

#include "batchinserter.h"
#include "demorandom.h"
#include "plantcatalog.h"
#include "planterror.h"
#include "sqlutil.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <vector>

namespace r20db {

using namespace detail;

qint64 DemoSummary::totalRows() const
{
    qint64 n = 0;
    for (const auto &c : rowCounts)
        n += c.second;
    return n;
}

// Runs one count per catalog table, in catalog order. The result is labelled with the qualified
// name, while the query uses the physical name, which depends on the backend. It counts what the
// tables hold now, including rows that were there before a generator run.
QList<QPair<QString, qint64>> countPlantRows(QSqlDatabase &db)
{
    QList<QPair<QString, qint64>> out;
    const bool sqlite = isSqlite(db);
    for (const auto &t : plantCatalog())
        out.append(
            {t.qualifiedName(),
             scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(physicalName(t, sqlite)))
                 .toLongLong()});
    return out;
}

namespace {

// Identifiers of the fixed reference rows, so the plant reads the same at every scale.
enum Destino {
    // The numbers are stored as ID_DESTINO_ABATE and count up from here to DESC = 9. A new
    // destination belongs at the end: put in the middle, it would renumber those after it.
    UE = 1,
    CN,
    CL,
    LIS,
    MI,
    RU,
    HK,
    HALAL,
    DESC
};
// Besides being the ID_FAMILIA, each number yields two group ids: ten times the number for output
// cuts and one more for raw material. FamPonta = 2 gives groups 20 and 21.
enum Familia {
    FamTraseiro = 1,
    FamPonta,
    FamDianteiro,
    FamMiudos,
    FamEspeciais,
    FamQuartos
};
// Stored as ID_LINHA_PRODUCAO. Abate is the slaughter line; the others get deboning orders,
// DesossaAntiga only in the first days of the period.
enum Linha {
    Desossa1 = 1,
    Desossa2,
    DesossaAraguaia,
    Abate,
    DesossaAntiga
};

// A piece that deboning can still weigh, kept in memory beside its LOTE_ENTRADA row. takeInput()
// removes it from its pool when it hands it out, so no piece is weighed twice.
struct InputLot
{
    int id;
    int produto;  // SEQUENCIAL_PRODUTO
    int registro; // 0 = none (received)
    double peso;
};

// `seq` is the key that other rows store as SEQUENCIAL_PRODUTO; `codigo` is the separate product
// code and must not be used in its place.
struct Product
{
    int seq;
    int codigo;
    int familia;
};

QByteArray logoPng(const QColor &main, const QColor &accent, int variant)
{
    // Shapes only: no font is needed to draw it on a headless machine.
    QImage image(160, 80, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before drawing. The white stays visible
    // around the rounded rectangle, which leaves a margin of 4 pixels.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(main);
    p.drawRoundedRect(QRectF(4, 4, 152, 72), 10, 10);
    p.setBrush(accent);
    if (variant == 0) {
        p.drawEllipse(QPointF(48, 40), 26, 26);
        p.drawRect(QRectF(84, 22, 60, 10));
        p.drawRect(QRectF(84, 48, 44, 10));
    } else {
        const QPointF tri[3] = {QPointF(20, 68), QPointF(60, 12), QPointF(100, 68)};
        p.drawPolygon(tri, 3);
        p.drawRect(QRectF(108, 20, 36, 40));
    }
    // The painter is finished before the image is read for saving, so that all drawing has reached
    // it.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Without a time the result is midnight, which is how the pure dates of the plant are stored.
QDateTime at(const QDate &d, int hour = 0, int minute = 0)
{
    return QDateTime(d, QTime(hour, minute));
}

// Weight in kilograms with three decimals, from whole grams: the same
// decimal value on both backends.
double kg(int grams)
{
    return grams / 1000.0;
}

// Writes one whole demo plant. Its key counters start at fixed numbers, so an instance is meant
// for a single run, and a second run over the same tables would repeat the same keys. It keeps a
// reference to the database, which must outlive it.
class Generator
{
public:
    // Without a valid `today` the current date is used. The dates then move with the day of the
    // run, and so does the set of Sundays that are skipped; give a fixed `today` to get the same
    // plant again from the same seed, scale and days.
    Generator(QSqlDatabase &db, const DemoOptions &o)
        : m_db(db), m_rng(o.seed), m_scale(o.scale), m_days(o.days),
          m_today(o.today.isValid() ? o.today : QDate::currentDate()) {}

    // The order matters. referenceData() fills the product lists that all later steps but
    // salesOrders() index, and salesOrders() the ids that planned items pick from. slaughter() has
    // to precede receptions(), because it sets the quartering key from which receptions() goes on.
    // deboning() comes last, since it uses up the pieces that both have put in stock.
    void run()
    {
        referenceData();
        salesOrders();
        slaughter();
        receptions();
        deboning();
        // Writes the incomplete batches, without which the last rows of a table would be lost. The
        // map is sorted by name, not by dependency, and full batches have gone out earlier; so a
        // row can reach the database before the row it refers to.
        for (auto &t : m_tables)
            t.second->flush();
    }

private:
    // Returns the inserter for a table and creates it at first use, so that later calls add to the
    // same buffer. The inserter keeps a reference to the TableDef, so what findTable() returns has
    // to stay valid for the whole run. A name that is not in the catalog throws, which makes the
    // caller roll back.
    BatchInserter &t(const char *name)
    {
        auto it = m_tables.find(name);
        if (it == m_tables.end()) {
            const TableDef *def = findTable(QLatin1String(name));
            if (!def)
                throw PlantError(
                    QStringLiteral("Tabela desconhecida: %1").arg(QLatin1String(name)));
            it = m_tables.emplace(name, std::make_unique<BatchInserter>(m_db, *def)).first;
        }
        return *it->second;
    }

    // None of these steps draws a random number or reads the scale, which is why their rows are
    // the same for every seed and size. families() needs to use the same group formula as the two
    // product steps.
    void referenceData()
    {
        companies();
        families();
        inputProducts();
        outputProducts();
        destinations();
        lines();
    }

    void companies()
    {
        // The position gives the key: BRASIL is 1 and UNIÃO EUROPEIA is 8. salesOrders() refers to
        // countries by these numbers, so a new name can only go at the end, and the loop's count
        // has to grow with it.
        const char *paises[] = {"BRASIL", "CHINA", "CHILE", "ARÁBIA SAUDITA",
                                "EGITO", "RÚSSIA", "HONG KONG", "UNIÃO EUROPEIA"};
        for (int i = 0; i < 8; ++i)
            t("VALTO_FIS.PAIS")
                .add({{"ID_PAIS", i + 1}, {"DESCRICAO", QString::fromUtf8(paises[i])}});

        t("VALTO_FIS.EMPRESA")
            .add({{"CODIGO_EMPRESA", 1},
                  {"RAZAO_SOCIAL", QStringLiteral("Frigorífico São João Ltda.")},
                  {"NOME_FANTASIA", QStringLiteral("Frigorífico São João")},
                  {"SIF", QStringLiteral("2154")},
                  {"CIDADE", QStringLiteral("Goiânia")},
                  {"UF", QStringLiteral("GO")},
                  {"LOGOTIPO", logoPng(QColor(0x8b, 0x1a, 0x1a), QColor(0xf2, 0xc1, 0x4e), 0)}});
        t("VALTO_FIS.EMPRESA")
            .add({{"CODIGO_EMPRESA", 2},
                  {"RAZAO_SOCIAL", QStringLiteral("Carnes Araguaia S.A.")},
                  {"NOME_FANTASIA", QStringLiteral("Carnes Araguaia")},
                  {"SIF", QStringLiteral("3301")},
                  {"CIDADE", QStringLiteral("Araguaína")},
                  {"UF", QStringLiteral("TO")},
                  {"LOGOTIPO", logoPng(QColor(0x1d, 0x4e, 0x89), QColor(0x9c, 0xd3, 0x5a), 1)}});
        // One operator restricted to the second company; everyone else sees both.
        t("VALTO_FIS.EMPRESA_USUARIO")
            .add({{"USUARIO", QStringLiteral("operador_araguaia")}, {"CODIGO_EMPRESA", 2}});

        t("VALTO_VEN.TIPO_CONSERVACAO")
            .add({{"ID_TIPO_CONSERVACAO", 1}, {"DESCRICAO", QStringLiteral("RESFRIADO")}});
        t("VALTO_VEN.TIPO_CONSERVACAO")
            .add({{"ID_TIPO_CONSERVACAO", 2}, {"DESCRICAO", QStringLiteral("CONGELADO")}});
        // A preservation type without description: the report prints "-".
        t("VALTO_VEN.TIPO_CONSERVACAO").add({{"ID_TIPO_CONSERVACAO", 3}});
    }

    // The product families, each with its output and raw-material groups.
    void families()
    {
        struct Fam
        {
            int id;
            const char *desc;
            QVariant ref;
        };
        // `ref` is set for the first three families only; the others store NULL as
        // REFERENCIA_RASTREABILIDADE. These three are also the families of the quarters that
        // carcass() makes.
        const Fam familias[] = {{FamTraseiro, "TRASEIRO", 1},
                                {FamPonta, "PONTA DE AGULHA", 2},
                                {FamDianteiro, "DIANTEIRO", 3},
                                {FamMiudos, "MIÚDOS", QVariant()},
                                {FamEspeciais, "CORTES ESPECIAIS", QVariant()},
                                {FamQuartos, "CARCAÇA E QUARTOS", QVariant()}};
        for (const auto &f : familias) {
            t("VALTO_PCP.FAMILIA")
                .add({{"ID_FAMILIA", f.id},
                      {"DESCRICAO", QString::fromUtf8(f.desc)},
                      {"REFERENCIA_RASTREABILIDADE", f.ref}});
            // Output group of the family (id 10 * family) and raw-material group (id 10 * family +
            // 1).
            t("VALTO_PCP.GRUPO")
                .add({{"ID_GRUPO", f.id * 10},
                      {"ID_FAMILIA", f.id},
                      {"DESCRICAO", QStringLiteral("CORTES %1").arg(QString::fromUtf8(f.desc))}});
            t("VALTO_PCP.GRUPO")
                .add({{"ID_GRUPO", f.id * 10 + 1},
                      {"ID_FAMILIA", f.id},
                      {"DESCRICAO",
                       QStringLiteral("MATÉRIA-PRIMA %1").arg(QString::fromUtf8(f.desc))}});
        }
    }

    // Input pieces: the quarters of the slaughter line and a raw-material trim.
    void inputProducts()
    {
        struct In
        {
            const char *desc;
            int familia;
        };
        // The order is relied on elsewhere by index: carcass() takes entries 0 to 2 as the three
        // pieces of a side, and receptions() uses entry 3 in place of entry 1.
        const In entradas[] = {{"QUARTO TRASEIRO BOVINO COM OSSO", FamTraseiro},
                               {"PONTA DE AGULHA BOVINA COM OSSO", FamPonta},
                               {"QUARTO DIANTEIRO BOVINO COM OSSO", FamDianteiro},
                               {"RECORTE BOVINO PARA DESOSSA (MATÉRIA-PRIMA)", FamEspeciais}};
        // Keys follow from the index. Entry 3 gets material 103, sequential key 504 and product
        // code 9004, and its family 5 puts it in raw-material group 51, which families() has
        // written.
        for (int i = 0; i < 4; ++i) {
            const int material = 100 + i;
            const int seq = 501 + i;
            t("VALTO_MAT.MATERIAL")
                .add({{"CODIGO_MATERIAL", material},
                      {"DESCRICAO", QString::fromUtf8(entradas[i].desc)}});
            t("VALTO_VEN.PRODUTO")
                .add({{"SEQUENCIAL_PRODUTO", seq},
                      {"CODIGO_PRODUTO", 9001 + i},
                      {"DESCRICAO", QString::fromUtf8(entradas[i].desc)},
                      {"ID_TIPO_CONSERVACAO", 1},
                      {"ID_GRUPO", entradas[i].familia * 10 + 1},
                      {"CODIGO_MATERIAL", material},
                      {"ATIVO", 1}});
            t("VALTO_PCP.FAMILIA_MATERIA_PRIMA")
                .add({{"CODIGO_MATERIAL", material}, {"ID_FAMILIA", entradas[i].familia}});
            t("VALTO_PCP.GRUPO_MATERIA_PRIMA")
                .add({{"SEQUENCIAL_PRODUTO", seq}, {"ID_GRUPO", entradas[i].familia * 10 + 1}});
            // Pushed in the order of `entradas`, so that list index and table index stay equal.
            m_inputProducts.push_back({seq, 9001 + i, entradas[i].familia});
        }
    }

    // Output cuts. Product codes differ from the sequential keys on purpose.
    void outputProducts()
    {
        struct Out
        {
            const char *desc;
            int familia;
            int conservacao;
        };
        const Out saidas[] = {
            {"PICANHA BOVINA RESFRIADA", FamTraseiro, 1},
            {"ALCATRA COMPLETA BOVINA", FamTraseiro, 1},
            {"CONTRAFILÉ BOVINO SEM OSSO RESFRIADO EMBALADO A VÁCUO PARA EXPORTAÇÃO - CAIXA PADRÃO "
             "UNIÃO EUROPEIA 20 KG (CORTE ESPECIAL COTA HILTON)",
             FamTraseiro, 1},
            {"FILÉ MIGNON BOVINO SEM CORDÃO", FamTraseiro, 1},
            {"COXÃO MOLE BOVINO", FamTraseiro, 2},
            {"COXÃO DURO BOVINO", FamTraseiro, 2},
            {"PATINHO BOVINO", FamTraseiro, 2},
            {"MAMINHA DA ALCATRA", FamTraseiro, 1},
            {"LAGARTO BOVINO", FamTraseiro, 2},
            {"COSTELA JANELA BOVINA", FamPonta, 2},
            {"FRALDINHA BOVINA", FamPonta, 1},
            {"VAZIO BOVINO (FLANCO) CONGELADO PARA MERCADO ASIÁTICO - CAIXA 25 KG", FamPonta, 2},
            {"ACÉM BOVINO", FamDianteiro, 2},
            {"PALETA BOVINA SEM OSSO", FamDianteiro, 2},
            {"PEITO BOVINO", FamDianteiro, 2},
            {"CUPIM BOVINO", FamDianteiro, 1},
            {"MÚSCULO DIANTEIRO BOVINO", FamDianteiro, 2},
            // A whole piece per box: its average per piece does not fit two integer digits.
            {"DIANTEIRO BOVINO INTEIRO (PEÇA ÚNICA)", FamDianteiro, 1},
            {"FÍGADO BOVINO CONGELADO", FamMiudos, 2},
            {"RABO BOVINO", FamMiudos, 3},
            {"LÍNGUA BOVINA", FamMiudos, 2},
            {"CARNE INDUSTRIAL (RETALHO) 80/20", FamEspeciais, 2},
        };
        // The running index makes the keys and also marks two special rows below, so inserting a
        // cut in the middle of `saidas` shifts both. Entry 17, for example, gets material 217,
        // sequential key 618 and code 10003 + 7 * 17 = 10122. The ranges start above those of the
        // input pieces, so the two sets do not collide.
        int i = 0;
        for (const auto &o : saidas) {
            const int material = 200 + i;
            const int seq = 601 + i;
            const int codigo = 10003 + 7 * i;
            t("VALTO_MAT.MATERIAL")
                .add({{"CODIGO_MATERIAL", material}, {"DESCRICAO", QString::fromUtf8(o.desc)}});
            // Entry 20, the tongue, is the one inactive product. It still goes into the list that
            // planned items choose from, so it can turn up in production.
            t("VALTO_VEN.PRODUTO")
                .add({{"SEQUENCIAL_PRODUTO", seq},
                      {"CODIGO_PRODUTO", codigo},
                      {"DESCRICAO", QString::fromUtf8(o.desc)},
                      {"ID_TIPO_CONSERVACAO", o.conservacao},
                      {"ID_GRUPO", o.familia * 10},
                      {"CODIGO_MATERIAL", material},
                      {"ATIVO", i == 20 ? 0 : 1}});
            Product p{seq, codigo, o.familia};
            // Entry 17 is the whole forequarter. It is kept out of the random list and is used
            // only by plannedItem() for the one oversized item; the other 21 cuts can be drawn
            // freely.
            if (i == 17)
                m_wholePiece = p;
            else
                m_outputProducts.push_back(p);
            ++i;
        }
    }

    // Origins, slaughter destinations and each company's report settings.
    void destinations()
    {
        const char *procedencias[] = {"PRÓPRIA", "FAZENDA SANTA LUZIA - GO",
                                      "FAZENDA BOA VISTA - MT", "RECEBIMENTO DE TERCEIROS"};
        // Writes keys 1 to 4. productionOrder() draws its ID_PROCEDENCIA from that same range, so
        // the two counts have to change together.
        for (int p = 0; p < 4; ++p)
            t("VALTO_PCP.PROCEDENCIA")
                .add(
                    {{"ID_PROCEDENCIA", p + 1}, {"DESCRICAO", QString::fromUtf8(procedencias[p])}});

        struct Dest
        {
            int id;
            const char *sigla;
            const char *desc;
            int prio;
            const char *tipo;
            int ativo;
            int classificado;
            const char *classe;
        };
        // RU and HK are inactive, yet RU is still used by some sales orders, so an order can point
        // to a destination that is no longer active. DESC is the only row of type "C" and has the
        // last priority.
        const Dest destinos[] = {
            {UE, "UE", "UNIÃO EUROPEIA", 1, "D", 1, 1, "A"},
            {CN, "CN", "CHINA", 2, "D", 1, 1, "B"},
            {CL, "CL", "CHILE", 3, "D", 1, 1, "B"},
            {LIS, "LIS", "LISTA GERAL", 4, "D", 1, 0, "C"},
            {MI, "MI", "MERCADO INTERNO", 9, "D", 1, 0, "C"},
            {RU, "RU", "RÚSSIA", 5, "D", 0, 1, "B"},
            {HK, "HK", "HONG KONG", 6, "D", 0, 0, "C"},
            {HALAL, "HAL", "ABATE HALAL", 7, "D", 1, 1, "B"},
            {DESC, "DES", "DESCLASSIFICADO", 10, "C", 1, 0, "D"},
        };
        for (const auto &d : destinos)
            t("VALTO_PEC.DESTINO_ABATE")
                .add({{"ID_DESTINO_ABATE", d.id},
                      {"SIGLA", QString::fromUtf8(d.sigla)},
                      {"DESCRICAO", QString::fromUtf8(d.desc)},
                      {"PRIORIDADE", d.prio},
                      {"TIPO_DESTINO", QString::fromUtf8(d.tipo)},
                      {"ATIVO", d.ativo},
                      {"CLASSIFICADO_ABATE", d.classificado},
                      {"CLASSIFICACAO_RASTREABILIDADE", QString::fromUtf8(d.classe)}});

        // Company 1 prints the issue date and classes carcass sides apart; company 2 does neither.
        t("VALTO_PEC.PARAMETROS")
            .add({{"CODIGO_EMPRESA", 1},
                  {"DATA_EMISSAO_RELATORIO", 1},
                  {"UTILIZA_DESCLASSIFICACAO_BANDA", 1}});
        t("VALTO_PEC.PARAMETROS")
            .add({{"CODIGO_EMPRESA", 2},
                  {"DATA_EMISSAO_RELATORIO", 0},
                  {"UTILIZA_DESCLASSIFICACAO_BANDA", 0}});
    }

    // Writes the five lines. DesossaAraguaia is the only one of company 2, a fact that
    // productionOrder() and plannedItem() repeat in their own choice of company; a new line for
    // that company has to be added there too. SIF and LOCAL_PRODUCAO stay NULL where a line has
    // none of its own.
    void lines()
    {
        struct Line
        {
            int id;
            const char *desc;
            int empresa;
            const char *tipo;
            int ativa;
            QVariant sif;
            QVariant local;
        };
        const Line linhas[] = {
            {Desossa1, "DESOSSA 1 - EXPORTAÇÃO", 1, "D", 1, QVariant(), QVariant()},
            {Desossa2, "DESOSSA 2 - MERCADO INTERNO", 1, "D", 1, QStringLiteral("2154"),
             QStringLiteral("Goiânia - Unidade Anexo")},
            {DesossaAraguaia, "DESOSSA ARAGUAÍNA", 2, "D", 1, QStringLiteral("3301"), QVariant()},
            {Abate, "ABATE BOVINOS", 1, "M", 1, QVariant(), QVariant()},
            {DesossaAntiga, "DESOSSA 3 (DESATIVADA)", 1, "D", 0, QVariant(), QVariant()},
        };
        for (const auto &l : linhas)
            t("VALTO_PCP.LINHA_PRODUCAO")
                .add({{"ID_LINHA_PRODUCAO", l.id},
                      {"DESCRICAO", QString::fromUtf8(l.desc)},
                      {"CODIGO_EMPRESA", l.empresa},
                      {"TIPO_PROCESSO", QString::fromUtf8(l.tipo)},
                      {"ATIVA", l.ativa},
                      {"SIF", l.sif},
                      {"LOCAL_PRODUCAO", l.local}});
    }

    void salesOrders()
    {
        // Destination -> usual country; MI sells inside Brazil or leaves the country empty.
        struct D
        {
            int destino;
            QVariant pais;
        };
        // The numbers are the ID_PAIS values from companies(). The last entry, RU, stands apart:
        // the random draw covers only the first eight, so anything added has to keep RU at index 8
        // or adapt the choice below.
        const D combos[] = {{UE, 8}, {CN, 2}, {CL, 3}, {LIS, 5}, {LIS, 7}, {HALAL, 4}, {MI, 1}, {MI, QVariant()}, {RU, 6}};
        const int n = 24 * m_scale;
        for (int i = 0; i < n; ++i) {
            const int id = 70001 + i;
            QVariant destino, pais;
            // One order in four has no destination, and half of these have no country either:
            // order 3 has neither, order 7 has country 1. These orders use no random draw.
            if (i % 4 == 3) {
                // No destination: the report counts it as "MI".
                pais = (i % 8 == 7) ? QVariant(1) : QVariant();
            } else {
                // From index 10 on, each index that leaves 8 when divided by 9 takes the RU entry
                // unless the branch above claimed it. At scale 1, with 24 orders, that is index 17
                // alone: 8 is too low and 26 is out of range. The rest draw one of the first
                // eight.
                const D &c = combos[i % 9 == 8 && i > 9 ? 8 : m_rng.below(8)];
                destino = c.destino;
                pais = c.pais;
            }
            // Every third order goes to company 2. The issue dates run from 40 to 11 days before
            // today, since i % 30 adds 0 to 29 days to the -40.
            t("VALTO_VEN.ORDEM_VENDA")
                .add({{"ID_ORDEM_VENDA", id},
                      {"CODIGO_EMPRESA", 1 + (i % 3 == 2)},
                      {"CLIENTE", QStringLiteral("Cliente %1").arg(i + 1)},
                      {"DATA_EMISSAO", at(m_today.addDays(-40 + i % 30))},
                      {"ID_DESTINO_ABATE", destino},
                      {"PAIS_DESTINO", pais}});
            m_salesOrders.push_back(id);
        }
    }

    // The slaughter's running keys.
    struct SlaughterIds
    {
        // Passed by reference through the whole slaughter, so keys go on from day to day.
        // `registro` starts at 1, which leaves 0 free to mean "no carcass" in InputLot.
        int lot = 1, registro = 1, historico = 1, historicoItem = 1, quarteio = 1;
    };

    void slaughter()
    {
        SlaughterIds ids;
        // Slaughter starts a few days before the deboning it supplies.
        for (int back = m_days + 4; back >= 1; --back) {
            const QDate day = m_today.addDays(-back);
            if (day.dayOfWeek() != Qt::Sunday)
                slaughterDay(day, back, ids);
        }
        // receptions() writes to the same quartering table and goes on from this key; without the
        // handover its keys would repeat those of the slaughter.
        m_nextQuarteio = ids.quarteio;
    }

    // One day's slaughter order, its two lots, the chamber opening and the carcasses.
    void slaughterDay(const QDate &day, int back, SlaughterIds &ids)
    {
        // Each animal gives two sides of three pieces, so a day adds 36 pieces per unit of scale
        // to the stock.
        const int animalsPerDay = 6 * m_scale;
        const int destinosLote[] = {UE, CN, LIS, MI, HALAL};
        // Slaughter and deboning orders share one table, so both take their keys from this one
        // counter.
        const int order = m_nextOrder++;
        t("VALTO_PCP.TABELA_PCP")
            .add({{"ID_TABELA_PCP", order},
                  {"ID_LINHA_PRODUCAO", int(Abate)},
                  {"ID_FAMILIA", int(FamQuartos)},
                  {"CODIGO_EMPRESA", 1},
                  {"DESCRICAO", QStringLiteral("ABATE DE %1").arg(day.toString(QStringLiteral("dd/MM/yyyy")))},
                  {"ORIGEM", QStringLiteral("P")},
                  {"DATA_PROGRAMACAO", at(day)}});
        // Values in braces are evaluated from left to right, so the two keys rise in order. The
        // carcasses then alternate between the lots: even ones go to the first, odd ones to the
        // second.
        const int lots[2] = {ids.lot++, ids.lot++};
        for (int l : lots)
            t("VALTO_PEC.LOTE_ABATE")
                .add({{"ID_LOTE_ABATE", l},
                      {"CODIGO_EMPRESA", 1},
                      {"DATA_ABATE", at(day)},
                      {"ID_DESTINO_ABATE", destinosLote[m_rng.below(5)]}});
        // One opening serves all carcasses of the day. The chamber number cycles through 1 to 4
        // with the day's distance from today, and every fourth day counts as matured: back = 4
        // gives chamber 1 with MATURACAO 1, back = 5 gives chamber 2 without it.
        const int hist = ids.historico++;
        t("VALTO_PEC.HISTORICO_ABERTURA_CAMARA")
            .add({{"ID_HISTORICO_ABERTURA_CAMARA", hist},
                  {"CAMARA", QStringLiteral("CÂMARA %1").arg(1 + back % 4)},
                  {"DATA_ABERTURA", at(day.addDays(1), 5, 30)},
                  {"MATURACAO", back % 4 == 0 ? 1 : 0}});
        // Creates the day's pool at first access. takeInput() later looks pools up by slaughter
        // date, and Sundays simply have none.
        std::vector<InputLot> &pool = m_stock[day];
        for (int a = 0; a < animalsPerDay; ++a)
            carcass(day, order, lots[a % 2], a, hist, ids, pool);
    }

    // The `a`-th carcass of the day: its record, chamber items and quarters,
    // which go to the day's `pool` of input pieces.
    void carcass(const QDate &day, int order, int lot, int a, int hist, SlaughterIds &ids,
                 std::vector<InputLot> &pool)
    {
        const int reg = ids.registro++;
        QVariant finalA, finalB;
        // Some carcasses get a final class per side after inspection.
        const int roll = m_rng.below(100);
        // Of 100 rolls, 0 to 9 set both sides, 10 to 15 set side A only, and the other 84 leave
        // both NULL, so that the lot's destination is the only class on record.
        if (roll < 10) {
            finalA = int(DESC);
            finalB = int(LIS);
        } else if (roll < 16) {
            finalA = int(LIS);
        }
        t("VALTO_PEC.REGISTRO_ABATE")
            .add({{"ID_REGISTRO_ABATE", reg},
                  {"ID_LOTE_ABATE", lot},
                  {"SEQUENCIA_ABATE", a + 1},
                  {"DATA_ABATE", at(day)},
                  {"PROCEDENCIA_FINAL", finalA},
                  {"PROCEDENCIA_FINAL_B", finalB}});
        // About one carcass in ten gets no chamber item at all. Of the others, side 1 has one for
        // sure and side 2 in about half the cases, so cases with both sides, one side and none all
        // occur.
        if (!m_rng.percent(10)) {
            t("VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM")
                .add({{"ID_HISTORICO_ABERTURA_CAMARA_ITEM", ids.historicoItem++},
                      {"ID_HISTORICO_ABERTURA_CAMARA", hist},
                      {"ID_REGISTRO_ABATE", reg},
                      {"BANDA", 1}});
            if (m_rng.percent(50))
                t("VALTO_PEC.HISTORICO_ABERTURA_CAMARA_ITEM")
                    .add({{"ID_HISTORICO_ABERTURA_CAMARA_ITEM", ids.historicoItem++},
                          {"ID_HISTORICO_ABERTURA_CAMARA", hist},
                          {"ID_REGISTRO_ABATE", reg},
                          {"BANDA", 2}});
        }
        for (int banda = 1; banda <= 2; ++banda) {
            for (int piece = 0; piece < 3; ++piece) {
                const Product &p = m_inputProducts[piece];
                // Piece 1, the needle tip, weighs 18.000 to 39.999 kg and the two quarters 48.000
                // to 69.999 kg. The draw is in whole grams and is converted only when stored.
                const int grams = (piece == 1 ? 18000 : 48000) + m_rng.below(22000);
                // Lot keys come from one counter for slaughter, receptions and boxes, as all three
                // write to LOTE_ENTRADA.
                const int entrada = m_nextLot++;
                // A few lots carry their own origin, which wins over the carcass class.
                const QVariant procedencia = m_rng.percent(4) ? QVariant(int(CL)) : QVariant();
                t("VALTO_PCP.LOTE_ENTRADA")
                    .add({{"ID_LOTE_ENTRADA", entrada},
                          {"ID_TABELA_PCP", order},
                          {"ID_LINHA_PRODUCAO", int(Abate)},
                          {"SEQUENCIAL_PRODUTO", p.seq},
                          {"CODIGO_EMPRESA", 1},
                          {"DATA_PRODUCAO", at(day)},
                          {"DATA_ABATE", at(day)},
                          {"QUANTIDADE", 1},
                          {"PESO", kg(grams)},
                          {"ESPECIE_MOVIMENTO", QStringLiteral("PRO")},
                          {"CODIGO_SIF", m_rng.percent(20) ? QVariant(QStringLiteral("2154")) : QVariant()},
                          {"PROCEDENCIA", procedencia}});
                // Quarters are mostly registered at quartering; needle tips half the time.
                if (m_rng.percent(piece == 1 ? 50 : 90))
                    t("VALTO_PCP.QUARTEIO")
                        .add({{"ID_QUARTEIO", ids.quarteio++},
                              {"ID_LOTE_ENTRADA", entrada},
                              {"BANDA", banda},
                              {"DATA_QUARTEIO", at(day, 22)}});
                // The pool entry repeats the key, product and weight just written, plus the
                // carcass key, so that weigh() can link the weighing back without a query.
                pool.push_back({entrada, p.seq, reg, kg(grams)});
            }
        }
    }

    void receptions()
    {
        // Quarters bought from other plants, traced by the seller's SIF.
        int recepcao = 1, rastreado = 1, item = 1;
        const char *sifs[] = {"4507", "2154", "1940"}; // 2154 is the first company's own plant
        // One round every third day, Sundays included, ending at least one day before today. A
        // period of 30 days gives 33, 30 and so on down to 3 days back.
        for (int back = m_days + 3; back >= 1; back -= 3) {
            const QDate day = m_today.addDays(-back);
            for (int r = 0; r < m_scale; ++r) {
                const int rec = recepcao++;
                // Every third reception goes to company 1 and the rest to company 2. Company 2 has
                // no slaughter of its own here, so these pieces are its only input.
                const int empresa = (rec % 3 == 0) ? 1 : 2;
                t("VALTO_VEN.RECEPCAO_PRODUTO")
                    .add({{"ID_RECEPCAO_PRODUTO", rec},
                          {"CODIGO_EMPRESA", empresa},
                          {"NOTA_FISCAL", QStringLiteral("NF-e %1").arg(31000 + rec)},
                          {"DATA_RECEPCAO", at(day, 9)},
                          {"ID_DESTINO_ABATE", rec % 2 ? int(CN) : int(UE)}});
                for (int k = 0; k < 2; ++k) {
                    const int rr = rastreado++;
                    // The two traced entries of a reception were slaughtered two and three days
                    // before it. The same date goes to the lots made from them below.
                    const QDate abate = day.addDays(-2 - k);
                    t("VALTO_PCP.RECEPCAO_ITEM_RASTREADO")
                        .add({{"ID_RECEPCAO_ITEM_RASTREADO", rr},
                              {"ID_RECEPCAO_PRODUTO", rec},
                              {"SIF", QString::fromLatin1(sifs[(rec + k) % 3])},
                              {"DATA_ABATE", at(abate)},
                              {"MATURACAO_SANITARIA", (rec + k) % 4 == 0 ? 1 : 0}});
                    for (int piece = 0; piece < 3; ++piece) {
                        // Piece 1 is swapped for entry 3, the raw-material trim, so a reception
                        // brings hindquarters, trim and forequarters but no needle tips.
                        const Product &p = m_inputProducts[piece == 1 ? 3 : piece];
                        const int grams = 40000 + m_rng.below(25000);
                        const int ip = item++;
                        // The item's own SIF, when given, wins over the traced one.
                        t("VALTO_VEN.ITEM_RECEPCAO_PRODUTO")
                            .add({{"ID_ITEM_RECEPCAO_PRODUTO", ip},
                                  {"ID_RECEPCAO_PRODUTO", rec},
                                  {"ID_RECEPCAO_ITEM_RASTREADO", rr},
                                  {"SEQUENCIAL_PRODUTO", p.seq},
                                  {"SIF",
                                   piece == 2 ? QVariant(QStringLiteral("4507")) : QVariant()},
                                  {"PESO", kg(grams)}});
                        // Each received item becomes one input lot. It has no order key, unlike
                        // the lots of the slaughter, and points to its reception item instead. Its
                        // CODIGO_SIF is the one of the traced entry, even where the item has a SIF
                        // of its own.
                        const int lot = m_nextLot++;
                        const int linha = empresa == 2 ? int(DesossaAraguaia) : int(Desossa1);
                        t("VALTO_PCP.LOTE_ENTRADA")
                            .add({{"ID_LOTE_ENTRADA", lot},
                                  {"ID_LINHA_PRODUCAO", linha},
                                  {"SEQUENCIAL_PRODUTO", p.seq},
                                  {"CODIGO_EMPRESA", empresa},
                                  {"DATA_PRODUCAO", at(day)},
                                  {"DATA_ABATE", at(abate)},
                                  {"QUANTIDADE", 1},
                                  {"PESO", kg(grams)},
                                  {"ESPECIE_MOVIMENTO", QStringLiteral("REC")},
                                  {"ID_ITEM_RECEPCAO_PRODUTO", ip},
                                  {"CODIGO_SIF", QString::fromLatin1(sifs[(rec + k) % 3])}});
                        // Trim has no side, so only the quarters are registered. 1 + piece / 2
                        // turns piece 0 into side 1 and piece 2 into side 2.
                        if (piece != 1)
                            t("VALTO_PCP.QUARTEIO")
                                .add({{"ID_QUARTEIO", m_nextQuarteio++},
                                      {"ID_LOTE_ENTRADA", lot},
                                      {"BANDA", 1 + piece / 2},
                                      {"DATA_QUARTEIO", at(day, 10)}});
                        // The carcass key is 0 because the animal was slaughtered elsewhere;
                        // weigh() turns it into NULL.
                        m_received[empresa].push_back({lot, p.seq, 0, kg(grams)});
                        // Kept apart from the pool and not used up: plannedItem() may link several
                        // boxes to the same received item.
                        m_receivedItems.push_back(ip);
                    }
                }
            }
        }
    }

    // Takes an unused input piece: own slaughter of the last days first, older stock after.
    bool takeInput(const QDate &day, int empresa, InputLot *out)
    {
        // Company 2 takes received pieces or nothing. Company 1 tries them in about 8 of 100 cases
        // and goes on to its own slaughter when none is left. For company 2 the test stops at the
        // first half and uses no random draw.
        if (empresa == 2 || m_rng.percent(8)) {
            auto &pool = m_received[empresa];
            if (!pool.empty()) {
                *out = pool.back();
                pool.pop_back();
                return true;
            }
            if (empresa == 2)
                return false;
        }
        // Starts one to three days back at random and goes further into the past until a day has
        // pieces left, 34 days at most. Days nearer than the starting one are not tried, and the
        // deboning day itself is not either.
        for (int back = 1 + m_rng.below(3); back <= 34; ++back) {
            // find() rather than [], so that days without slaughter do not get empty pools.
            auto it = m_stock.find(day.addDays(-back));
            if (it == m_stock.end() || it->second.empty())
                continue;
            auto &pool = it->second;
            const int i = m_rng.below(int(pool.size()));
            *out = pool[i];
            // The last piece fills the gap, which avoids shifting the whole vector. The order
            // within a pool is lost, but pieces are picked at random anyway.
            pool[i] = pool.back();
            pool.pop_back();
            return true;
        }
        // Nothing is left in reach; the caller then ends its weighing early and `out` is
        // untouched.
        return false;
    }

    // Decides how far an order got. Normal has boxes and weighed inputs, WithoutOutputs has
    // weighed inputs but no boxes, and PlannedOnly has neither. Planned items are written for all
    // three.
    enum class Kind {
        Normal,
        WithoutOutputs,
        PlannedOnly
    };

    // The deboning's running keys, and whether the whole piece that
    // overflows its box columns is still to be made.
    struct DeboningIds
    {
        int ordemProducao = 1, item = 1, pesagem = 1, devolucao = 1;
        // Stays true until plannedItem() has made the oversized item once, so a run has one such
        // item at most.
        bool firstOverflow = true;
    };

    void deboning()
    {
        DeboningIds ids;
        const int lines[] = {Desossa1, Desossa2, DesossaAraguaia};
        // Runs from the oldest day to today, so a period of 30 days covers 29 to 0 days back. With
        // the test on `back` below, the deactivated line then works on days 29, 28 and 27, as far
        // as they are not Sundays.
        for (int back = m_days - 1; back >= 0; --back) {
            const QDate day = m_today.addDays(-back);
            if (day.dayOfWeek() == Qt::Sunday)
                continue;
            QList<int> dayLines(std::begin(lines), std::end(lines));
            // The deactivated line still has history in the first days of the period.
            if (back >= m_days - 3)
                dayLines << int(DesossaAntiga);
            // Each line gets as many orders a day as the scale says; `n` tells them apart, so that
            // a special case can pick the first.
            for (int linha : dayLines)
                for (int n = 0; n < m_scale; ++n)
                    productionOrder(day, back, linha, n, ids);
        }
    }

    // One order of a line and day: its plan, production order, planned
    // items with their boxes, and the weighing of its inputs.
    void productionOrder(const QDate &day, int back, int linha, int n, DeboningIds &ids)
    {
        const int empresa = linha == DesossaAraguaia ? 2 : 1;
        const int order = m_nextOrder++;
        // The first matching case wins. Yesterday's first order on Desossa2 is PlannedOnly by
        // rule, unless the earlier 10 percent draw has already made it WithoutOutputs; that way
        // the kind appears even in a small plant.
        Kind kind = Kind::Normal;
        // Today's first-line order is still being deboned: weighed, nothing boxed yet.
        if ((back == 0 && linha == Desossa1) || m_rng.percent(10))
            kind = Kind::WithoutOutputs;
        else if (m_rng.percent(3) || (back == 1 && linha == Desossa2 && n == 0))
            kind = Kind::PlannedOnly;
        // Rolls 0 to 3 give the hindquarter family, 4 and 5 the needle tip, 6 to 8 the
        // forequarter, and 9 leaves the family NULL, which the description shows as "cortes
        // diversos".
        const int roll = m_rng.below(10);
        const QVariant familia = roll < 4   ? QVariant(int(FamTraseiro))
                                 : roll < 6 ? QVariant(int(FamPonta))
                                 : roll < 9 ? QVariant(int(FamDianteiro))
                                            : QVariant();
        t("VALTO_PCP.TABELA_PCP")
            .add({{"ID_TABELA_PCP", order},
                  {"ID_LINHA_PRODUCAO", linha},
                  {"ID_FAMILIA", familia},
                  {"CODIGO_EMPRESA", empresa},
                  {"DESCRICAO", QStringLiteral("Desossa %1 – %2")
                                    .arg(day.toString(QStringLiteral("dd/MM")),
                                         familia.isNull() ? QStringLiteral("cortes diversos")
                                                          : QStringLiteral("família %1").arg(familia.toInt()))},
                  {"ORIGEM", m_rng.percent(92) ? QStringLiteral("P") : QStringLiteral("M")},
                  {"DATA_PROGRAMACAO", at(day)}});
        const int op = ids.ordemProducao++;
        const QVariant sifOp =
            m_rng.percent(25) ? QVariant(empresa == 1 ? QStringLiteral("2154") : QStringLiteral("3301")) : QVariant();
        // The certificate number holds the order key padded to six digits and the year of the day,
        // so order 42 starts with "CSI 000042/".
        t("VALTO_PCP.ORDEM_PRODUCAO")
            .add({{"ID_ORDEM_PRODUCAO", op},
                  {"ID_TABELA_PCP", order},
                  {"ID_PROCEDENCIA", 1 + m_rng.below(4)},
                  {"NUMERO_CERTIFICADO",
                   QStringLiteral("CSI %1/%2").arg(op, 6, 10, QLatin1Char('0')).arg(day.year())},
                  {"SIF", sifOp},
                  {"DATA", at(day)}});

        // Planned items, each with its sales order or none.
        const int items = 2 + m_rng.below(3);
        // Two to four items per order. The index matters inside: item 0 may become the oversized
        // one, and odd items spread over two days.
        for (int k = 0; k < items; ++k)
            plannedItem(day, back, linha, order, k, kind, ids);
        // Weighing follows the items and uses up stock, so an order that was only planned must not
        // reach it.
        if (kind != Kind::PlannedOnly)
            weigh(day, empresa, op, ids);
    }

    // The `k`-th planned item of an order and, for a normal order, its boxes.
    void plannedItem(const QDate &day, int back, int linha, int order, int k, Kind kind, DeboningIds &ids)
    {
        const int empresa = linha == DesossaAraguaia ? 2 : 1;
        // Drawn even if the whole piece replaces it below, so the number of draws here does not
        // depend on the overflow.
        Product p = m_outputProducts[m_rng.below(int(m_outputProducts.size()))];
        // True for the first item of the first normal order on Desossa2, and for no other after
        // that.
        const bool overflow = ids.firstOverflow && linha == Desossa2 && kind == Kind::Normal && k == 0;
        if (overflow)
            p = m_wholePiece;
        const int it = ids.item++;
        const QVariant ov =
            m_rng.percent(75) ? QVariant(m_salesOrders[m_rng.below(int(m_salesOrders.size()))]) : QVariant();
        const QDate abate = day.addDays(-1 - m_rng.below(3));
        // About 30 percent of the items carry no slaughter date. Their boxes still get `abate`, so
        // the date is then found on the boxes alone.
        const QVariant itemAbate = m_rng.percent(70) ? QVariant(at(abate)) : QVariant();
        QVariant rastreabilidade;
        // 15 of 100 items get a text of SIF and slaughter date joined by a semicolon, 3 get a
        // manual lot text that does not have that form, and the rest stay NULL.
        const int r = m_rng.below(100);
        if (r < 15)
            rastreabilidade = QStringLiteral("%1;%2").arg(empresa == 1 ? QStringLiteral("2154") : QStringLiteral("3301"),
                                                          abate.toString(QStringLiteral("dd/MM/yyyy")));
        else if (r < 18)
            rastreabilidade = QStringLiteral("LOTE MANUAL %1").arg(it);
        t("VALTO_PCP.ITEM_TABELA_PCP")
            .add({{"ID_ITEM_TABELA_PCP", it},
                  {"ID_TABELA_PCP", order},
                  {"SEQUENCIAL_PRODUTO", p.seq},
                  {"CODIGO_EMPRESA", empresa},
                  {"ID_ORDEM_VENDA", ov},
                  {"DATA_PRODUCAO", at(day)},
                  {"DATA_ABATE", itemAbate},
                  {"RASTREABILIDADE", rastreabilidade},
                  {"QUANTIDADE_PLANEJADA", 20 + m_rng.below(200)}});
        if (kind != Kind::Normal)
            return;
        const int boxes = overflow ? 2 : 1 + m_rng.below(5);
        // Boxes 1 and 3 of an odd item are dated a day later. For today's orders this is switched
        // off, as it would put outputs in the future.
        for (int b = 0; b < boxes; ++b) {
            // Odd items of an order finish on the next day too: outputs on several
            // dates.
            const QDate producao = (k % 2 == 1 && b % 2 == 1 && back > 0) ? day.addDays(1) : day;
            const int pieces = overflow ? 1 : 4 + m_rng.below(17);
            // An oversized box holds one piece of 105.000 to 113.999 kg, so its average has three
            // integer digits. Other boxes weigh 15.000 to 29.999 kg with 4 to 20 pieces, which
            // keeps their average below 7.5 kg.
            const int grams = overflow ? 105000 + m_rng.below(9000) : 15000 + m_rng.below(15000);
            QVariant devolucaoId, recebido;
            QString especie = QStringLiteral("PRO");
            // Rolls 0 to 3 make a returned box and 4 to 6 a received one, linked to an item from
            // receptions(); the rest are own production. The oversized boxes stay "PRO" whatever
            // the roll.
            const int x = m_rng.below(100);
            if (x < 4 && !overflow) {
                especie = QStringLiteral("DEV");
                devolucaoId = 800000 + ids.devolucao++;
            } else if (x < 7 && !overflow && !m_receivedItems.empty()) {
                especie = QStringLiteral("REC");
                recebido = m_receivedItems[m_rng.below(int(m_receivedItems.size()))];
            }
            // Boxes share this table with the input pieces. What sets them apart is
            // ID_ITEM_TABELA_PCP, which neither carcass() nor receptions() fills.
            t("VALTO_PCP.LOTE_ENTRADA")
                .add({{"ID_LOTE_ENTRADA", m_nextLot++},
                      {"ID_TABELA_PCP", order},
                      {"ID_ITEM_TABELA_PCP", it},
                      {"ID_LINHA_PRODUCAO", linha},
                      {"SEQUENCIAL_PRODUTO", p.seq},
                      {"CODIGO_EMPRESA", empresa},
                      {"DATA_PRODUCAO", at(producao)},
                      {"DATA_ABATE", at(itemAbate.isNull() ? abate : itemAbate.toDateTime().date())},
                      {"QUANTIDADE", pieces},
                      {"PESO", kg(grams)},
                      {"ESPECIE_MOVIMENTO", especie},
                      {"ID_ITEM_LOTE_DEVOLUCAO", devolucaoId},
                      {"ID_ITEM_RECEPCAO_PRODUTO", recebido}});
        }
        if (overflow)
            ids.firstOverflow = false;
    }

    // The inputs of production order `op` on its scale.
    void weigh(const QDate &day, int empresa, int op, DeboningIds &ids)
    {
        // Aims at 4 to 10 pieces. When the stock runs out the order keeps fewer, or none at all.
        const int weighed = 4 + m_rng.below(7);
        for (int w = 0; w < weighed; ++w) {
            InputLot in;
            if (!takeInput(day, empresa, &in))
                break;
            // The scale shows up to 0.799 kg less than the lot's own weight, so the two do not
            // match exactly; the stored value is held at zero or above.
            const int trimGrams = m_rng.below(800);
            // Now and then the scale misses the carcass link.
            const QVariant registro = (in.registro && !m_rng.percent(5)) ? QVariant(in.registro) : QVariant();
            t("VALTO_PEC.PESAGEM_DESOSSA")
                .add({{"ID_PESAGEM_DESOSSA", ids.pesagem++},
                      {"ID_ORDEM_PRODUCAO", op},
                      {"ID_LOTE_ENTRADA", in.id},
                      {"SEQUENCIAL_PRODUTO", in.produto},
                      {"ID_REGISTRO_ABATE", registro},
                      {"PESO", qMax(0.0, in.peso - kg(trimGrams))},
                      {"DATA_MOVIMENTO", at(day, 6 + w / 8, (w * 7) % 60)}});
        }
    }

    QSqlDatabase &m_db;
    // The single source of chance for the whole run.
    DemoRandom m_rng;
    int m_scale;
    int m_days;
    QDate m_today;
    std::map<std::string, std::unique_ptr<BatchInserter>> m_tables;
    // The input list is addressed by fixed index, the output list at random.
    std::vector<Product> m_inputProducts, m_outputProducts;
    Product m_wholePiece{};
    std::vector<int> m_salesOrders, m_receivedItems;
    // Unused pieces of the own slaughter, by slaughter day.
    std::map<QDate, std::vector<InputLot>> m_stock;
    // Unused received pieces, by company.
    std::map<int, std::vector<InputLot>> m_received;
    int m_nextOrder = 1001;
    int m_nextLot = 100001;
    int m_nextQuarteio = 1;
};

} // namespace

// Both limits are checked before the transaction starts, so a bad option throws with the database
// untouched. Any later failure leaves through the rollback below, and the caller sees either a
// complete plant or the exception.
DemoSummary generateDemoPlant(QSqlDatabase &db, const DemoOptions &options)
{
    if (options.scale < 1 || options.scale > 10000)
        throw PlantError(
            QStringLiteral("Escala inválida: %1 (use de 1 a 10000).").arg(options.scale));
    if (options.days < 1 || options.days > kMaxDemoDays)
        throw PlantError(
            QStringLiteral("Número de dias inválido: %1 (use de 1 a %2).").arg(options.days).arg(kMaxDemoDays));
    QElapsedTimer timer;
    timer.start();
    // Outside the try block: if the transaction cannot start, there is nothing to roll back.
    begin(db);
    try {
        // The Generator is a temporary and is destroyed at the end of this statement, so its
        // inserters and their prepared queries are gone before the commit. run() has flushed them
        // by then.
        Generator(db, options).run();
        commit(db);
    } catch (...) {
        rollbackQuietly(db);
        // Rethrows the first error, the one that explains the failure.
        throw;
    }
    DemoSummary summary;
    // Covers generating and committing, but not the counting that follows.
    summary.seconds = timer.nsecsElapsed() / 1e9;
    summary.rowCounts = countPlantRows(db);
    return summary;
}

} // namespace r20db
