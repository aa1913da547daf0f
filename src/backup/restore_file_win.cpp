#include "backup/restore_file.h"

#include "backup/staged_file.h"

#include <shellapi.h>

namespace quillet {

bool MoveToRecycleBin(const std::wstring& path)
{
    // The list of paths ends in two zeros.
    const std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NO_UI;
    const int result = SHFileOperationW(&op);
    if (result != 0 || op.fAnyOperationsAborted)
        return false;
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

TRestoreResult RestoreStoredCopy(const std::wstring& storedCopy, const std::wstring& dataFile,
                                 LPPROGRESS_ROUTINE progress, void* data)
{
    // The system's own copy refuses a read-only or a folder target with "access denied"; a move
    // (and Wine's copy) would not, so the checks are made here.
    const DWORD attributes = GetFileAttributesW(dataFile.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return TRestoreResult::Failed;
    }
    if (RefusedAsReadOnly(dataFile))
        return TRestoreResult::Failed;

    TStagedFile staged(dataFile);
    if (!staged.CopyFrom(storedCopy, progress, data))
        return GetLastError() == ERROR_REQUEST_ABORTED ? TRestoreResult::Cancelled : TRestoreResult::Failed;
    if (!staged.Flush())
        return TRestoreResult::Failed;

    // Only now, with the stored copy whole on disk, is the current data file given up.
    const bool inBin = attributes != INVALID_FILE_ATTRIBUTES && MoveToRecycleBin(staged.TargetPath());
    if (!staged.Commit())
        return inBin ? TRestoreResult::FailedPreviousInBin : TRestoreResult::Failed;
    return TRestoreResult::Restored;
}

} // namespace quillet
