#include "backup/temp_name.h"

namespace quillet {
namespace {

constexpr std::wstring_view kPrefix = L"~qt";

void AppendHex(std::wstring& text, std::uint32_t value)
{
    constexpr wchar_t digits[] = L"0123456789abcdef";
    wchar_t buffer[8];
    int n = 0;
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0)
        text += buffer[--n];
}

// Lower-case hex of 1 to maxDigits digits without leading zeros (the writer never makes them),
// so that each number has exactly one name.
std::optional<std::uint32_t> ParseHex(std::wstring_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text.front() == L'0'))
        return std::nullopt;
    std::uint32_t value = 0;
    for (wchar_t c : text) {
        std::uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace

std::wstring TemporaryFileName(std::uint32_t processId, std::uint32_t serial)
{
    std::wstring name(kPrefix);
    AppendHex(name, processId);
    name += L'-';
    AppendHex(name, serial & 0xFFFF);
    return name;
}

std::optional<std::uint32_t> TemporaryFileOwner(std::wstring_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find(L'-');
    if (dash == std::wstring_view::npos || !ParseHex(name.substr(dash + 1), 4))
        return std::nullopt;
    return ParseHex(name.substr(0, dash), 8);
}

} // namespace quillet
