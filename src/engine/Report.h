#pragma once

#include "Definition.h"

#include <QDate>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace r20::engine {

class Document;
class Page;
class RowSource;

struct PageSetup
{
    QSizeF paperMm{210.0, 297.0}; // A4 portrait
    double marginTop = 12.7;
    double marginBottom = 12.7;
    double marginLeft = 12.7;
    double marginRight = 12.7;

    double printableWidth() const { return paperMm.width() - marginLeft - marginRight; }
    double printableHeight() const { return paperMm.height() - marginTop - marginBottom; }
};

// A named binding of a row source. `fields` lists what the layout may use
// (checked when generation starts; empty = anything). `master` names a
// master binding without link fields: recorded, it neither filters nor
// reorders rows.
struct Pipeline
{
    QString name;
    RowSource *source = nullptr; // not owned
    QStringList fields;
    QString master;
};

struct GenerateOptions
{
    // Called after each finished page with the number of pages so far.
    std::function<void(int pages)> progress;
    // Polled after each page; true stops generation (Document::cancelled).
    std::function<bool()> cancelRequested;
    // Date printed by PrintDate system values; invalid = today.
    QDate printDate;
    // When set, each finished page is handed here, in order, instead of
    // being kept: the document then holds no pages, and a caller that
    // writes pages as they come keeps one page in memory, not the report.
    std::function<void(Page &&page)> pageFinished;
};

// A banded report: page set-up, bindings, page header and footer, and the
// main body (title, groups, detail, summary). Band logic attaches to the
// events of bands (Band::beforeGenerate/beforePrint) and of the report.
class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name = QStringLiteral("Report");
    PageSetup page;
    // Printed on every page; the footer sits at the bottom of the printable
    // area. Their data objects show the main row current when the page
    // starts: the first row printed on it.
    Band pageHeader;
    Band pageFooter;
    ReportBody body;

    // Raised once per generation before the first band.
    std::function<void(Report &)> beforePrint;

    Pipeline &addPipeline(const QString &name, RowSource *source, const QStringList &fields = {},
                          const QString &master = {});
    Pipeline *pipeline(const QString &name);
    QStringList pipelineNames() const;
    void setMainPipeline(const QString &name) { body.pipeline = name; }

    // Finds an object anywhere in the report, sub-reports included.
    ReportObject *findObject(const QString &name) const;
    Band *findBand(const QString &name);
    Group *findGroup(const QString &name);

    // Walks the data and lays out every page. Any exception from a handler
    // or a row source aborts and reaches the caller; definition faults
    // (unknown pipeline or field) throw EngineError before any event runs.
    std::shared_ptr<const Document> generate(const GenerateOptions &options = {});

private:
    std::map<QString, Pipeline> m_pipelines;
};

} // namespace r20::engine
