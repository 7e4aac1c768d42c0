#pragma once

#include <memory>

namespace r20::engine {

class Document;
class Report;
struct GenerateOptions;

// One generation of a report: walks the rows, raises the events, lays out
// bands into strips and places them on pages. Used by Report::generate().
class Generator
{
public:
    Generator(Report &report, const GenerateOptions &options);
    ~Generator();

    // The whole document at once.
    std::shared_ptr<const Document> run();

    // Page at a time, for a caller that shows pages while the rest are made
    // (the events still run on the caller's thread, inside step()).
    // start() checks the definition and raises Report::beforePrint; each
    // step() lays out rows until `pages` more pages are finished or the data
    // ends, and returns true once the document is complete (or cancelled).
    // document() grows with each step; the pages run() would make, in the
    // same order, with the same events. cancel() between steps keeps the
    // finished pages. After an exception the generator is spent: step()
    // throws EngineError.
    void start();
    bool step(int pages);
    void cancel();
    bool isComplete() const;
    std::shared_ptr<const Document> document() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
