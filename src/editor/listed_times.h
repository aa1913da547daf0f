#pragma once
// When the Restore list shows a copy's seconds. Portable.
#include <span>
#include <vector>

namespace quillet {

// A listed copy's local time of last change, as far as the list shows it without seconds.
struct TListedMinute {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    friend bool operator==(const TListedMinute&, const TListedMinute&) = default;
};

// For each listed copy, whether its time shows seconds: exactly when another listed copy shares its
// minute, so that copies made within one minute are told apart by more than their size.
std::vector<bool> SecondsShown(std::span<const TListedMinute> times);

} // namespace quillet
