#pragma once

// The report definition: plain data that a builder function fills in and
// band logic edits by name while the report generates. Every position and
// size is in millimetres: x from the left margin (or from the left of the
// holding sub-report), y from the top of the band that holds the object.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace r20::engine {

class Band;
struct ReportBody;

enum class ObjectKind {
    Label,
    DataText,
    Memo,
    Line,
    Shape,
    Image,
    SystemValue,
    Sum,
    SubReport
};
enum class HAlign {
    Left,
    Center,
    Right
};
enum class SystemValueKind {
    PrintDate,
    PageNumber
};
enum class BandKind {
    PageHeader,
    PageFooter,
    Title,
    GroupHeader,
    GroupFooter,
    Detail,
    Summary
};

// Font styles for arial(); combine with |.
enum FontStyle {
    Regular = 0,
    Bold = 1,
    Italic = 2
};
// Arial at `points` (fontconfig maps it to Liberation Sans, same metrics).
QFont arial(double points, int styles = Regular);

class ReportObject
{
public:
    ReportObject(ObjectKind kind, const QString &name);
    ~ReportObject();

    ObjectKind kind;
    QString name;
    QRectF box; // mm, see the file comment
    QFont font = arial(8);
    HAlign align = HAlign::Left;
    QColor color = Qt::black; // text and line colour; fill of a shape
    bool visible = true;
    // Labels and data texts: the box takes the text's width, keeping the
    // edge named by the alignment (both for centred). Otherwise the text is
    // clipped to the box.
    bool autoSize = false;
    // Memos: wrap at word boundaries and grow the band downwards.
    bool stretch = false;
    // Repeated at the top of the continuation when its band (or region)
    // continues on a new page.
    bool reprintOnOverflow = false;
    QString region; // name of the band's region holding it, if any
    int tag = 0;    // free for band logic

    QString caption;            // labels
    QString pipeline;           // data objects; empty = the body's pipeline
    QString field;              // data text, memo, sum
    QString format;             // display format, see DisplayFormat.h
    double lineWeightPt = 0.75; // lines: drawn along the top edge of the box
    QImage image;               // images: stretched to the box
    SystemValueKind systemValue = SystemValueKind::PrintDate;
    QString resetGroup;                    // sums: group whose start restarts it; empty = whole run
    std::unique_ptr<ReportBody> subReport; // inline sub-report; prints at box.left/top

    // Builder conveniences returning *this.
    ReportObject &at(double left, double top, double width, double height);
    ReportObject &withFont(const QFont &f);
    ReportObject &aligned(HAlign a);
    ReportObject &inRegion(const QString &regionName);
    ReportObject &formatted(const QString &displayFormat);
    ReportObject &reprinted(bool on = true);
    ReportObject &fixedBox();
    ReportObject &autoSized(bool on = true);
};

// A rectangle of a band grouping objects. A region placed relative to
// another one moves down by as much as that one grows (keeping the gap);
// a stretching region grows by as much as its tallest stretching object.
struct Region
{
    QString name;
    QRectF box;
    bool stretch = false;
    QString shiftRelativeTo;
};

class Band
{
public:
    Band(BandKind kind, const QString &name);
    ~Band();

    BandKind kind;
    QString name;
    double height = 0; // design height in mm
    bool visible = true;
    std::vector<std::unique_ptr<ReportObject>> objects;
    std::vector<Region> regions;

    // Raised before each instance of the band is laid out, in this order.
    // Handlers may change captions, visibility, fonts, and re-open row
    // sources of sub-reports that this band holds.
    std::function<void(Band &)> beforeGenerate;
    std::function<void(Band &)> beforePrint;

    ReportObject &addLabel(const QString &name, const QString &caption);
    ReportObject &addDataText(const QString &name, const QString &field);
    ReportObject &addMemo(const QString &name, const QString &field);
    ReportObject &addLine(const QString &name);
    ReportObject &addShape(const QString &name, const QColor &fill);
    ReportObject &addImage(const QString &name);
    ReportObject &addSystemValue(const QString &name, SystemValueKind kind);
    ReportObject &addSum(const QString &name, const QString &field, const QString &resetGroup = {});
    // The sub-report's body is returned through `*body`; its pipeline must be set.
    ReportObject &addSubReport(const QString &name, const QString &pipeline, ReportBody **body);
    Region &addRegion(const QString &name, const QRectF &box);

    ReportObject *findObject(const QString &name) const;
    bool isEmpty() const { return height <= 0 && objects.empty(); }
};

struct Group
{
    Group(const QString &name, const QString &breakField);

    QString name;
    QString breakField;         // breaks when the value differs from the previous row's
    bool newPage = false;       // start on a new page (not before the first band of a page)
    bool reprintHeader = false; // repeat the header at the top of continuation pages
    bool keepTogether = false;  // move the whole group to a new page if it fits an empty one
    bool footerForOneRow = true;
    Band header;
    Band footer;
};

// Title, groups (outermost first), detail and summary over one pipeline:
// the main report's body and every sub-report's.
struct ReportBody
{
    explicit ReportBody(const QString &pipelineName);

    QString pipeline;
    Band title;
    std::vector<std::unique_ptr<Group>> groups;
    Band detail;
    Band summary;

    Group &addGroup(const QString &name, const QString &breakField);
    // Visits every band of this body (not of nested sub-reports).
    void forEachBand(const std::function<void(Band &)> &visit);
};

} // namespace r20::engine
