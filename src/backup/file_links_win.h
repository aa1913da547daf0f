#pragma once
// Symbolic links under a copy's name (Windows only). Anyone who may write to a shared history folder can
// leave one there, and every read follows it: a link is never a copy, so that no file it points to is
// ever listed, compared, fingerprinted or restored over the data file. Other reparse points stay copies
// (a sync client's online-only files carry its own tags).
#include "shell/unique_handle.h"

#include <windows.h>

#include <string>

namespace quillet {

// Whether a directory search's entry is a symbolic link (the search gives its reparse tag in dwReserved0).
bool IsSymbolicLink(const WIN32_FIND_DATAW& found);

// Opens an existing stored copy, never through a symbolic link: the entry itself is opened and its tag
// read on that handle, so that a link put in the copy's place after the listing is never read. A link
// fails with ERROR_FILE_NOT_FOUND, as a copy that is gone; a folder fails as CreateFileW fails it.
UniqueFile OpenStoredCopy(const std::wstring& path, DWORD access, DWORD share, DWORD flags = 0);

// Whether a stored copy is there to be read: a file, and no symbolic link.
bool IsStoredCopy(const std::wstring& path);

} // namespace quillet
