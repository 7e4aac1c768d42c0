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

    std::shared_ptr<const Document> run();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
