#include "editor/count_field.h"

#include <algorithm>
#include <optional>

namespace quillet {

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The digits of a whole number: plain, or grouped by threes with the separator (the first group one
// to three digits); nothing when the text is no such number.
std::optional<std::wstring_view::size_type> CheckDigits(std::wstring_view digits, wchar_t separator)
{
    if (digits.empty())
        return std::nullopt;
    const bool grouped = separator != 0 && digits.find(separator) != std::wstring_view::npos;
    std::size_t count = 0;
    std::size_t run = 0; // digits since the last separator
    bool firstGroup = true;
    for (const wchar_t c : digits) {
        if (IsDigit(c)) {
            ++count;
            ++run;
            continue;
        }
        if (!grouped || c != separator)
            return std::nullopt;
        if (firstGroup ? (run == 0 || run > 3) : run != 3)
            return std::nullopt;
        firstGroup = false;
        run = 0;
    }
    if (grouped && run != 3)
        return std::nullopt;
    return count;
}

} // namespace

TCountReading ReadCountText(std::wstring_view text, int position, wchar_t groupSeparator, int lowest, int highest)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    std::wstring_view digits = text;
    if (!digits.empty() && (digits.front() == L'-' || digits.front() == L'+')) {
        negative = digits.front() == L'-';
        digits.remove_prefix(1);
    }
    if (!CheckDigits(digits, groupSeparator))
        return {std::clamp(position, lowest, highest), false};

    // The value, held at one above the range once it is past it: a long run of digits cannot overflow.
    long long value = 0;
    for (const wchar_t c : digits) {
        if (!IsDigit(c))
            continue;
        value = std::min<long long>(value * 10 + (c - L'0'), static_cast<long long>(highest) + 1);
    }
    if (negative)
        value = -value;
    if (value < lowest)
        return {lowest, false};
    if (value > highest)
        return {highest, false};
    return {static_cast<int>(value), true};
}

} // namespace quillet
