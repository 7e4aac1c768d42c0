#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace r20::engine {

class Document;
struct GenerateOptions;
class Report;

// What a preview window drives: generate the attached report once into a
// page cache, then paint any page at any zoom without generating again.
// Runs on the GUI thread; onProgress may process events (to let a cancel
// button work) while pages are made.
class ScreenDevice
{
public:
    explicit ScreenDevice(Report *report = nullptr);
    ~ScreenDevice();

    void setReport(Report *report); // drops pages of a previous report
    Report *report() const;

    // Generates the attached report (its handlers run). Returns false when
    // cancelled (the pages made so far stay viewable). A handler's or a row
    // source's exception propagates; the previous pages are then kept.
    bool generate();
    void cancel(); // from a progress callback or event handler

    // Page at a time, for a preview that shows the first pages while the
    // rest are made: begin() starts a generation (the report's first event
    // runs; false without a report), each generateMore() lays out at least
    // `pages` more pages and returns true once the document is complete or
    // cancelled. Meanwhile document() and pageCount() give the pages made so
    // far and grow. cancel() between calls ends it keeping those pages. An
    // exception ends it too, brings back the previous generation's pages and
    // propagates.
    bool begin();
    bool generateMore(int pages);
    bool isGenerating() const;

    int pageCount() const;
    QSizeF pageSizeMm() const; // paper size; A4 before generation
    std::shared_ptr<const Document> document() const;

    // Page `index` (0-based) at `zoom` (1.0 = actual size at `dpi`) on white.
    QImage renderPage(int index, double zoom, double dpi = 96.0) const;

    // "Gerando página N..." while generating; empty otherwise.
    QString statusText() const;
    std::function<void(const QString &status)> onStatusChange;
    std::function<void(int pages)> onProgress;

private:
    void setStatus(const QString &text);
    GenerateOptions options();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
