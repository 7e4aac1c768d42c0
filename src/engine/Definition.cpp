/*
 * Builds the tree that defines a report: a body holds bands and groups, a band owns its objects,
 * and a sub-report object owns a further body. The functions that add something return a reference
 * to it, and an object's setters return the object, so a builder can chain them. Lookup by name
 * and the walk over bands work together to reach objects inside nested sub-reports.
 */
#include "Definition.h"

namespace r20::engine {

// The styles are bits: Bold | Italic is 3 and sets both, Regular is 0 and clears both.
QFont arial(double points, int styles)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(styles & Bold);
    f.setItalic(styles & Italic);
    return f;
}

ReportObject::ReportObject(ObjectKind k, const QString &n) : kind(k), name(n)
{
    // Labels size themselves to their caption unless marked as a fixed box.
    autoSize = (k == ObjectKind::Label);
    stretch = (k == ObjectKind::Memo);
}

// Defined here because subReport's unique_ptr needs the complete ReportBody to delete it, and the
// header only forward declares that type before this class.
ReportObject::~ReportObject() = default;

ReportObject &ReportObject::at(double left, double top, double width, double height)
{
    box = QRectF(left, top, width, height);
    return *this;
}
ReportObject &ReportObject::withFont(const QFont &f)
{
    font = f;
    return *this;
}
ReportObject &ReportObject::aligned(HAlign a)
{
    align = a;
    return *this;
}
ReportObject &ReportObject::inRegion(const QString &r)
{
    region = r;
    return *this;
}
ReportObject &ReportObject::formatted(const QString &f)
{
    format = f;
    return *this;
}
ReportObject &ReportObject::reprinted(bool on)
{
    reprintOnOverflow = on;
    return *this;
}
// Undoes the constructor's default for labels, so the text is clipped to the given box.
ReportObject &ReportObject::fixedBox()
{
    autoSize = false;
    return *this;
}
ReportObject &ReportObject::autoSized(bool on)
{
    autoSize = on;
    return *this;
}

Band::Band(BandKind k, const QString &n) : kind(k), name(n) {}
Band::~Band() = default;

// Each object has its own allocation, so the returned reference stays valid when later additions
// make the vector grow.
static ReportObject &add(Band &band, ObjectKind kind, const QString &name)
{
    band.objects.push_back(std::make_unique<ReportObject>(kind, name));
    return *band.objects.back();
}

ReportObject &Band::addLabel(const QString &name, const QString &caption)
{
    ReportObject &o = add(*this, ObjectKind::Label, name);
    o.caption = caption;
    return o;
}

ReportObject &Band::addDataText(const QString &name, const QString &field)
{
    ReportObject &o = add(*this, ObjectKind::DataText, name);
    o.field = field;
    return o;
}

ReportObject &Band::addMemo(const QString &name, const QString &field)
{
    ReportObject &o = add(*this, ObjectKind::Memo, name);
    o.field = field;
    return o;
}

ReportObject &Band::addLine(const QString &name) { return add(*this, ObjectKind::Line, name); }

ReportObject &Band::addShape(const QString &name, const QColor &fill)
{
    ReportObject &o = add(*this, ObjectKind::Shape, name);
    o.color = fill;
    return o;
}

ReportObject &Band::addImage(const QString &name) { return add(*this, ObjectKind::Image, name); }

ReportObject &Band::addSystemValue(const QString &name, SystemValueKind kind)
{
    ReportObject &o = add(*this, ObjectKind::SystemValue, name);
    o.systemValue = kind;
    // The constructor turns this on for labels only.
    o.autoSize = true;
    return o;
}

ReportObject &Band::addSum(const QString &name, const QString &field, const QString &resetGroup)
{
    ReportObject &o = add(*this, ObjectKind::Sum, name);
    o.field = field;
    o.resetGroup = resetGroup;
    return o;
}

ReportObject &Band::addSubReport(const QString &name, const QString &pipeline, ReportBody **body)
{
    ReportObject &o = add(*this, ObjectKind::SubReport, name);
    o.subReport = std::make_unique<ReportBody>(pipeline);
    // The object keeps ownership: the pointer handed out is good only while the object lives. A
    // null `body` is allowed.
    if (body)
        *body = o.subReport.get();
    return o;
}

// Regions are stored by value, so a later addRegion may move them: finish setting up the returned
// one first.
Region &Band::addRegion(const QString &name, const QRectF &box)
{
    regions.push_back(Region{name, box, false, {}});
    return regions.back();
}

// Searches depth first in the order of addition, so with duplicate names the first one met wins.
// Returns null when there is none.
ReportObject *Band::findObject(const QString &n) const
{
    for (const auto &o : objects) {
        if (o->name == n)
            return o.get();
        if (o->subReport) {
            ReportObject *found = nullptr;
            // The walk cannot be stopped early; testing `found` keeps a later band from
            // overwriting the match.
            o->subReport->forEachBand([&](Band &b) {
                if (!found)
                    found = b.findObject(n);
            });
            if (found)
                return found;
        }
    }
    return nullptr;
}

// A group named "City" gets the bands "CityHeader" and "CityFooter".
Group::Group(const QString &n, const QString &field)
    : name(n), breakField(field), header(BandKind::GroupHeader, n + QStringLiteral("Header")),
      footer(BandKind::GroupFooter, n + QStringLiteral("Footer"))
{
}

ReportBody::ReportBody(const QString &pipelineName)
    : pipeline(pipelineName), title(BandKind::Title, QStringLiteral("Title")),
      detail(BandKind::Detail, QStringLiteral("Detail")),
      summary(BandKind::Summary, QStringLiteral("Summary"))
{
}

// The order of calls sets the nesting: the first group added is the outermost.
Group &ReportBody::addGroup(const QString &name, const QString &breakField)
{
    groups.push_back(std::make_unique<Group>(name, breakField));
    return *groups.back();
}

// Footers run in reverse so that groups close from the inside out. With groups A and B: title, A
// header, B header, detail, B footer, A footer, summary.
void ReportBody::forEachBand(const std::function<void(Band &)> &visit)
{
    visit(title);
    for (auto &g : groups)
        visit(g->header);
    visit(detail);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        visit((*it)->footer);
    visit(summary);
}

} // namespace r20::engine
