#pragma once
// Whether a path names an existing file (not a folder) or an existing folder (Windows only).
#include <string>

#include "shell/long_path_win.h"

#include <windows.h>

namespace quillet {

inline bool IsFile(const std::wstring& path)
{
    const DWORD attr = GetFileAttributesW(FileCallPath(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool IsFolder(const std::wstring& path)
{
    const DWORD attr = GetFileAttributesW(FileCallPath(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace quillet
