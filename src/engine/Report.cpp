/*
 * Keeps a report's named pipelines, finds its parts by name and hands the layout to a Generator.
 * Lookups for objects and bands try the page header, then the page footer, then the body, while
 * groups exist only in the body. The static helpers recurse through sub-reports for bands and
 * groups, and a name without a match gives null.
 */
#include "Report.h"

#include "DisplayList.h"
#include "Generator.h"

namespace r20::engine {

Report::Report()
    : pageHeader(BandKind::PageHeader, QStringLiteral("PageHeader")),
      pageFooter(BandKind::PageFooter, QStringLiteral("PageFooter")), body(QString())
{
}

Report::~Report() = default;

Pipeline &Report::addPipeline(const QString &name, RowSource *source, const QStringList &fields,
                              const QString &master)
{
    // Map entries keep their address, so adding a name again overwrites the pipeline in place, and
    // references handed out earlier see the new source.
    Pipeline &p = m_pipelines[name];
    p = Pipeline{name, source, fields, master};
    // The first pipeline added becomes the main one unless one was already set: adding "A" then
    // "B" leaves "A".
    if (body.pipeline.isEmpty())
        body.pipeline = name;
    return p;
}

Pipeline *Report::pipeline(const QString &name)
{
    auto it = m_pipelines.find(name);
    return it == m_pipelines.end() ? nullptr : &it->second;
}

QStringList Report::pipelineNames() const
{
    QStringList names;
    // Names come out in the map's key order, not the order they were added.
    for (const auto &entry : m_pipelines)
        names << entry.first;
    return names;
}

static ReportObject *findIn(ReportBody &b, const QString &name)
{
    ReportObject *found = nullptr;
    b.forEachBand([&](Band &band) {
        if (!found)
            found = band.findObject(name);
    });
    return found;
}

ReportObject *Report::findObject(const QString &name) const
{
    auto *self = const_cast<Report *>(this);
    if (ReportObject *o = self->pageHeader.findObject(name))
        return o;
    if (ReportObject *o = self->pageFooter.findObject(name))
        return o;
    return findIn(self->body, name);
}

static Band *findBandIn(ReportBody &b, const QString &name)
{
    Band *found = nullptr;
    b.forEachBand([&](Band &band) {
        if (found)
            return;
        if (band.name == name) {
            found = &band;
            return;
        }
        // A band's own name is tested before its sub-reports, but those are searched before the
        // next band.
        for (auto &o : band.objects) {
            if (o->subReport && !found)
                found = findBandIn(*o->subReport, name);
        }
    });
    return found;
}

Band *Report::findBand(const QString &name)
{
    if (pageHeader.name == name)
        return &pageHeader;
    if (pageFooter.name == name)
        return &pageFooter;
    return findBandIn(body, name);
}

static Group *findGroupIn(ReportBody &b, const QString &name)
{
    // Unlike bands, all groups at this level are tried before any sub-report, so an outer group
    // wins over a nested namesake.
    for (auto &g : b.groups) {
        if (g->name == name)
            return g.get();
    }
    Group *found = nullptr;
    b.forEachBand([&](Band &band) {
        for (auto &o : band.objects) {
            if (o->subReport && !found)
                found = findGroupIn(*o->subReport, name);
        }
    });
    return found;
}

Group *Report::findGroup(const QString &name) { return findGroupIn(body, name); }

std::shared_ptr<const Document> Report::generate(const GenerateOptions &options)
{
    Generator generator(*this, options);
    return generator.run();
}

} // namespace r20::engine
