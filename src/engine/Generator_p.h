#pragma once

#include "DisplayList.h"
#include "Generator.h"
#include "PageFitter.h"
#include "Report.h"
#include "RowSource.h"
#include "TextMeasurer.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <memory>
#include <unordered_map>
#include <vector>

namespace r20::engine {

// The state of one generation, shared by the files that make it up:
// Generator.cpp (the page-at-a-time driver), GeneratorChecks.cpp (the
// definition checked before the first event), GeneratorWalk.cpp (rows,
// groups and sums), GeneratorLayout.cpp (bands laid out into strips) and
// GeneratorPlacement.cpp (strips put on pages, keep-together blocks, page
// breaks).
struct Generator::Private
{
    static constexpr double kEps = PageFitter::kEpsilon;
    // Marks a text item whose text is the page number, filled in when the
    // strip lands on its page (strips are made before their page is known).
    static constexpr quint8 kPageNumberFlag = 0x80;

    struct Cancelled
    {};

    // What generation hands to placement, in order. Group headers that
    // repeat on continuation pages travel in the same stream so they stay in
    // step with buffered keep-together blocks.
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

    struct Measured
    {
        ReportObject *o;
        QString text;
        QStringList lines;
        double lineHeight = 0;
        double height = 0; // actual height in mm
    };

    enum class Phase {
        Idle,
        Started,
        Walking,
        Complete,
        Failed
    };

    Report &report;
    GenerateOptions options;
    TextMeasurer measurer;
    QLocale locale;
    QString printDateText;
    Phase phase = Phase::Idle;
    Walk mainWalk;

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
    std::vector<Slice> *captured = nullptr;  // strips of a repeating group header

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

    // Asked before every row rather than counted once, so that a source may
    // read its rows while the pages are made.
    static bool hasNextRow(Walk &w) { return w.body && w.pipeline->source->hasRow(w.row); }

    int currentMainRow() const
    {
        if (!bodies.empty() && bodies.front().body == &report.body)
            return bodies.front().row;
        return -1;
    }

    bool pageEmpty() const { return y <= bodyStart + kEps; }

    // ---- Generator.cpp ---------------------------------------------------------

    void advance(int target);

    // ---- GeneratorChecks.cpp ---------------------------------------------------

    void checkField(const QString &pipelineName, const QString &field, const QString &who);
    void validateBand(Band &band, ReportBody &body);
    void validateBody(ReportBody &body);

    // ---- GeneratorWalk.cpp -----------------------------------------------------

    void runBody(ReportBody &body, double xOffset);
    bool beginBody(ReportBody &body, double xOffset, Walk &w);
    void walkRow(Walk &w);
    void endBody(Walk &w);
    void openGroup(Group &g, int &rowsInGroup);
    void closeGroups(ReportBody &body, int level, std::vector<int> &groupRows);
    static void collectSums(Band &band, std::vector<ReportObject *> &out);
    void addRowToSums(const BodyRun &run);

    // ---- GeneratorLayout.cpp ---------------------------------------------------

    QString textOf(ReportObject &o);
    DisplayItem textItem(const ReportObject &o, const QString &text, double left, double top, double width, double height);
    static double anchoredLeft(const ReportObject &o, double width);
    void textItems(const Measured &m, double dx, double top, std::vector<DisplayItem> &out);
    void memoItems(const Measured &m, double dx, double top, std::vector<DisplayItem> &out);
    void emitObject(Slice &s, const Measured &m, double dx, double top);
    Slice layoutStatic(Band &band, const std::vector<ReportObject *> &objects, double segStart, double segHeight, double dx);
    QSet<QString> regionsBelow(Band &band, const QString &region);
    void raise(Band &band);
    void emitBand(Band &band, bool newPageBefore = false);
    Slice layoutPageBand(Band &band, int mainRow);

    // ---- GeneratorPlacement.cpp ------------------------------------------------

    void emitMarker();
    void emitStrip(Slice s);
    void send(Entry e);
    void flushBlock();
    void put(const Slice &s, double top);
    void place(Entry e);
    void startPage(int mainRow);
    void finishPage();
};

} // namespace r20::engine
