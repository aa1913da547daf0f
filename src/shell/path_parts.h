#pragma once
// Path parts, the one home for them. Paths are plain strings with the backslash as separator; a path's
// folder part is the text up to and including its last backslash or colon, its file-name part the rest.
// Portable.
#include <string>

namespace quillet {

std::wstring ExtractFilePath(const std::wstring& path);
std::wstring ExtractFileName(const std::wstring& path);
// The folder part without one final backslash: "C:\a\b.db" gives "C:\a", "C:\b.db" and "C:b.db" give "C:".
std::wstring ParentFolder(const std::wstring& path);
// The folder with one backslash at its end (an empty folder gives "\").
std::wstring WithFinalBackslash(const std::wstring& folder);

// The folder to make current for a startup folder: a bare drive ("C:") means that drive's root
// ("C:\"), since "C:" alone keeps whatever folder was current on drive C. Everything else as it is.
std::wstring FolderToMakeCurrent(const std::wstring& folder);
// A folder for copies taken from its drive's root when written as a bare drive ("E:" gives "E:\\") or
// relative to a drive ("E:Copies" gives "E:\\Copies"): the folder last current on that drive depends on
// whatever started the process. Everything else as it is.
std::wstring DriveRooted(const std::wstring& folder);

// The text from the last full stop to the end, when no backslash or colon follows that full stop;
// otherwise empty.
std::wstring FileExtension(const std::wstring& path);
// The path without its last extension (as above).
std::wstring WithoutExtension(const std::wstring& path);

} // namespace quillet
