/*
 * Portable text helpers: trimming codes 32 and below off both ends, comparison with and without
 * regard to case, and the UTF-8 bytes of one code point. The full case comparison goes through
 * LowerCaseText, whose mapping depends on the platform build; the ASCII comparison and the encoder
 * need nothing outside this file.
 */
#include "shell/text_utils.h"

#include <cstdint>

namespace quillet {

std::wstring Trim(std::wstring_view text)
{
    // Natively wchar_t is signed: compare the codes as unsigned.
    const auto blank = [](wchar_t c) { return static_cast<std::uint32_t>(c) <= 32; };
    // Only the ends are cut: " a b\n" becomes "a b", and a text of nothing but blanks becomes
    // empty.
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

bool SameTextIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    // Each character folds to exactly one, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Example: U+20AC takes the three-byte branch and gives 0xE2, 0x82, 0xAC; U+00E9 takes the
    // two-byte one and gives 0xC3, 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace quillet
