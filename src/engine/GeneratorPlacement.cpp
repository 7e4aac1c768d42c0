/*
 * Turns a stream of strips and header pushes and pops into numbered pages. A strip goes from
 * emitStrip() through send() either straight to place() or into the innermost open buffer, which
 * flushBlock() later replays in the same order. place() moves y down from bodyStart towards
 * bodyBottom, both set by startPage(), so a page has to be started before anything is put on it.
 */
#include "Generator_p.h"

// Strips on their way to the pages: buffered while a keep-together group is
// open, then placed, split or moved to a new page; page header, footer and
// repeating group headers put on each page as it starts.

namespace r20::engine {

void Generator::Private::emitMarker()
{
    Slice marker;
    marker.newPageBefore = true;
    marker.mainRow = currentMainRow();
    emitStrip(std::move(marker));
}

void Generator::Private::emitStrip(Slice s)
{
    s.mainRow = currentMainRow();
    // Markers and other blank strips stay out of the capture, so they don't upset openGroup()'s
    // test for a header of exactly one strip. The copy has to be taken before s is moved below.
    if (captured && (s.height > kEps || !s.items.empty()))
        captured->push_back(s);
    Entry e;
    e.slice = std::move(s);
    send(std::move(e));
}

void Generator::Private::send(Entry e)
{
    if (!buffers.empty())
        buffers.back().push_back(std::move(e));
    else
        place(std::move(e));
}

void Generator::Private::flushBlock()
{
    std::vector<Entry> block = std::move(buffers.back());
    buffers.pop_back();
    if (!buffers.empty()) {
        // Nested in another keep-together group: the outer one decides.
        for (Entry &e : block)
            buffers.back().push_back(std::move(e));
        return;
    }
    double total = 0;
    // A PushHeader entry carries a copy of a strip already in the block; counting it would add the
    // header's height twice.
    for (const Entry &e : block) {
        if (e.type == Entry::Type::Strip)
            total += e.slice.height;
    }
    if (page && !pendingNewPage && PageFitter::moveBlockToNewPage(total, bodyBottom - y, bodyBottom - bodyStart, pageEmpty()))
        pendingNewPage = true;
    for (Entry &e : block)
        place(std::move(e));
}

void Generator::Private::put(const Slice &s, double top)
{
    const PageSetup &ps = report.page;
    auto &items = page->items();
    for (const DisplayItem &src : s.items) {
        DisplayItem it = src;
        it.x += float(ps.marginLeft);
        it.y += float(ps.marginTop + top);
        // The flag has to be cleared before align is compared. The box then shrinks to the number:
        // with x 100, w 30 and a text 4 wide, right alignment gives x 126, centre 113.
        if (it.kind == DisplayItem::Kind::Text && (it.align & kPageNumberFlag)) {
            it.align &= ~kPageNumberFlag;
            it.text = QString::number(page->number());
            const QFont &f = resources->font(it.resource);
            const double w = measurer.width(f, it.text);
            const double right = it.x + it.w;
            if (it.align == quint8(HAlign::Right))
                it.x = float(right - w);
            else if (it.align == quint8(HAlign::Center))
                it.x = float(it.x + (it.w - w) / 2);
            it.w = float(w);
        }
        items.push_back(std::move(it));
    }
}

void Generator::Private::place(Entry e)
{
    if (e.type == Entry::Type::PushHeader) {
        reprintHeaders.push_back(std::move(e.slice));
        return;
    }
    if (e.type == Entry::Type::PopHeader) {
        if (!reprintHeaders.empty())
            reprintHeaders.pop_back();
        return;
    }
    Slice s = std::move(e.slice);
    if (s.newPageBefore && page && !pageEmpty())
        pendingNewPage = true;
    // Tested after newPageBefore, so a marker leaves its break pending until a strip that prints
    // arrives.
    if (s.height <= kEps && s.items.empty())
        return;
    if (!page || pendingNewPage)
        startPage(s.mainRow);
    for (;;) {
        const double remaining = bodyBottom - y;
        if (pageEmpty() && remaining <= kEps) {
            // Header and footer leave no room: print over rather than loop.
            put(s, y);
            y += s.height;
            return;
        }
        switch (PageFitter::decide(s.height, remaining, pageEmpty(), s.splittable)) {
        case PageFitter::Decision::Place:
            put(s, y);
            y += s.height;
            return;
        case PageFitter::Decision::NewPage:
            startPage(s.mainRow);
            continue;
        case PageFitter::Decision::Split: {
            const auto cut = PageFitter::cutPosition(s, remaining, pageEmpty());
            if (!cut) {
                startPage(s.mainRow);
                continue;
            }
            auto parts = PageFitter::split(s, *cut);
            put(parts.first, y);
            y += parts.first.height;
            if (parts.second.height <= kEps && parts.second.items.empty())
                return;
            // The rest goes round the loop again and may be split once more on the next page.
            s = std::move(parts.second);
            startPage(s.mainRow);
            continue;
        }
        }
    }
}

void Generator::Private::startPage(int mainRow)
{
    // Must come first: it prints the old page's footer, replaced below, and raises finishedPages,
    // which numbers the new page.
    if (page)
        finishPage();
    page = std::make_unique<Page>(finishedPages + 1, resources);
    page->items().reserve(512);
    pendingNewPage = false;
    const double printable = report.page.printableHeight();
    Slice header = layoutPageBand(report.pageHeader, mainRow);
    // Laid out now because its height limits the body: printable 277, header 20, footer 10 and a
    // repeated header of 8 give bodyStart 28 and bodyBottom 267.
    footer = layoutPageBand(report.pageFooter, mainRow);
    put(header, 0);
    y = header.height;
    bodyBottom = printable - footer.height;
    for (const Slice &h : reprintHeaders) {
        put(h, y);
        y += h.height;
    }
    // Repeated headers lie above bodyStart, so pageEmpty() holds until body content is placed.
    bodyStart = y;
}

void Generator::Private::finishPage()
{
    put(footer, report.page.printableHeight() - footer.height);
    page->items().shrink_to_fit();
    ++finishedPages;
    if (options.pageFinished)
        options.pageFinished(std::move(*page));
    else
        doc->pages.push_back(std::move(*page));
    page.reset();
    if (options.progress)
        options.progress(finishedPages);
    // Thrown only after the page is handed over and reset, so cancelling leaves no page half open.
    if (options.cancelRequested && options.cancelRequested())
        throw Cancelled{};
}

} // namespace r20::engine
