/*
 * Searches the text items of a document's pages, ignoring case. update() scans just the pages
 * added since its last call and appends to the match list, which therefore stays sorted by page,
 * item and offset; firstAtOrAfter and rangeOnPage depend on that order for their binary searches.
 * findFirst uses none of this state: it takes its own text and stops at the first hit. matchBox
 * converts a match back into a rectangle on its page.
 */
#include "PageSearch.h"

#include "engine/DisplayList.h"
#include "engine/TextMeasurer.h"

#include <algorithm>

using r20::engine::DisplayItem;

PageSearch::PageSearch() = default;
PageSearch::~PageSearch() = default;

void PageSearch::setText(const QString &text)
{
    // Text made only of blanks becomes empty here, which update() treats as nothing to find.
    m_text = text.trimmed();
    m_document = nullptr;
    m_searched = 0;
    m_matches.clear();
}

void PageSearch::searchPage(const r20::engine::Page &page, int index)
{
    const auto &items = page.items();
    for (int i = 0; i < int(items.size()); ++i) {
        const DisplayItem &it = items[size_t(i)];
        if (it.kind != DisplayItem::Kind::Text || it.text.size() < m_text.size())
            continue;
        // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. The text must not
        // be empty, or the step would be zero and the loop endless; update() checks this.
        for (qsizetype at = it.text.indexOf(m_text, 0, Qt::CaseInsensitive); at >= 0;
             at = it.text.indexOf(m_text, at + m_text.size(), Qt::CaseInsensitive))
            m_matches.push_back(PageMatch{index, i, int(at), int(m_text.size())});
    }
}

int PageSearch::update(const r20::engine::Document &document)
{
    // A document is recognised by its address. Another one, or one with fewer pages than were
    // searched, starts over; otherwise the pages already searched are taken as unchanged.
    if (&document != m_document || m_searched > document.pageCount()) {
        m_document = &document;
        m_searched = 0;
        m_matches.clear();
    }
    // Counted after a possible reset, so a restarted search reports all its matches as new.
    const size_t before = m_matches.size();
    if (!m_text.isEmpty())
        for (; m_searched < document.pageCount(); ++m_searched)
            searchPage(document.page(m_searched), m_searched);
    m_searched = document.pageCount();
    return int(m_matches.size() - before);
}

int PageSearch::firstAtOrAfter(int page) const
{
    // With matches on pages 2, 2 and 5, page 3 gives index 2 and page 6 gives -1.
    const auto it = std::lower_bound(m_matches.begin(), m_matches.end(), page,
                                     [](const PageMatch &m, int p) { return m.page < p; });
    return it == m_matches.end() ? -1 : int(it - m_matches.begin());
}

std::pair<int, int> PageSearch::rangeOnPage(int page) const
{
    const auto lo = std::lower_bound(m_matches.begin(), m_matches.end(), page,
                                     [](const PageMatch &m, int p) { return m.page < p; });
    // The range is half open: for matches on pages 2, 2 and 5, page 2 gives {0, 2} and page 3 the
    // empty {2, 2}.
    const auto hi = std::upper_bound(lo, m_matches.end(), page,
                                     [](int p, const PageMatch &m) { return p < m.page; });
    return {int(lo - m_matches.begin()), int(hi - m_matches.begin())};
}

PageMatch PageSearch::findFirst(const r20::engine::Document &document, const QString &text, int fromPage,
                                bool *found)
{
    const QString needle = text.trimmed();
    *found = false;
    const int count = document.pageCount();
    if (needle.isEmpty() || count == 0)
        return {};
    // The search wraps round: from page 3 of 5 it visits 3, 4, 0, 1, 2. The clamp and the modulo
    // both need the non-zero count ensured above.
    const int start = std::clamp(fromPage, 0, count - 1);
    for (int k = 0; k < count; ++k) {
        const int p = (start + k) % count;
        const auto &items = document.page(p).items();
        for (int i = 0; i < int(items.size()); ++i) {
            const DisplayItem &it = items[size_t(i)];
            if (it.kind != DisplayItem::Kind::Text)
                continue;
            const qsizetype at = it.text.indexOf(needle, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                *found = true;
                return PageMatch{p, i, int(at), int(needle.size())};
            }
        }
    }
    return {};
}

QRectF PageSearch::matchBox(const r20::engine::Page &page, const PageMatch &match) const
{
    // The match must come from this page, since its item index is looked up here.
    const DisplayItem &it = page.items().at(size_t(match.item));
    const QRectF box(it.x, it.y, it.w, it.h);
    if (!m_measurer)
        m_measurer = std::make_unique<r20::engine::TextMeasurer>();
    const QFont &font = page.resources().font(it.resource);
    const double whole = m_measurer->width(font, it.text);
    const double before = m_measurer->width(font, it.text.left(match.offset));
    const double width = m_measurer->width(font, it.text.mid(match.offset, match.length));
    double left = box.left();
    // Alignment shifts the whole text, then the prefix width is added: in a box 100 wide,
    // right-aligned text of 60 with 20 before the match puts it at 40 + 20 = 60.
    if (it.align == 1)
        left += (box.width() - whole) / 2;
    else if (it.align == 2)
        left += box.width() - whole;
    return QRectF(left + before, box.top(), width, box.height());
}
