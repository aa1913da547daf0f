#include "shell/text_utils.h"

#include <windows.h>

namespace quillet {
namespace {

// Linguistic casing for the user's locale. UTF-16 case mapping keeps the length, but the size
// is asked first all the same.
std::wstring MapCase(std::wstring_view text, DWORD flags)
{
    if (text.empty())
        return {};
    const int inLength = static_cast<int>(text.size());
    const int outLength = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(),
                                        inLength, nullptr, 0, nullptr, nullptr, 0);
    if (outLength <= 0) {
        // Older systems without linguistic casing: the plain character mapping.
        std::wstring result(text);
        if (flags & LCMAP_LOWERCASE)
            CharLowerBuffW(result.data(), static_cast<DWORD>(result.size()));
        else
            CharUpperBuffW(result.data(), static_cast<DWORD>(result.size()));
        return result;
    }
    std::wstring result(static_cast<std::size_t>(outLength), L'\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(), inLength, result.data(),
                  outLength, nullptr, nullptr, 0);
    return result;
}

} // namespace

std::wstring LowerCaseText(std::wstring_view text)
{
    return MapCase(text, LCMAP_LOWERCASE);
}

std::wstring UpperCaseText(std::wstring_view text)
{
    return MapCase(text, LCMAP_UPPERCASE);
}

} // namespace quillet
