// PageSearch: finds text in a generated document's display lists.
//
// Searches the text runs the pages are painted from (never pixels), so what
// an inspector types (a traceability code, an order number, part of a
// product's description) is found whatever the zoom. A match is a part of
// one run: case and accents as typed are ignored only for case. Pages are
// searched in order and may be added while the document grows.
#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace r20::engine {
class Document;
class Page;
class TextMeasurer;
} // namespace r20::engine

struct PageMatch
{
    int page = 0;   // 0-based page index
    int item = 0;   // index of the text item in the page's display list
    int offset = 0; // where the match starts in the run's text
    int length = 0;
};

class PageSearch
{
public:
    PageSearch();
    ~PageSearch();
    PageSearch(const PageSearch &) = delete;
    PageSearch &operator=(const PageSearch &) = delete;

    // Starts a new search (an empty or blank text finds nothing).
    void setText(const QString &text);
    QString text() const { return m_text; }

    // Searches pages from `searchedPages()` up to the document's last page,
    // appending their matches in page and painting order. Returns how many
    // matches were added. A different document starts over.
    int update(const r20::engine::Document &document);
    // Pages already searched.
    int searchedPages() const { return m_searched; }
    const std::vector<PageMatch> &matches() const { return m_matches; }
    // The first match on page index `page` or after it; -1 when none.
    int firstAtOrAfter(int page) const;
    // Indexes into matches() of the matches on page index `page`.
    std::pair<int, int> rangeOnPage(int page) const;

    // The first match of `text` on or after page index `fromPage` (wrapping
    // to the first page), without collecting the others; -1 when none.
    static PageMatch findFirst(const r20::engine::Document &document, const QString &text, int fromPage,
                               bool *found);

    // Millimetre box on the page of the matched characters within the run
    // (its alignment and font taken into account).
    QRectF matchBox(const r20::engine::Page &page, const PageMatch &match) const;

private:
    void searchPage(const r20::engine::Page &page, int index);

    QString m_text;
    const r20::engine::Document *m_document = nullptr;
    int m_searched = 0;
    std::vector<PageMatch> m_matches;
    mutable std::unique_ptr<r20::engine::TextMeasurer> m_measurer;
};
