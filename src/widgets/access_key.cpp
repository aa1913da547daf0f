/*
 * Reads the '&' markup of a caption: WithoutAccessKey strips the markers for display, AccessKeyOf
 * finds the marked character; both treat "&&" as a literal ampersand.
 */
#include "widgets/access_key.h"

namespace quillet {

std::wstring WithoutAccessKey(std::wstring_view caption)
{
    std::wstring out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A lone '&' at the end has nothing after it and is kept: "Save&" stays "Save&".
        if (caption[i] == L'&' && i + 1 < caption.size())
            ++i; // "&&" keeps its second '&', "&x" its letter
        out += caption[i];
    }
    return out;
}

wchar_t AccessKeyOf(std::wstring_view caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&')
            continue;
        const wchar_t key = caption[i + 1];
        if (key != L'&')
            return (key >= L'a' && key <= L'z') ? static_cast<wchar_t>(key - L'a' + L'A') : key;
        ++i;
    }
    return 0;
}

} // namespace quillet
