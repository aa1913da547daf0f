#pragma once
// Small text helpers, the one home for them: trimming and letter case. Portable; letter case maps
// through the platform on Windows.
#include <string>
#include <string_view>

namespace quillet {

// Drops every character of code 32 or below from both ends.
std::wstring Trim(std::wstring_view text);

// Letter case the way the platform maps it for the user's locale; comparisons without regard to case
// map both sides and then compare exactly.
std::wstring LowerCaseText(std::wstring_view text);
std::wstring UpperCaseText(std::wstring_view text);
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b);
// Equal when only the letters A to Z differ in case; every other character compares exactly.
bool SameTextIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF; the caller decides about surrogates).
void AppendUtf8(std::string& out, char32_t c);

} // namespace quillet
