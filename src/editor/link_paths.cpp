#include "editor/link_paths.h"

#include <algorithm>

namespace quillet {

namespace {

// The folder part ends at the last backslash or colon; the file-name part is the rest.
std::size_t NameStart(const std::wstring& path)
{
    const std::size_t sep = path.find_last_of(L"\\:");
    return sep == std::wstring::npos ? 0 : sep + 1;
}
std::wstring FolderPart(const std::wstring& path)
{
    return path.substr(0, NameStart(path));
}
std::wstring NamePart(const std::wstring& path)
{
    return path.substr(NameStart(path));
}

std::size_t ExtensionStart(const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return std::wstring::npos;
    return dot;
}

} // namespace

std::wstring FileExtension(const std::wstring& path)
{
    const std::size_t dot = ExtensionStart(path);
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot);
}

std::wstring WithoutExtension(const std::wstring& path)
{
    const std::size_t dot = ExtensionStart(path);
    return dot == std::wstring::npos ? path : path.substr(0, dot);
}

std::wstring LinkLabel(const std::wstring& linkFile)
{
    return WithoutExtension(NamePart(linkFile));
}

std::wstring LinkLocation(const std::wstring& linkFile)
{
    std::wstring folder = FolderPart(linkFile);
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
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
    return {FolderPart(chosen), WithoutExtension(NamePart(chosen))};
}

void PutRecentFirst(std::vector<std::wstring>& recent, const std::wstring& linkFile)
{
    const auto found = std::find(recent.begin(), recent.end(), linkFile);
    if (found != recent.end())
        std::rotate(recent.begin(), found, found + 1);
    else
        recent.insert(recent.begin(), linkFile);
}

} // namespace quillet
