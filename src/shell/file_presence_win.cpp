#include "shell/file_presence.h"

#include "shell/long_path_win.h"

#include <windows.h>

namespace quillet {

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
        const std::wstring root = PresenceRoot(FullPathName(path));
        rootThere = !root.empty() && GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR;
    }
    return {PresenceOfError(error, rootThere), error};
}

} // namespace quillet
