#include "Generator.h"

#include "DisplayFormat.h"
#include "DisplayList.h"
#include "EngineError.h"
#include "PageFitter.h"
#include "Report.h"
#include "RowSource.h"
#include "TextMeasurer.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace r20::engine {

namespace {

constexpr double kEps = PageFitter::kEpsilon;
// Marks a text item whose text is the page number, filled in when the strip
// lands on its page (strips are made before their page is known).
constexpr quint8 kPageNumberFlag = 0x80;

struct Cancelled
{};

// What generation hands to placement, in order. Group headers that repeat
// on continuation pages travel in the same stream so they stay in step
// with buffered keep-together blocks.
struct Entry
{
    enum class Type {
        Strip,
        PushHeader,
        PopHeader
    };
    Type type = Type::Strip;
    Slice slice;
};

struct BodyRun
{
    ReportBody *body;
    Pipeline *pipeline;
    double xOffset;
    std::vector<ReportObject *> sums;
    int row = -1;
};

} // namespace

struct Generator::Private
{
    Report &report;
    GenerateOptions options;
    TextMeasurer measurer;
    QLocale locale;
    QString printDateText;

    std::shared_ptr<Resources> resources = std::make_shared<Resources>();
    std::shared_ptr<Document> doc = std::make_shared<Document>();
    int finishedPages = 0; // in the document, or handed to options.pageFinished

    std::unordered_map<const ReportObject *, double> sums;
    QHash<QString, int> currentRow; // pipeline -> row being printed
    // Last pipeline looked up by name: most objects use their body's.
    const QString *lastPipelineName = nullptr;
    Pipeline *lastPipeline = nullptr;
    std::vector<BodyRun> bodies;             // innermost last
    std::vector<std::vector<Entry>> buffers; // open keep-together groups

    // Placement state.
    std::unique_ptr<Page> page;
    bool pendingNewPage = false;
    double y = 0;          // mm from the top of the printable area
    double bodyStart = 0;  // below page header and reprinted group headers
    double bodyBottom = 0; // above the page footer
    Slice footer;
    std::vector<Slice> reprintHeaders;

    Private(Report &r, const GenerateOptions &o) : report(r), options(o) {}

    // ---- data ------------------------------------------------------------

    Pipeline *pipelineFor(const ReportObject &o)
    {
        if (!o.pipeline.isEmpty()) {
            if (lastPipelineName != &o.pipeline) {
                lastPipeline = report.pipeline(o.pipeline);
                lastPipelineName = &o.pipeline;
            }
            return lastPipeline;
        }
        if (!bodies.empty())
            return bodies.back().pipeline;
        return report.pipeline(report.body.pipeline);
    }

    QVariant fieldValue(const ReportObject &o)
    {
        Pipeline *p = pipelineFor(o);
        if (!p)
            return {};
        const int row = rowOf(p);
        if (row < 0)
            return {};
        return p->source->value(row, o.field);
    }

    // Row being printed of `p`; the innermost body's row is kept at hand.
    int rowOf(const Pipeline *p) const
    {
        if (!bodies.empty() && bodies.back().pipeline == p)
            return bodies.back().row;
        return currentRow.value(p->name, -1);
    }

    void setRow(BodyRun &run, int row)
    {
        run.row = row;
        currentRow[run.pipeline->name] = row;
        run.pipeline->source->setCurrentRow(row);
    }

    // ---- validation --------------------------------------------------------

    void checkField(const QString &pipelineName, const QString &field, const QString &who)
    {
        Pipeline *p = report.pipeline(pipelineName);
        if (!p || !p->source)
            throw EngineError(QStringLiteral("O objeto '%1' usa o pipeline '%2', que não existe.").arg(who, pipelineName));
        if (field.isEmpty() || p->fields.isEmpty())
            return;
        for (const QString &f : p->fields) {
            if (f.compare(field, Qt::CaseInsensitive) == 0)
                return;
        }
        throw EngineError(QStringLiteral("O campo '%1' de '%2' não existe no pipeline '%3'.").arg(field, who, pipelineName));
    }

    void validateBand(Band &band, ReportBody &body)
    {
        if (!(band.height >= 0))
            throw EngineError(QStringLiteral("A banda '%1' tem altura inválida (%2 mm).").arg(band.name).arg(band.height));
        for (auto &o : band.objects) {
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
                const bool known = std::any_of(body.groups.begin(), body.groups.end(),
                                               [&](const auto &g) { return g->name == o->resetGroup; });
                if (!known)
                    throw EngineError(QStringLiteral("O total '%1' reinicia no grupo '%2', que não existe.").arg(o->name, o->resetGroup));
            }
        }
    }

    void validateBody(ReportBody &body)
    {
        checkField(body.pipeline, QString(), body.pipeline);
        for (auto &g : body.groups)
            checkField(body.pipeline, g->breakField, g->name);
        body.forEachBand([&](Band &b) { validateBand(b, body); });
    }

    // ---- laying out bands into strips --------------------------------------

    struct Measured
    {
        ReportObject *o;
        QString text;
        QStringList lines;
        double lineHeight = 0;
        double height = 0; // actual height in mm
    };

    QString textOf(ReportObject &o)
    {
        switch (o.kind) {
        case ObjectKind::Label:
            return o.caption;
        case ObjectKind::DataText:
        case ObjectKind::Memo:
            return formatValue(fieldValue(o), o.format, locale);
        case ObjectKind::Sum: {
            auto it = sums.find(&o);
            return formatNumber(it == sums.end() ? 0.0 : it->second, o.format.isEmpty() ? QStringLiteral("0.##########") : o.format, locale);
        }
        case ObjectKind::SystemValue:
            return o.systemValue == SystemValueKind::PrintDate ? printDateText : QString();
        default:
            return {};
        }
    }

    DisplayItem textItem(const ReportObject &o, const QString &text, double left, double top, double width, double height)
    {
        DisplayItem it;
        it.kind = DisplayItem::Kind::Text;
        it.align = quint8(o.align);
        it.resource = resources->fontIndex(o.font);
        it.color = o.color.rgba();
        it.x = float(left);
        it.y = float(top);
        it.w = float(width);
        it.h = float(height);
        it.text = text;
        return it;
    }

    // Box of a text anchored as its alignment says, `width` wide.
    static double anchoredLeft(const ReportObject &o, double width)
    {
        switch (o.align) {
        case HAlign::Left: return o.box.left();
        case HAlign::Right: return o.box.right() - width;
        case HAlign::Center: return o.box.center().x() - width / 2;
        }
        return o.box.left();
    }

    void emitObject(Slice &s, const Measured &m, double dx, double top)
    {
        ReportObject &o = *m.o;
        std::vector<DisplayItem> out;
        switch (o.kind) {
        case ObjectKind::Label:
        case ObjectKind::DataText:
        case ObjectKind::Sum:
        case ObjectKind::SystemValue: {
            if (o.kind == ObjectKind::SystemValue && o.systemValue == SystemValueKind::PageNumber) {
                DisplayItem it = textItem(o, QString(), o.box.left() + dx, top, o.box.width(), o.box.height());
                it.align |= kPageNumberFlag;
                out.push_back(it);
                break;
            }
            if (m.text.isEmpty())
                break;
            if (o.autoSize) {
                const double w = measurer.width(o.font, m.text);
                out.push_back(textItem(o, m.text, anchoredLeft(o, w) + dx, top, w, o.box.height()));
            } else {
                out.push_back(textItem(o, measurer.clip(o.font, m.text, o.box.width(), o.align),
                                       o.box.left() + dx, top, o.box.width(), o.box.height()));
            }
            break;
        }
        case ObjectKind::Memo: {
            for (int i = 0; i < m.lines.size(); ++i) {
                const double lineTop = top + i * m.lineHeight;
                // A memo that does not stretch shows the lines its box holds.
                if (!o.stretch && i > 0 && (i + 1) * m.lineHeight > o.box.height() + kEps)
                    break;
                if (m.lines.at(i).isEmpty())
                    continue;
                out.push_back(textItem(o, measurer.clip(o.font, m.lines.at(i), o.box.width(), o.align),
                                       o.box.left() + dx, lineTop, o.box.width(), m.lineHeight));
            }
            break;
        }
        case ObjectKind::Line: {
            DisplayItem it;
            it.kind = DisplayItem::Kind::Line;
            it.resource = quint16(qBound(0.0, o.lineWeightPt * 100.0, 65535.0));
            it.color = o.color.rgba();
            it.x = float(o.box.left() + dx);
            it.y = float(top);
            it.w = float(o.box.width());
            it.h = 0;
            out.push_back(it);
            break;
        }
        case ObjectKind::Shape: {
            DisplayItem it;
            it.kind = DisplayItem::Kind::Rect;
            it.color = o.color.rgba();
            it.x = float(o.box.left() + dx);
            it.y = float(top);
            it.w = float(o.box.width());
            it.h = float(m.height);
            out.push_back(it);
            break;
        }
        case ObjectKind::Image: {
            if (o.image.isNull())
                break;
            DisplayItem it;
            it.kind = DisplayItem::Kind::Image;
            it.resource = resources->imageIndex(o.image);
            it.x = float(o.box.left() + dx);
            it.y = float(top);
            it.w = float(o.box.width());
            it.h = float(o.box.height());
            out.push_back(it);
            break;
        }
        case ObjectKind::SubReport:
            break;
        }
        for (const DisplayItem &it : out) {
            s.items.push_back(it);
            if (o.reprintOnOverflow)
                s.reprint.push_back(it);
        }
    }

    // Lays out `objects` of `band` that sit between design heights
    // `segStart` and `segStart + segHeight` into one strip. Memos grow, the
    // regions holding them grow, regions placed relative to them move down,
    // and the strip grows by the largest such growth.
    Slice layoutStatic(Band &band, const std::vector<ReportObject *> &objects, double segStart, double segHeight, double dx)
    {
        std::vector<Measured> measured;
        measured.reserve(objects.size());
        QHash<QString, double> regionGrowth;
        for (ReportObject *o : objects) {
            Measured m{o, {}, {}, 0, o->box.height()};
            if (o->kind == ObjectKind::Memo) {
                const QString text = textOf(*o);
                m.lines = text.isEmpty() ? QStringList() : measurer.wrap(o->font, text, o->box.width());
                m.lineHeight = measurer.lineHeight(o->font);
                if (o->stretch)
                    m.height = std::max(o->box.height(), m.lines.size() * m.lineHeight);
            } else {
                m.text = textOf(*o);
            }
            const double growth = m.height - o->box.height();
            if (!o->region.isEmpty() && growth > 0)
                regionGrowth[o->region] = std::max(regionGrowth.value(o->region), growth);
            measured.push_back(std::move(m));
        }

        QHash<QString, double> shift;
        std::function<double(const QString &, int)> shiftOf = [&](const QString &name, int depth) -> double {
            if (name.isEmpty() || depth > 32)
                return 0;
            auto cached = shift.find(name);
            if (cached != shift.end())
                return *cached;
            double value = 0;
            for (const Region &r : band.regions) {
                if (r.name == name && !r.shiftRelativeTo.isEmpty())
                    value = shiftOf(r.shiftRelativeTo, depth + 1) + regionGrowth.value(r.shiftRelativeTo);
            }
            shift.insert(name, value);
            return value;
        };

        Slice s;
        double growth = 0;
        for (const Measured &m : measured) {
            const double dy = shiftOf(m.o->region, 0);
            growth = std::max(growth, dy + m.height - m.o->box.height());
            emitObject(s, m, dx, m.o->box.top() - segStart + dy);
        }
        s.height = segHeight + std::max(0.0, growth);
        s.splittable = growth > kEps;
        return s;
    }

    // Region names that are (transitively) placed relative to `region`.
    QSet<QString> regionsBelow(Band &band, const QString &region)
    {
        QSet<QString> below;
        if (region.isEmpty())
            return below;
        bool grew = true;
        while (grew) {
            grew = false;
            for (const Region &r : band.regions) {
                if (below.contains(r.name) || r.shiftRelativeTo.isEmpty())
                    continue;
                if (r.shiftRelativeTo == region || below.contains(r.shiftRelativeTo)) {
                    below.insert(r.name);
                    grew = true;
                }
            }
        }
        return below;
    }

    void raise(Band &band)
    {
        if (band.beforeGenerate)
            band.beforeGenerate(band);
        if (band.beforePrint)
            band.beforePrint(band);
    }

    // Lays out one instance of `band` and sends it on. A visible inline
    // sub-report splits the band: the part above it, the sub-report's own
    // strips row by row, then the rest of the band, moved down by however
    // tall the sub-report turned out.
    void emitBand(Band &band, bool newPageBefore = false)
    {
        const double dx = bodies.empty() ? 0 : bodies.back().xOffset;
        if (newPageBefore)
            emitMarker();
        if (band.isEmpty())
            return;
        raise(band);
        if (!band.visible)
            return;

        std::vector<ReportObject *> subs;
        std::vector<ReportObject *> statics;
        for (auto &o : band.objects) {
            if (!o->visible)
                continue;
            (o->kind == ObjectKind::SubReport ? subs : statics).push_back(o.get());
        }
        if (subs.empty()) {
            emitStrip(layoutStatic(band, statics, 0, band.height, dx));
            return;
        }
        std::stable_sort(subs.begin(), subs.end(),
                         [](auto *a, auto *b) { return a->box.top() < b->box.top(); });

        // Segment k lies below sub-report k-1 and above sub-report k.
        std::vector<std::vector<ReportObject *>> segments(subs.size() + 1);
        std::vector<QSet<QString>> below(subs.size());
        for (size_t k = 0; k < subs.size(); ++k)
            below[k] = regionsBelow(band, subs[k]->region);
        for (ReportObject *o : statics) {
            size_t seg = 0;
            for (size_t k = 0; k < subs.size(); ++k) {
                if (below[k].contains(o->region) || o->box.top() >= subs[k]->box.bottom() - kEps)
                    seg = k + 1;
            }
            segments[seg].push_back(o);
        }
        double start = 0;
        for (size_t k = 0; k <= subs.size(); ++k) {
            const double end = k < subs.size() ? subs[k]->box.top() : band.height;
            Slice s = layoutStatic(band, segments[k], start, std::max(0.0, end - start), dx);
            for (DisplayItem &it : s.items)
                it.y = std::max(0.0f, it.y);
            emitStrip(std::move(s));
            if (k < subs.size()) {
                runBody(*subs[k]->subReport, dx + subs[k]->box.left());
                start = subs[k]->box.bottom();
            }
        }
    }

    // ---- walking the rows ----------------------------------------------------

    static void collectSums(Band &band, std::vector<ReportObject *> &out)
    {
        for (auto &o : band.objects) {
            if (o->kind == ObjectKind::Sum)
                out.push_back(o.get());
        }
    }

    void addRowToSums(const BodyRun &run)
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

    // One run of a body over its rows, walked a row at a time so that the
    // main body can stop between rows and go on later.
    struct Walk
    {
        ReportBody *body = nullptr;
        Pipeline *pipeline = nullptr;
        int row = 0; // next row to print
        std::vector<int> groupRows;
        int savedRow = -1;
    };

    void runBody(ReportBody &body, double xOffset)
    {
        Walk w;
        if (!beginBody(body, xOffset, w))
            return;
        while (hasNextRow(w))
            walkRow(w);
        endBody(w);
    }

    // False for an empty run: it prints nothing, title and summary included.
    bool beginBody(ReportBody &body, double xOffset, Walk &w)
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

    // Asked before every row rather than counted once, so that a source may
    // read its rows while the pages are made.
    static bool hasNextRow(Walk &w) { return w.body && w.pipeline->source->hasRow(w.row); }

    // Prints row w.row: closes and opens the groups it breaks, then its detail.
    void walkRow(Walk &w)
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

    void endBody(Walk &w)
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

    // ---- page at a time ------------------------------------------------------

    enum class Phase {
        Idle,
        Started,
        Walking,
        Complete,
        Failed
    };
    Phase phase = Phase::Idle;
    Walk mainWalk;

    // Lays out main rows until the document holds `target` pages or ends.
    void advance(int target)
    {
        if (phase == Phase::Started) {
            phase = Phase::Walking;
            if (!beginBody(report.body, 0, mainWalk)) {
                mainWalk = Walk{};
                doc->noRecords = true;
            }
        }
        while (finishedPages < target && hasNextRow(mainWalk))
            walkRow(mainWalk);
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

    void openGroup(Group &g, int &rowsInGroup)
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

    void closeGroups(ReportBody &body, int level, std::vector<int> &groupRows)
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

    // ---- the stream towards the pages -----------------------------------

    std::vector<Slice> *captured = nullptr;

    void emitMarker()
    {
        Slice marker;
        marker.newPageBefore = true;
        marker.mainRow = currentMainRow();
        emitStrip(std::move(marker));
    }

    int currentMainRow() const
    {
        if (!bodies.empty() && bodies.front().body == &report.body)
            return bodies.front().row;
        return -1;
    }

    void emitStrip(Slice s)
    {
        s.mainRow = currentMainRow();
        if (captured && (s.height > kEps || !s.items.empty()))
            captured->push_back(s);
        Entry e;
        e.slice = std::move(s);
        send(std::move(e));
    }

    void send(Entry e)
    {
        if (!buffers.empty())
            buffers.back().push_back(std::move(e));
        else
            place(std::move(e));
    }

    void flushBlock()
    {
        std::vector<Entry> block = std::move(buffers.back());
        buffers.pop_back();
        if (!buffers.empty()) {
            // Nested in another keep-together group: the outer one decides.
            for (Entry &e : block)
                buffers.back().push_back(std::move(e));
            return;
        }
        double total = 0;
        for (const Entry &e : block) {
            if (e.type == Entry::Type::Strip)
                total += e.slice.height;
        }
        if (page && !pendingNewPage && PageFitter::moveBlockToNewPage(total, bodyBottom - y, bodyBottom - bodyStart, pageEmpty()))
            pendingNewPage = true;
        for (Entry &e : block)
            place(std::move(e));
    }

    // ---- placement ----------------------------------------------------------

    bool pageEmpty() const { return y <= bodyStart + kEps; }

    void put(const Slice &s, double top)
    {
        const PageSetup &ps = report.page;
        auto &items = page->items();
        for (const DisplayItem &src : s.items) {
            DisplayItem it = src;
            it.x += float(ps.marginLeft);
            it.y += float(ps.marginTop + top);
            if (it.kind == DisplayItem::Kind::Text && (it.align & kPageNumberFlag)) {
                it.align &= ~kPageNumberFlag;
                it.text = QString::number(page->number());
                const QFont &f = resources->font(it.resource);
                const double w = measurer.width(f, it.text);
                const double right = it.x + it.w;
                if (it.align == quint8(HAlign::Right))
                    it.x = float(right - w);
                else if (it.align == quint8(HAlign::Center))
                    it.x = float(it.x + (it.w - w) / 2);
                it.w = float(w);
            }
            items.push_back(std::move(it));
        }
    }

    void place(Entry e)
    {
        if (e.type == Entry::Type::PushHeader) {
            reprintHeaders.push_back(std::move(e.slice));
            return;
        }
        if (e.type == Entry::Type::PopHeader) {
            if (!reprintHeaders.empty())
                reprintHeaders.pop_back();
            return;
        }
        Slice s = std::move(e.slice);
        if (s.newPageBefore && page && !pageEmpty())
            pendingNewPage = true;
        if (s.height <= kEps && s.items.empty())
            return;
        if (!page || pendingNewPage)
            startPage(s.mainRow);
        for (;;) {
            const double remaining = bodyBottom - y;
            if (pageEmpty() && remaining <= kEps) {
                // Header and footer leave no room: print over rather than loop.
                put(s, y);
                y += s.height;
                return;
            }
            switch (PageFitter::decide(s.height, remaining, pageEmpty(), s.splittable)) {
            case PageFitter::Decision::Place:
                put(s, y);
                y += s.height;
                return;
            case PageFitter::Decision::NewPage:
                startPage(s.mainRow);
                continue;
            case PageFitter::Decision::Split: {
                const auto cut = PageFitter::cutPosition(s, remaining, pageEmpty());
                if (!cut) {
                    startPage(s.mainRow);
                    continue;
                }
                auto parts = PageFitter::split(s, *cut);
                put(parts.first, y);
                y += parts.first.height;
                if (parts.second.height <= kEps && parts.second.items.empty())
                    return;
                s = std::move(parts.second);
                startPage(s.mainRow);
                continue;
            }
            }
        }
    }

    // Page header and footer print the main row current when the page
    // starts, whatever body (a sub-report) is running at that moment.
    Slice layoutPageBand(Band &band, int mainRow)
    {
        Slice s;
        if (band.isEmpty())
            return s;
        BodyRun pageRun{&report.body, report.pipeline(report.body.pipeline), 0, {}, mainRow};
        bodies.push_back(pageRun);
        const auto pop = qScopeGuard([this] { bodies.pop_back(); });
        raise(band);
        if (band.visible) {
            std::vector<ReportObject *> objs;
            for (auto &o : band.objects) {
                if (o->visible && o->kind != ObjectKind::SubReport)
                    objs.push_back(o.get());
            }
            s = layoutStatic(band, objs, 0, band.height, 0);
        }
        return s;
    }

    void startPage(int mainRow)
    {
        if (page)
            finishPage();
        page = std::make_unique<Page>(finishedPages + 1, resources);
        page->items().reserve(512);
        pendingNewPage = false;
        const double printable = report.page.printableHeight();
        Slice header = layoutPageBand(report.pageHeader, mainRow);
        footer = layoutPageBand(report.pageFooter, mainRow);
        put(header, 0);
        y = header.height;
        bodyBottom = printable - footer.height;
        for (const Slice &h : reprintHeaders) {
            put(h, y);
            y += h.height;
        }
        bodyStart = y;
    }

    void finishPage()
    {
        put(footer, report.page.printableHeight() - footer.height);
        page->items().shrink_to_fit();
        ++finishedPages;
        if (options.pageFinished)
            options.pageFinished(std::move(*page));
        else
            doc->pages.push_back(std::move(*page));
        page.reset();
        if (options.progress)
            options.progress(finishedPages);
        if (options.cancelRequested && options.cancelRequested())
            throw Cancelled{};
    }
};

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
    const long long target = (long long)d->finishedPages + std::max(1, pages);
    // An exception of a handler or a row source leaves the walk half done.
    auto guard = qScopeGuard([this] {
        if (d->phase != Phase::Complete)
            d->phase = Phase::Failed;
    });
    try {
        d->advance(int(std::min<long long>(target, std::numeric_limits<int>::max())));
    } catch (const Cancelled &) {
        d->doc->cancelled = true;
        d->phase = Phase::Complete;
    }
    guard.dismiss();
    return d->phase == Phase::Complete;
}

void Generator::cancel()
{
    using Phase = Private::Phase;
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
