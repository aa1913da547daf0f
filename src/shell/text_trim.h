#pragma once
// Trimming: blanks and control characters (codes 0 to 32) off both ends of a text. Portable.
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

inline std::wstring TrimControls(std::wstring_view text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<std::uint32_t>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<std::uint32_t>(text[last - 1]) <= 32)
        --last;
    return std::wstring(text.substr(first, last - first));
}

} // namespace quillet
