#pragma once
// Access keys in control captions: '&' marks the letter after it ("&Source:" reads "Source:" with the S
// underlined, Alt+S its key); "&&" is a plain ampersand. Portable.
#include <string>
#include <string_view>

namespace quillet {

// The caption as it reads on screen: each marker dropped, "&&" made one '&'.
std::wstring WithoutAccessKey(std::wstring_view caption);

// The caption's access key in upper case (ASCII letters and digits), or 0 when it has none.
wchar_t AccessKeyOf(std::wstring_view caption);

} // namespace quillet
