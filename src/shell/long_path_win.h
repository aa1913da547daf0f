#pragma once
// The path a file call gets (Windows only): paths past the old limit go in their \\?\ form, so that
// they work also where the system's long-path setting is off. Paths shown to the user never pass here.
#include "shell/long_path.h"

#include <string>

#include <windows.h>

namespace quillet {

// The system's full form of a path (from the current folder), or the path itself when it has none.
inline std::wstring FullPathName(const std::wstring& path)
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

inline std::wstring FileCallPath(const std::wstring& path)
{
    // A relative path is judged by its full length: a short name in a deep current folder passes the
    // limit too.
    const auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool absolute = (path.size() >= 3 && path[1] == L':' && isSlash(path[2])) ||
                          (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1]));
    if (path.size() < kShortPathLimit &&
        (absolute || path.size() + GetCurrentDirectoryW(0, nullptr) < kShortPathLimit))
        return path;
    return LongPathForm(FullPathName(path));
}

} // namespace quillet
