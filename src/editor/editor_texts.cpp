#include "editor/editor_texts.h"

#include <iterator>

namespace quillet {

std::wstring DialogFilter(const wchar_t* filter)
{
    std::wstring out(filter);
    for (wchar_t& c : out)
        if (c == L'|')
            c = L'\0';
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

std::wstring AboutText()
{
    static const wchar_t* const kLines[] = {
        L"Quillet",
        L"",
        L"Copyright (c) 2026 The Quillet developers",
        L"All rights reserved.",
        L"",
        L"",
        L"Select a shortcut of desired application (via Open or drag & drop).",
        L"Then select a data file you want to backup.",
        L"Save the shortcut and that's all.",
        L"",
        L"From now the data will be backed up on each application start.",
    };
    std::wstring text;
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += kLines[i];
    }
    return text;
}

} // namespace quillet
