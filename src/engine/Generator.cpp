/*
 * Drives one generation through its phases: start() checks the definition and raises the opening
 * event, step() advances the row walk towards a page target, and run() repeats step() until it
 * reports completion. The phase decides which calls are accepted: start() works only from Idle,
 * step() only once started. The document is shared with the caller and fills up as pages finish.
 */
#include "Generator_p.h"

#include "DisplayFormat.h"
#include "EngineError.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace r20::engine {

// Lays out main rows until the document holds `target` pages or ends.
void Generator::Private::advance(int target)
{
    if (phase == Phase::Started) {
        phase = Phase::Walking;
        // With no row to begin on, the walk is cleared so the body is not closed below, yet a page
        // is still produced.
        if (!beginBody(report.body, 0, mainWalk)) {
            mainWalk = Walk{};
            doc->noRecords = true;
        }
    }
    while (finishedPages < target && hasNextRow(mainWalk))
        walkRow(mainWalk);
    // Return only if rows remain. When the data ends exactly at the target, the closing bands and
    // last page are made in this same step instead of costing another call.
    if (finishedPages >= target && hasNextRow(mainWalk))
        return;
    if (mainWalk.body)
        endBody(mainWalk);
    mainWalk = Walk{};
    if (!page)
        startPage(-1);
    finishPage();
    phase = Phase::Complete;
}

Generator::Generator(Report &report, const GenerateOptions &options)
    : d(std::make_unique<Private>(report, options))
{
}

Generator::~Generator() = default;

std::shared_ptr<const Document> Generator::run()
{
    start();
    while (!step(std::numeric_limits<int>::max())) {
    }
    return d->doc;
}

void Generator::start()
{
    if (d->phase != Private::Phase::Idle)
        throw EngineError(QStringLiteral("A geração do relatório já foi iniciada."));
    d->phase = Private::Phase::Failed; // until the checks and the first event pass
    Report &r = d->report;
    if (!r.pipeline(r.body.pipeline))
        throw EngineError(QStringLiteral("O relatório não tem pipeline principal."));
    // Written as a negated test so that a NaN size is refused too.
    if (!(r.page.printableWidth() > 0 && r.page.printableHeight() > 0))
        throw EngineError(QStringLiteral("As margens não deixam área para imprimir no papel de %1 x %2 mm.")
                              .arg(r.page.paperMm.width())
                              .arg(r.page.paperMm.height()));
    for (const QString &name : r.pipelineNames()) {
        const Pipeline *p = r.pipeline(name);
        if (!p->master.isEmpty() && !r.pipeline(p->master))
            throw EngineError(QStringLiteral("O pipeline '%1' tem como mestre '%2', que não existe.").arg(name, p->master));
    }
    d->validateBody(r.body);
    for (Band *b : {&r.pageHeader, &r.pageFooter})
        d->validateBand(*b, r.body);

    d->doc->pageSizeMm = r.page.paperMm;
    // Fixed once here, so every page prints the same date even if generation runs past midnight.
    d->printDateText = formatDate(d->options.printDate.isValid() ? d->options.printDate : QDate::currentDate());

    if (r.beforePrint)
        r.beforePrint(r);
    d->phase = Private::Phase::Started;
}

bool Generator::step(int pages)
{
    using Phase = Private::Phase;
    if (d->phase == Phase::Complete)
        return true;
    if (d->phase != Phase::Started && d->phase != Phase::Walking)
        throw EngineError(QStringLiteral("A geração do relatório não está em andamento."));
    // Counted from the pages already finished, with at least one more asked for. The wider type
    // matters for run(): 3 + 2147483647 would overflow an int, so the sum is clamped afterwards.
    const long long target = (long long)d->finishedPages + std::max(1, pages);
    // An exception of a handler or a row source leaves the walk half done.
    auto guard = qScopeGuard([this] {
        if (d->phase != Phase::Complete)
            d->phase = Phase::Failed;
    });
    try {
        d->advance(int(std::min<long long>(target, std::numeric_limits<int>::max())));
    } catch (const Private::Cancelled &) {
        d->doc->cancelled = true;
        d->phase = Phase::Complete;
    }
    guard.dismiss();
    return d->phase == Phase::Complete;
}

void Generator::cancel()
{
    using Phase = Private::Phase;
    // A document that ran to its end is not marked as cancelled afterwards.
    if (d->phase == Phase::Complete)
        return;
    // The page being filled is dropped: finished pages only.
    d->page.reset();
    d->doc->cancelled = true;
    d->phase = Phase::Complete;
}

bool Generator::isComplete() const { return d->phase == Private::Phase::Complete; }

std::shared_ptr<const Document> Generator::document() const { return d->doc; }

} // namespace r20::engine
