#include "Generator_p.h"

#include "EngineError.h"

// Walking a body's rows: the groups each row closes and opens, the sums it
// adds to, the bands it prints. A sub-report runs a walk of its own inside
// the band that holds it.

namespace r20::engine {

void Generator::Private::runBody(ReportBody &body, double xOffset)
{
    Walk w;
    if (!beginBody(body, xOffset, w))
        return;
    while (hasNextRow(w))
        walkRow(w);
    endBody(w);
}

// False for an empty run: it prints nothing, title and summary included.
bool Generator::Private::beginBody(ReportBody &body, double xOffset, Walk &w)
{
    Pipeline *p = report.pipeline(body.pipeline);
    if (!p->source->hasRow(0))
        return false;

    BodyRun run{&body, p, xOffset, {}};
    body.forEachBand([&](Band &b) { collectSums(b, run.sums); });
    if (bodies.empty()) {
        collectSums(report.pageHeader, run.sums);
        collectSums(report.pageFooter, run.sums);
    }
    for (ReportObject *s : run.sums)
        sums[s] = 0;
    w.body = &body;
    w.pipeline = p;
    w.row = 0;
    w.groupRows.assign(body.groups.size(), 0);
    w.savedRow = currentRow.value(p->name, -1);
    bodies.push_back(run);

    setRow(bodies.back(), 0);
    emitBand(body.title);
    return true;
}

// Prints row w.row: closes and opens the groups it breaks, then its detail.
void Generator::Private::walkRow(Walk &w)
{
    ReportBody &body = *w.body;
    RowSource &src = *w.pipeline->source;
    const int row = w.row;
    const int groupCount = int(body.groups.size());
    int level = 0;
    if (row > 0) {
        level = groupCount;
        for (int g = 0; g < groupCount; ++g) {
            const QString &f = body.groups[size_t(g)]->breakField;
            if (src.value(row, f) != src.value(row - 1, f)) {
                level = g;
                break;
            }
        }
        closeGroups(body, level, w.groupRows);
    }
    setRow(bodies.back(), row);
    for (int g = level; g < groupCount; ++g)
        openGroup(*body.groups[size_t(g)], w.groupRows[size_t(g)]);
    for (int &n : w.groupRows)
        ++n;
    addRowToSums(bodies.back());
    emitBand(body.detail);
    ++w.row;
}

void Generator::Private::endBody(Walk &w)
{
    closeGroups(*w.body, 0, w.groupRows);
    emitBand(w.body->summary);

    bodies.pop_back();
    currentRow[w.pipeline->name] = w.savedRow;
    // A sub-report over the same source as an outer body hands the
    // cursor back where the outer body left it.
    if (w.savedRow >= 0)
        w.pipeline->source->setCurrentRow(w.savedRow);
}

void Generator::Private::openGroup(Group &g, int &rowsInGroup)
{
    for (ReportObject *s : bodies.back().sums) {
        if (s->resetGroup == g.name)
            sums[s] = 0;
    }
    rowsInGroup = 0;
    if (g.keepTogether)
        buffers.emplace_back();
    std::vector<Slice> headerStrips;
    // Sub-reports in the header open groups of their own: restore.
    std::vector<Slice> *outer = captured;
    captured = g.reprintHeader ? &headerStrips : nullptr;
    emitBand(g.header, g.newPage);
    captured = outer;
    if (g.reprintHeader) {
        // Only a header made of one strip repeats (a header holding a
        // sub-report does not print it again).
        Entry e;
        e.type = Entry::Type::PushHeader;
        if (headerStrips.size() == 1)
            e.slice = headerStrips.front();
        e.slice.newPageBefore = false;
        send(std::move(e));
    }
}

void Generator::Private::closeGroups(ReportBody &body, int level, std::vector<int> &groupRows)
{
    for (int g = int(body.groups.size()) - 1; g >= level; --g) {
        Group &group = *body.groups[size_t(g)];
        if (group.footerForOneRow || groupRows[size_t(g)] != 1)
            emitBand(group.footer);
        if (group.reprintHeader) {
            Entry e;
            e.type = Entry::Type::PopHeader;
            send(std::move(e));
        }
        if (group.keepTogether)
            flushBlock();
    }
}

void Generator::Private::collectSums(Band &band, std::vector<ReportObject *> &out)
{
    for (auto &o : band.objects) {
        if (o->kind == ObjectKind::Sum)
            out.push_back(o.get());
    }
}

void Generator::Private::addRowToSums(const BodyRun &run)
{
    for (ReportObject *s : run.sums) {
        const QVariant v = fieldValue(*s);
        if (v.isNull() || !v.isValid())
            continue;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw EngineError(QStringLiteral("O total '%1' recebeu um valor não numérico em '%2': \"%3\".")
                                  .arg(s->name, s->field, v.toString()));
        sums[s] += d;
    }
}

} // namespace r20::engine
