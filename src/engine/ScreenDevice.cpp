/*
 * Holds the generated document of an attached report and paints its pages as images. Generation
 * runs either in one call, generate(), or in steps, where begin() publishes a document that
 * generateMore() then extends. Both routes take their callbacks from options(), which update the
 * status text and read the shared cancel flag. A live generator is what marks a stepped generation
 * as unfinished.
 */
#include "ScreenDevice.h"

#include "DisplayList.h"
#include "Generator.h"
#include "PagePainter.h"
#include "Report.h"

namespace r20::engine {

struct ScreenDevice::Private
{
    Report *report = nullptr;
    std::shared_ptr<const Document> document;
    std::unique_ptr<Generator> generator;     // while generating page at a time
    std::shared_ptr<const Document> previous; // shown again if that fails
    bool cancelRequested = false;
    QString status;
    mutable PaintCache cache; // valid for one zoom; resets itself on another
};

ScreenDevice::ScreenDevice(Report *report) : d(std::make_unique<Private>()) { d->report = report; }
ScreenDevice::~ScreenDevice() = default;

void ScreenDevice::setReport(Report *report)
{
    // The generator works on the old report by reference, so it goes before the pointer changes.
    d->generator.reset();
    d->previous.reset();
    d->report = report;
    d->document.reset();
}

Report *ScreenDevice::report() const { return d->report; }

void ScreenDevice::setStatus(const QString &text)
{
    d->status = text;
    if (onStatusChange)
        onStatusChange(text);
}

GenerateOptions ScreenDevice::options()
{
    GenerateOptions options;
    options.progress = [this](int pages) {
        // The text names the page being made next: after 3 finished pages it shows 4.
        setStatus(QStringLiteral("Gerando página %1...").arg(pages + 1));
        if (onProgress)
            onProgress(pages);
    };
    options.cancelRequested = [this] { return d->cancelRequested; };
    return options;
}

bool ScreenDevice::generate()
{
    if (!d->report)
        return false;
    d->generator.reset();
    d->previous.reset();
    // Cleared so that a cancel() from an earlier run does not stop this one.
    d->cancelRequested = false;
    setStatus(QStringLiteral("Gerando página 1..."));
    std::shared_ptr<const Document> doc;
    try {
        doc = d->report->generate(options());
    } catch (...) {
        setStatus(QString());
        throw;
    }
    // Reached only when generation did not throw, so an exception leaves the stored document as it
    // was. A cancelled run is stored too.
    d->document = doc;
    setStatus(QString());
    return !doc->cancelled;
}

bool ScreenDevice::begin()
{
    if (!d->report)
        return false;
    d->generator.reset();
    d->cancelRequested = false;
    setStatus(QStringLiteral("Gerando página 1..."));
    // Kept local until start() succeeds; if it throws, isGenerating() stays false and the document
    // on view is unchanged.
    auto generator = std::make_unique<Generator>(*d->report, options());
    try {
        generator->start();
    } catch (...) {
        setStatus(QString());
        throw;
    }
    // Saved before the new document takes its place, because generateMore() restores it when a
    // step throws.
    d->previous = d->document;
    d->document = generator->document();
    d->generator = std::move(generator);
    return true;
}

bool ScreenDevice::generateMore(int pages)
{
    // With nothing to generate the answer is true, so a loop that runs until completion also ends
    // after a begin() that returned false.
    if (!d->generator)
        return true;
    bool complete = false;
    try {
        // cancel() only sets a flag; passing it on before the step spares waiting for the poll
        // that follows the next page.
        if (d->cancelRequested)
            d->generator->cancel();
        complete = d->generator->step(pages);
    } catch (...) {
        d->generator.reset();
        d->document = std::move(d->previous);
        setStatus(QString());
        throw;
    }
    if (complete) {
        d->generator.reset();
        d->previous.reset();
        setStatus(QString());
    }
    return complete;
}

bool ScreenDevice::isGenerating() const { return d->generator != nullptr; }

void ScreenDevice::cancel()
{
    // Takes effect at the next poll or generateMore() call. begin() and generate() reset the flag,
    // so calling this before them does nothing.
    d->cancelRequested = true;
}

int ScreenDevice::pageCount() const { return d->document ? d->document->pageCount() : 0; }

QSizeF ScreenDevice::pageSizeMm() const
{
    // The document's own size comes first, since the report's page set-up may have changed after
    // generation.
    if (d->document)
        return d->document->pageSizeMm;
    return d->report ? d->report->page.paperMm : QSizeF(210, 297);
}

std::shared_ptr<const Document> ScreenDevice::document() const { return d->document; }

QImage ScreenDevice::renderPage(int index, double zoom, double dpi) const
{
    if (!d->document || index < 0 || index >= d->document->pageCount() || zoom <= 0)
        return {};
    return renderPageImage(d->document->page(index), d->document->pageSizeMm, zoom, dpi, &d->cache);
}

QString ScreenDevice::statusText() const { return d->status; }

} // namespace r20::engine
