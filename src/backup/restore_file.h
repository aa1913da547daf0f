#pragma once
// Putting a stored copy back over the data file (Windows only). The data file is never left
// half-written: the stored copy is copied whole under a temporary name beside the data file and
// flushed; the current data file then goes to the Recycle Bin, so that a wrong choice can be
// undone there, and the copy is moved into its place. When the bin refuses the file, the move
// replaces it directly.
#include <windows.h>

#include <string>

namespace quillet {

enum class TRestoreResult {
    Restored,
    Failed,              // nothing changed; the thread's last error says why
    FailedPreviousInBin, // the last move failed after the bin took the data file; last error says why
    Cancelled,           // the progress routine stopped the copy; nothing changed
};

// progress/data go to the copy (CopyFileExW); a routine that cancels ends in Cancelled.
TRestoreResult RestoreStoredCopy(const std::wstring& storedCopy, const std::wstring& dataFile,
                                 LPPROGRESS_ROUTINE progress = nullptr, void* data = nullptr);

// Moves a file to the Recycle Bin without any window; true when it is gone from its place.
bool MoveToRecycleBin(const std::wstring& path);

} // namespace quillet
