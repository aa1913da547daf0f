/*
 * Builds each rule from the shell's path-part helpers on the strings alone, without touching the
 * disk.
 */
#include "editor/link_paths.h"

#include "shell/path_parts.h"

#include <algorithm>

namespace quillet {

std::wstring LinkLabel(const std::wstring& linkFile)
{
    return WithoutExtension(ExtractFileName(linkFile));
}

std::wstring LinkLocation(const std::wstring& linkFile)
{
    return ParentFolder(linkFile);
}

bool IsLinkFileName(const std::wstring& path)
{
    std::wstring ext = FileExtension(path);
    for (wchar_t& c : ext)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return ext == L".lnk";
}

TSaveTarget SaveTargetFor(const std::wstring& chosen)
{
    return {ExtractFilePath(chosen), WithoutExtension(ExtractFileName(chosen))};
}

void PutRecentFirst(std::vector<std::wstring>& recent, const std::wstring& linkFile)
{
    const auto found = std::find(recent.begin(), recent.end(), linkFile);
    // std::rotate moves the found entry to the front and shifts the ones before it down by one:
    // {a, b, c} with c gives {c, a, b}.
    if (found != recent.end())
        std::rotate(recent.begin(), found, found + 1);
    else
        recent.insert(recent.begin(), linkFile);
}

} // namespace quillet
