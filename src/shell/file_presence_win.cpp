#include "shell/file_presence.h"

#include "shell/long_path_win.h"

#include <windows.h>

namespace quillet {
namespace {

// Whether a full path names an entry right in the given drive root ("E:\\books.db" in "E:\\").
bool SameFolderAsRoot(const std::wstring& full, const std::wstring& root)
{
    return full.size() > root.size() && full.compare(0, root.size(), root) == 0 &&
           full.find_first_of(L"\\/", root.size()) == std::wstring::npos;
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
    bool rootThere = true;
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
        const std::wstring full = FullPathName(path);
        const std::wstring root = PresenceRoot(full);
        // A file's "not found" is proof enough that its folder answered, except in a drive's root.
        if (error == ERROR_PATH_NOT_FOUND || (!root.empty() && root.size() == 3 && SameFolderAsRoot(full, root)))
            rootThere = !root.empty() && GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
    }
    return {PresenceOfError(error, rootThere), error};
}

} // namespace quillet
