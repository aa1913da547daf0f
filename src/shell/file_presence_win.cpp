#include "shell/file_presence.h"

#include "shell/long_path_win.h"

#include <windows.h>

namespace quillet {

namespace {
std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size)
        return path;
    full.resize(n);
    return full;
}
} // namespace

TPresenceResult ProbePath(const std::wstring& path)
{
    if (path.empty())
        return {TPresence::Missing, ERROR_FILE_NOT_FOUND};
    const DWORD attr = GetFileAttributesW(FileCallPath(path).c_str());
    if (attr != INVALID_FILE_ATTRIBUTES)
        return {(attr & FILE_ATTRIBUTE_DIRECTORY) ? TPresence::Folder : TPresence::File, 0};
    const DWORD error = GetLastError();
    bool rootThere = false;
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::wstring root = PresenceRoot(FullPath(path));
        rootThere = !root.empty() && GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
    }
    return {PresenceOfError(error, rootThere), error};
}

} // namespace quillet
