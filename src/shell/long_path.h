#pragma once
// Paths past the old 260-character limit. Portable: the form is made from the text alone.
#include <string>

namespace quillet {

// Below this length every file call takes a path as it is (CreateDirectoryW's limit is the lowest).
constexpr std::size_t kShortPathLimit = 248;

// The "\\?\" form of an absolute path, which file calls take at any length on every Windows:
// "C:\a\b" gives "\\?\C:\a\b", "\\server\share\a" gives "\\?\UNC\server\share\a". As that form is
// taken literally, "." and ".." are resolved, "/" becomes "\" and doubled separators collapse first.
// A path already in that form or a device path ("\\.\") comes back unchanged, and so does one that is
// not absolute (relative, "C:a", "\a"), which only the current folder could complete.
std::wstring LongPathForm(const std::wstring& path);

// The form a path has without "\\?\", for the calls that do not take that form (the shell's):
// "\\?\C:\a" gives "C:\a", "\\?\UNC\server\share\a" gives "\\server\share\a"; any other path, a device
// path ("\\?\Volume{...}\", "\\.\") included, comes back unchanged.
std::wstring ShortPathForm(const std::wstring& path);

} // namespace quillet
