#pragma once

// Page-fitting arithmetic, kept apart from generation so it can be tested
// alone. Heights in millimetres.

#include "DisplayList.h"

#include <optional>
#include <utility>
#include <vector>

namespace r20::engine {

// A horizontal strip of output that is placed on a page as a unit: one
// band instance, or the part of a band above or below an inline sub-report.
// Item coordinates are relative to the strip: x from the left margin, y
// from the strip's top.
struct Slice
{
    double height = 0;
    std::vector<DisplayItem> items;
    // Repeated at the top of the continuation when the strip is split,
    // at their offsets within the strip.
    std::vector<DisplayItem> reprint;
    // Grown by stretching content: may continue on the next page instead of
    // moving whole.
    bool splittable = false;
    bool newPageBefore = false;
    int mainRow = -1; // main row current while the strip was made
};

class PageFitter
{
public:
    static constexpr double kEpsilon = 1e-6;

    enum class Decision {
        Place,
        NewPage,
        Split
    };

    // `remaining`: space left on the current page; `pageEmpty`: nothing but
    // the page header (and reprinted headers) placed yet. A strip taller
    // than an empty page is split, never moved again, so pagination always
    // progresses.
    static Decision decide(double height, double remaining, bool pageEmpty, bool splittable);

    // Keep-together block of strips with `total` height: true when it should
    // start on a new page first (it does not fit here but fits an empty page).
    static bool moveBlockToNewPage(double total, double remaining, double emptyPageSpace, bool pageEmpty);

    // Where to cut `slice` so the first part fits in `available`: no text or
    // line is cut in two (the cut moves up to the first one that would be);
    // returns nothing when that leaves nothing above the cut, unless
    // `force`, which cuts at `available` whatever it crosses.
    static std::optional<double> cutPosition(const Slice &slice, double available, bool force);

    // Splits at `cut`: items above stay, items below move up by `cut`,
    // rectangles and images crossing the cut are split in two. The second
    // part carries the reprint items at their offsets. An empty remainder
    // (no items, only trailing space) is returned with height 0.
    static std::pair<Slice, Slice> split(const Slice &slice, double cut);
};

} // namespace r20::engine
