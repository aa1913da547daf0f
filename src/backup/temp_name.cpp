#include "backup/temp_name.h"

#include "shell/text_utils.h"

namespace quillet {
namespace {

constexpr std::wstring_view kPrefix = L"~qt";
constexpr std::size_t kHostDigits = 8;

void AppendHex(std::wstring& text, std::uint32_t value, int minDigits = 1)
{
    constexpr wchar_t digits[] = L"0123456789abcdef";
    wchar_t buffer[8];
    int n = 0;
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < minDigits);
    while (n > 0)
        text += buffer[--n];
}

// Lower-case hex of 1 to maxDigits digits; without leading zeros unless fixed (the writer never
// makes them), so that each owner has exactly one name.
std::optional<std::uint32_t> ParseHex(std::wstring_view text, std::size_t maxDigits, bool fixed = false)
{
    if (text.empty() || text.size() > maxDigits || (fixed && text.size() != maxDigits) ||
        (!fixed && text.size() > 1 && text.front() == L'0'))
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

std::uint32_t HostTag(std::wstring_view computerName)
{
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : UpperCaseText(computerName)) {
        const auto unit = static_cast<std::uint32_t>(c) & 0xFFFF;
        for (std::uint32_t octet : {unit & 0xFF, unit >> 8}) {
            hash ^= octet;
            hash *= 16777619u;
        }
    }
    return hash;
}

std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint32_t serial)
{
    std::wstring name(kPrefix);
    AppendHex(name, hostTag, kHostDigits);
    AppendHex(name, processId);
    name += L'-';
    AppendHex(name, serial & 0xFFFF);
    return name;
}

std::optional<TTemporaryOwner> TemporaryFileOwner(std::wstring_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto host = ParseHex(name.substr(0, kHostDigits), kHostDigits, true);
    if (!host)
        return std::nullopt;
    name.remove_prefix(kHostDigits);
    const auto dash = name.find(L'-');
    if (dash == std::wstring_view::npos || !ParseHex(name.substr(dash + 1), 4))
        return std::nullopt;
    const auto process = ParseHex(name.substr(0, dash), 8);
    if (!process)
        return std::nullopt;
    return TTemporaryOwner{*host, *process};
}

} // namespace quillet
