/*
 * Splits path text at its last backslash or colon, with no file-system access. Forward slashes are
 * not treated as separators here, so only backslash paths split as described.
 */
#include "shell/path_parts.h"

namespace quillet {
namespace {

std::size_t NameStart(const std::wstring& path)
{
    // "C:b.db" splits after the colon, so its name is "b.db".
    const std::size_t sep = path.find_last_of(L"\\:");
    return sep == std::wstring::npos ? 0 : sep + 1;
}

std::size_t ExtensionStart(const std::wstring& path)
{
    // Finding the last of the three characters rejects a dot that sits in a folder name:
    // "C:\a.b\c" has no extension, while "x." gives ".".
    const std::size_t dot = path.find_last_of(L".\\:");
    if (dot == std::wstring::npos || path[dot] != L'.')
        return std::wstring::npos;
    return dot;
}

} // namespace

std::wstring ExtractFilePath(const std::wstring& path)
{
    return path.substr(0, NameStart(path));
}

std::wstring ExtractFileName(const std::wstring& path)
{
    return path.substr(NameStart(path));
}

std::wstring ParentFolder(const std::wstring& path)
{
    std::wstring folder = ExtractFilePath(path);
    // Only one backslash is removed, so "C:\b.db" gives "C:".
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::wstring WithFinalBackslash(const std::wstring& folder)
{
    return !folder.empty() && folder.back() == L'\\' ? folder : folder + L'\\';
}

std::wstring FolderToMakeCurrent(const std::wstring& folder)
{
    // Only exactly two characters count as a bare drive; "C:x" stays as it is.
    const bool bareDrive = folder.size() == 2 && folder[1] == L':' &&
                           ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z'));
    return bareDrive ? folder + L'\\' : folder;
}

std::wstring DriveRooted(const std::wstring& folder)
{
    const bool onDrive = folder.size() >= 2 && folder[1] == L':' &&
                         ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z'));
    // "E:" has nothing after the colon, so it gives "E:\"; "E:/x" and "E:\x" stay as they are.
    if (!onDrive || (folder.size() > 2 && (folder[2] == L'\\' || folder[2] == L'/')))
        return folder;
    return folder.substr(0, 2) + L'\\' + folder.substr(2);
}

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

} // namespace quillet
