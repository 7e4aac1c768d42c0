/*
 * Walks the report definition and throws EngineError at the first reference that does not resolve.
 * validateBody checks a body's pipeline and group fields, then passes its bands to validateBand,
 * which calls back into validateBody for sub-reports, so nested bodies are covered at any depth.
 */
#include "Generator_p.h"

#include "EngineError.h"

#include <algorithm>

// The definition checked before the first event: every pipeline, field
// and reset group an object names exists, so a bad definition fails with
// its name instead of printing blanks.

namespace r20::engine {

void Generator::Private::checkField(const QString &pipelineName, const QString &field, const QString &who)
{
    Pipeline *p = report.pipeline(pipelineName);
    if (!p || !p->source)
        throw EngineError(QStringLiteral("O objeto '%1' usa o pipeline '%2', que não existe.").arg(who, pipelineName));
    // An empty `field` asks for the pipeline check alone. A pipeline that lists no fields accepts
    // any name, as there is nothing to compare with.
    if (field.isEmpty() || p->fields.isEmpty())
        return;
    for (const QString &f : p->fields) {
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return;
    }
    throw EngineError(QStringLiteral("O campo '%1' de '%2' não existe no pipeline '%3'.").arg(field, who, pipelineName));
}

void Generator::Private::validateBand(Band &band, ReportBody &body)
{
    // The negated test also rejects NaN, which `height < 0` would let through.
    if (!(band.height >= 0))
        throw EngineError(QStringLiteral("A banda '%1' tem altura inválida (%2 mm).").arg(band.name).arg(band.height));
    for (auto &o : band.objects) {
        // An object without its own pipeline reads from that of the enclosing body.
        const QString pipe = o->pipeline.isEmpty() ? body.pipeline : o->pipeline;
        switch (o->kind) {
        case ObjectKind::DataText:
        case ObjectKind::Memo:
        case ObjectKind::Sum:
            checkField(pipe, o->field, o->name);
            break;
        case ObjectKind::SubReport:
            validateBody(*o->subReport);
            break;
        default:
            break;
        }
        if (o->kind == ObjectKind::Sum && !o->resetGroup.isEmpty()) {
            // Only groups of this same body count, and the name must match in case, unlike field
            // names.
            const bool known = std::any_of(body.groups.begin(), body.groups.end(),
                                           [&](const auto &g) { return g->name == o->resetGroup; });
            if (!known)
                throw EngineError(QStringLiteral("O total '%1' reinicia no grupo '%2', que não existe.").arg(o->name, o->resetGroup));
        }
    }
}

void Generator::Private::validateBody(ReportBody &body)
{
    checkField(body.pipeline, QString(), body.pipeline);
    for (auto &g : body.groups)
        checkField(body.pipeline, g->breakField, g->name);
    body.forEachBand([&](Band &b) { validateBand(b, body); });
}

} // namespace r20::engine
