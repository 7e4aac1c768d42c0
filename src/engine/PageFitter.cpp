/*
 * Decides whether a strip of output fits the current page, moves on or is divided, and does the
 * dividing. No state is kept between calls: the position cutPosition finds can go straight to
 * split, which builds two new slices and leaves its input unchanged. Height comparisons allow
 * kEpsilon, so rounding does not push out a strip that just fits.
 */
#include "PageFitter.h"

#include <algorithm>

namespace r20::engine {

PageFitter::Decision PageFitter::decide(double height, double remaining, bool pageEmpty, bool splittable)
{
    if (height <= remaining + kEpsilon)
        return Decision::Place;
    // Another empty page would offer no more room, so moving on could repeat forever.
    if (pageEmpty)
        return Decision::Split;
    if (splittable && remaining > kEpsilon)
        return Decision::Split;
    return Decision::NewPage;
}

bool PageFitter::moveBlockToNewPage(double total, double remaining, double emptyPageSpace, bool pageEmpty)
{
    // With 80 left and 250 on an empty page, a total of 120 moves; 300 stays, since it would not
    // fit there either.
    return !pageEmpty && total > remaining + kEpsilon && total <= emptyPageSpace + kEpsilon;
}

static bool isAtomic(const DisplayItem &it)
{
    return it.kind == DisplayItem::Kind::Text || it.kind == DisplayItem::Kind::Line;
}

std::optional<double> PageFitter::cutPosition(const Slice &slice, double available, bool force)
{
    double cut = std::min(available, slice.height);
    for (const DisplayItem &it : slice.items) {
        if (!isAtomic(it))
            continue;
        const double top = it.y;
        // A line gets no height here, so it never moves the cut.
        const double bottom = it.kind == DisplayItem::Kind::Line ? it.y : it.y + it.h;
        // With 50 available, a text at 46 of height 6 would end at 52, so the cut rises to 46.
        if (top < cut - kEpsilon && bottom > cut + kEpsilon)
            cut = top;
    }
    if (cut > kEpsilon)
        return cut;
    if (force)
        return std::min(available, slice.height);
    return std::nullopt;
}

std::pair<Slice, Slice> PageFitter::split(const Slice &slice, double cut)
{
    Slice first;
    Slice second;
    first.height = cut;
    first.mainRow = second.mainRow = slice.mainRow;
    first.newPageBefore = slice.newPageBefore;
    second.splittable = true;
    second.reprint = slice.reprint;
    for (const DisplayItem &it : slice.items) {
        if (isAtomic(it)) {
            // Only the top counts: a text crossed by a forced cut stays whole in the first part.
            if (it.y < cut - kEpsilon) {
                first.items.push_back(it);
            } else {
                DisplayItem moved = it;
                moved.y -= float(cut);
                second.items.push_back(moved);
            }
            continue;
        }
        const double top = it.y;
        const double bottom = it.y + it.h;
        if (bottom <= cut + kEpsilon) {
            first.items.push_back(it);
        } else if (top >= cut - kEpsilon) {
            DisplayItem moved = it;
            moved.y -= float(cut);
            second.items.push_back(moved);
        } else {
            // A rectangle at 10 of height 40, cut at 25, leaves 15 above and 25 below.
            DisplayItem upper = it;
            upper.h = float(cut - top);
            first.items.push_back(upper);
            DisplayItem lower = it;
            lower.y = 0;
            lower.h = float(bottom - cut);
            second.items.push_back(lower);
        }
    }
    // Tested before the reprint items are added, which would make an empty remainder look filled.
    if (second.items.empty()) {
        second.height = 0;
        return {first, second};
    }
    second.height = slice.height - cut;
    // Only what already printed above the cut repeats; an item still below
    // it prints in its own place.
    std::vector<DisplayItem> repeated;
    for (const DisplayItem &it : slice.reprint) {
        if (it.y < cut - kEpsilon)
            repeated.push_back(it);
    }
    second.items.insert(second.items.begin(), repeated.begin(), repeated.end());
    return {first, second};
}

} // namespace r20::engine
