#include "editor/listed_times.h"

#include <algorithm>
#include <tuple>

namespace quillet {

namespace {

auto Key(const TListedMinute& t)
{
    return std::tie(t.year, t.month, t.day, t.hour, t.minute);
}

} // namespace

std::vector<bool> SecondsShown(std::span<const TListedMinute> times)
{
    // Sorted once, so that a history folder of thousands of copies costs no more than its sorting.
    std::vector<TListedMinute> sorted(times.begin(), times.end());
    const auto less = [](const TListedMinute& a, const TListedMinute& b) { return Key(a) < Key(b); };
    std::sort(sorted.begin(), sorted.end(), less);
    std::vector<bool> shown(times.size(), false);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), times[i], less);
        shown[i] = last - first > 1;
    }
    return shown;
}

} // namespace quillet
