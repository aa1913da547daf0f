#include "shell/text_utils.h"

#include <cstdint>

namespace quillet {

std::wstring Trim(std::wstring_view text)
{
    // Natively wchar_t is signed: compare the codes as unsigned.
    const auto blank = [](wchar_t c) { return static_cast<std::uint32_t>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::wstring(text);
}

bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return LowerCaseText(a) == LowerCaseText(b);
}

} // namespace quillet
