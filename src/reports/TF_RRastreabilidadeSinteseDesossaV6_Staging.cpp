// The filters staged in VALTO.CLAUSULA_IN before an action runs, and the
// company switch of the issue date: what the statements of the run bind.
#include "TF_RRastreabilidadeSinteseDesossaV6_p.h"

#include "RelatorioSql.h"

#include "session/DatabaseHelpers.h"
#include "session/Errors.h"
#include "session/Query.h"
#include "session/TaggedValue.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QSet>

namespace {
using namespace r20::reports::form;
namespace sql = r20::reports::sql;
} // namespace

// ---------------------------------------------------------------- staging

void TF_RRastreabilidadeSinteseDesossaV6::InsereOrdemProducao()
{
    // Group 1 is cleared before the empty check, so an empty memo leaves no orders staged from an
    // earlier run.
    LimpaClausulaIn(1);
    if (edtOrdemProducao->toPlainText().trimmed().isEmpty())
        return;
    // An order typed twice is staged once: the main statement joins the
    // staged orders, so a repeated one would double its outputs.
    QSet<int> staged;
    for (const QString &line : memoLines(edtOrdemProducao)) {
        if (line.trimmed().isEmpty())
            continue;
        // The duplicate check compares the parsed number, so "0123" and "123" count as one order.
        // Text that is not a number, or that does not fit an int, stops the run here, with the
        // earlier lines already staged.
        bool ok = false;
        const int op = line.trimmed().toInt(&ok);
        if (!ok)
            throw r20::GeneralError(QStringLiteral("'%1' is not a valid integer value").arg(line));
        if (staged.contains(op))
            continue;
        staged.insert(op);
        InsereClausulaIn(1, TaggedValue::fromInt32(op));
    }
}

// Fills group 1 with the orders that the form's line and date filters select, by one statement run
// on the server side instead of row by row.
void TF_RRastreabilidadeSinteseDesossaV6::InsereOrdensProducaoPeriodo()
{
    // A flag already set means group 1 is in use as the order filter; going on would clear it at
    // LimpaClausulaIn(1). The flag set below also makes a second call return here.
    if (m_filtrarOrdemProducao != 0)
        return;
    m_filtrarOrdemProducao = 1;
    const int linha = selectedLinha();
    const bool byDataProducao = cbFiltrarDataProducao->isChecked();
    const bool byDataAbate = cbFiltrarDataAbate->isChecked();
    LimpaClausulaIn(1);
    r20::Query q(session());
    q.setSql(sql::stageOrdens(1, sql::ordensProducaoPeriodo(linha != 0, byDataProducao, byDataAbate)));
    if (linha != 0)
        q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), linha);
    if (byDataProducao) {
        q.bindDate(QStringLiteral("DATA_PRODUCAO_INICIAL"), dtDataInicio->date());
        // The upper bound is the day after the last one: for 10 to 12 March the binds are the 10th
        // and the 13th.
        q.bindDate(QStringLiteral("DATA_PRODUCAO_FINAL_SEGUINTE"), nextDay(dtDataFim));
    }
    if (byDataAbate) {
        q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
        q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), nextDay(dtDataAbateFim));
    }
    q.exec();
}

// Stages the typed destinations in group 3 and leaves m_filtrarDestino at 1 if at least one was
// staged, otherwise 0. checkTypedValues reads that flag, so it has to run after this method.
void TF_RRastreabilidadeSinteseDesossaV6::InsereDestinos()
{
    LimpaClausulaIn(3);
    m_filtrarDestino = 0;
    QSet<QString> staged;
    for (const QString &line : memoLines(edtDestinos)) {
        // Lines are compared and staged as typed; trimming serves the blank test alone, so two
        // lines that differ in case or spacing are both staged.
        if (line.trimmed().isEmpty() || staged.contains(line))
            continue;
        staged.insert(line);
        InsereClausulaIn(3, TaggedValue::fromString(line));
        m_filtrarDestino = 1;
    }
}

void TF_RRastreabilidadeSinteseDesossaV6::InsereTiposPeca()
{
    LimpaClausulaIn(2);
    m_filtrarTipoPeca = 0;
    // The position in this array gives the staged code: cbTraseiro is 1, cbPontaAgulha 2 and
    // cbDianteiro 3. Reordering the boxes would change what is filtered.
    const QCheckBox *boxes[] = {cbTraseiro, cbPontaAgulha, cbDianteiro};
    for (int i = 0; i < 3; ++i)
        if (boxes[i]->isChecked()) {
            InsereClausulaIn(2, TaggedValue::fromDouble(i + 1));
            m_filtrarTipoPeca = 1;
        }
}

// Unlike InsereOrdensProducaoPeriodo, this one binds the slaughter dates whether or not their
// filter is on, and passes m_filtrarDataAbate to the statement as a value beside them.
void TF_RRastreabilidadeSinteseDesossaV6::InsereOpsSemSaida()
{
    LimpaClausulaIn(4);
    r20::Query q(session());
    q.setSql(sql::stageOrdens(4, sql::entradasSemSaidas()));
    q.bindInt32(QStringLiteral("ID_LINHA_PRODUCAO"), selectedLinha());
    q.bindInt16(QStringLiteral("FILTRAR_DATA_ABATE"), m_filtrarDataAbate);
    q.bindDate(QStringLiteral("DATA_ABATE_INICIAL"), dtDataAbateInicio->date());
    q.bindDate(QStringLiteral("DATA_ABATE_FINAL_SEGUINTE"), nextDay(dtDataAbateFim));
    q.bindInt32(QStringLiteral("CODIGO_PRODUTO"), codigoProduto());
    q.bindDate(QStringLiteral("DATA_INICIAL"), dtDataInicio->date());
    q.bindDate(QStringLiteral("DATA_FINAL_SEGUINTE"), nextDay(dtDataFim));
    q.exec();
}

// Gathers unknown orders and unknown destinations before throwing, so that one message reports
// both kinds.
void TF_RRastreabilidadeSinteseDesossaV6::checkTypedValues(bool ordensTyped)
{
    const auto unknown = [this](const QString &sqlText, bool numeric) {
        QStringList values;
        r20::Query q(session());
        q.setSql(sqlText);
        q.exec();
        // Numeric codes arrive as doubles and go through qint64, so they print as plain digits
        // without a decimal part or an exponent.
        while (q.next())
            values << (numeric ? QString::number(qint64(q.value(0).toDouble())) : q.value(0).toString().trimmed());
        return values;
    };
    QStringList missing;
    if (ordensTyped) {
        const QStringList ordens = unknown(sql::ordensDesconhecidas(), true);
        if (!ordens.isEmpty())
            missing << (ordens.size() == 1 ? QStringLiteral("Ordem de produção não encontrada: %1")
                                           : QStringLiteral("Ordens de produção não encontradas: %1"))
                           .arg(ordens.join(QStringLiteral(", ")));
    }
    if (m_filtrarDestino != 0) {
        const QStringList destinos = unknown(sql::destinosDesconhecidos(), false);
        if (!destinos.isEmpty())
            missing << (destinos.size() == 1 ? QStringLiteral("Destino não encontrado: %1")
                                             : QStringLiteral("Destinos não encontrados: %1"))
                           .arg(destinos.join(QStringLiteral(", ")));
    }
    if (!missing.isEmpty())
        throw r20::GeneralError(missing.join(QLatin1Char('\n'))
                                + QStringLiteral("\nConfira os valores digitados; a pesquisa (F3) lista os que existem."));
}

void TF_RRastreabilidadeSinteseDesossaV6::readDataEmissao()
{
    r20::Query q(session());
    q.setSql(sql::dataEmissao());
    q.bindInt32(QStringLiteral("CODIGO_EMPRESA"), EmpresaAtual().payload().toInt());
    q.exec();
    // The switch starts at false, so a company without a row, a NULL value or a number other than
    // 1 leaves the issue date off.
    m_imprimiDataEmissao = false;
    if (q.next()) {
        const QVariant v = q.value(0);
        m_imprimiDataEmissao = !v.isNull() && v.toDouble() == 1.0;
    }
}
