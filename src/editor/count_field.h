#pragma once
// The count field's text and the count it stands for. Portable.
#include <string_view>

namespace quillet {

// What the count field's text gives: the count that will be used, and whether the text already
// says so (a whole number from lowest to highest, plain or in the spinner's own form with the
// locale's digit grouping, blanks around it allowed). Otherwise the field is to show the count: a
// number below the range gives lowest, one above it highest, and a text that is no whole number at
// all (empty, letters, a fraction) the spinner's position.
struct TCountReading {
    int count = 0;
    bool textStands = false;
};
TCountReading ReadCountText(std::wstring_view text, int position, wchar_t groupSeparator, int lowest, int highest);

} // namespace quillet
