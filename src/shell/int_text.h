#pragma once
// Whole numbers written in decimal, as the launch line and the copy names carry them. Portable.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillet {

// An optional sign followed by decimal digits, within the 32-bit signed range; anything else
// (empty text, blanks, other characters, overflow) gives no value.
inline std::optional<std::int32_t> ParseInt32(std::wstring_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
        if (value > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace quillet
