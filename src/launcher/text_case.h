#pragma once
// Letter case the way the platform maps it for the user's locale; comparisons without regard
// to case map both sides and then compare exactly.
#include <string>
#include <string_view>

namespace quillet {

std::wstring LowerCaseText(std::wstring_view text);
std::wstring UpperCaseText(std::wstring_view text);
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b);

} // namespace quillet
