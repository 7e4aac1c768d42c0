#include "Generator_p.h"

#include "DisplayFormat.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>

// Bands laid out into strips: texts measured, memos wrapped, regions moved
// down by the growth of those above, a band cut around its sub-reports.

namespace r20::engine {

QString Generator::Private::textOf(ReportObject &o)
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

DisplayItem Generator::Private::textItem(const ReportObject &o, const QString &text, double left, double top, double width, double height)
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
double Generator::Private::anchoredLeft(const ReportObject &o, double width)
{
    switch (o.align) {
    case HAlign::Left: return o.box.left();
    case HAlign::Right: return o.box.right() - width;
    case HAlign::Center: return o.box.center().x() - width / 2;
    }
    return o.box.left();
}

namespace {

// Item of `kind` over the object's box, moved by `dx`, its top at `top`.
DisplayItem boxItem(DisplayItem::Kind kind, const ReportObject &o, double dx, double top, double height)
{
    DisplayItem it;
    it.kind = kind;
    it.x = float(o.box.left() + dx);
    it.y = float(top);
    it.w = float(o.box.width());
    it.h = float(height);
    return it;
}

} // namespace

// A label, data text, sum or system value: one line, sized or clipped.
void Generator::Private::textItems(const Measured &m, double dx, double top, std::vector<DisplayItem> &out)
{
    const ReportObject &o = *m.o;
    if (o.kind == ObjectKind::SystemValue && o.systemValue == SystemValueKind::PageNumber) {
        DisplayItem it = textItem(o, QString(), o.box.left() + dx, top, o.box.width(), o.box.height());
        it.align |= kPageNumberFlag;
        out.push_back(it);
        return;
    }
    if (m.text.isEmpty())
        return;
    if (o.autoSize) {
        const double w = measurer.width(o.font, m.text);
        out.push_back(textItem(o, m.text, anchoredLeft(o, w) + dx, top, w, o.box.height()));
    } else {
        out.push_back(textItem(o, measurer.clip(o.font, m.text, o.box.width(), o.align), o.box.left() + dx, top,
                               o.box.width(), o.box.height()));
    }
}

void Generator::Private::memoItems(const Measured &m, double dx, double top, std::vector<DisplayItem> &out)
{
    const ReportObject &o = *m.o;
    for (int i = 0; i < m.lines.size(); ++i) {
        const double lineTop = top + i * m.lineHeight;
        // A memo that does not stretch shows the lines its box holds.
        if (!o.stretch && i > 0 && (i + 1) * m.lineHeight > o.box.height() + kEps)
            break;
        if (m.lines.at(i).isEmpty())
            continue;
        out.push_back(textItem(o, measurer.clip(o.font, m.lines.at(i), o.box.width(), o.align), o.box.left() + dx,
                               lineTop, o.box.width(), m.lineHeight));
    }
}

void Generator::Private::emitObject(Slice &s, const Measured &m, double dx, double top)
{
    ReportObject &o = *m.o;
    std::vector<DisplayItem> out;
    switch (o.kind) {
    case ObjectKind::Label:
    case ObjectKind::DataText:
    case ObjectKind::Sum:
    case ObjectKind::SystemValue:
        textItems(m, dx, top, out);
        break;
    case ObjectKind::Memo:
        memoItems(m, dx, top, out);
        break;
    case ObjectKind::Line: {
        DisplayItem it = boxItem(DisplayItem::Kind::Line, o, dx, top, 0);
        it.resource = quint16(qBound(0.0, o.lineWeightPt * 100.0, 65535.0));
        it.color = o.color.rgba();
        out.push_back(it);
        break;
    }
    case ObjectKind::Shape: {
        DisplayItem it = boxItem(DisplayItem::Kind::Rect, o, dx, top, m.height);
        it.color = o.color.rgba();
        out.push_back(it);
        break;
    }
    case ObjectKind::Image: {
        if (o.image.isNull())
            break;
        DisplayItem it = boxItem(DisplayItem::Kind::Image, o, dx, top, o.box.height());
        it.resource = resources->imageIndex(o.image);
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
Slice Generator::Private::layoutStatic(Band &band, const std::vector<ReportObject *> &objects, double segStart, double segHeight, double dx)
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
QSet<QString> Generator::Private::regionsBelow(Band &band, const QString &region)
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

void Generator::Private::raise(Band &band)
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
void Generator::Private::emitBand(Band &band, bool newPageBefore)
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

// Page header and footer print the main row current when the page
// starts, whatever body (a sub-report) is running at that moment.
Slice Generator::Private::layoutPageBand(Band &band, int mainRow)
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

} // namespace r20::engine
