#include "backup/restore_file.h"

#include "backup/file_links_win.h"
#include "backup/retry_win.h"
#include "backup/staged_file.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/unique_handle.h"

#include <shellapi.h>

#include <vector>

namespace quillet {
namespace {

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(FileCallPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The root of the volume that holds the path ("C:\", "\\server\share\", a mount point); empty when
// the system cannot tell.
std::wstring VolumeRoot(const std::wstring& path)
{
    std::vector<wchar_t> root(path.size() + MAX_PATH);
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return {};
    return root.data();
}

class TShellRecycleBin final : public TRecycleBin {
public:
    TBinOutcome Recycle(const std::wstring& path) override
    {
        // The shell deletes a file for good, without a word under FOF_NO_UI, where there is no bin:
        // network shares and removable or other drives. Only a fixed drive with a bin is offered.
        // The shell takes no path in its long form: a path past the old limit is never offered either.
        if (path.size() >= MAX_PATH)
            return TBinOutcome::NotTaken;
        const std::wstring root = VolumeRoot(path);
        if (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
            return TBinOutcome::NotTaken;
        SHQUERYRBINFO before{};
        before.cbSize = sizeof(before);
        if (FAILED(SHQueryRecycleBinW(root.c_str(), &before)))
            return TBinOutcome::NotTaken;

        // The list of paths ends in two zeros.
        const std::wstring from = path + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        // No window, except the shell's own warning when it would delete the file for good instead
        // of keeping it (a file too big for the bin, a bin set to delete at once).
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
        const int result = SHFileOperationW(&op);
        if (Exists(path)) {
            // The shell's warning answered No; the shell may report that as a cancel code or as none.
            if (op.fAnyOperationsAborted)
                return TBinOutcome::KeptByUser;
            // The shell's own codes above 0x70 are no system errors: they say the file could not be read.
            SetLastError(result > 0 && result < 0x71 ? static_cast<DWORD>(result) : ERROR_ACCESS_DENIED);
            return TBinOutcome::Refused;
        }
        // Gone: in the bin, unless the shell's warning was answered Yes; the bin then holds no more
        // items than before. Never claim the bin when that cannot be told.
        SHQUERYRBINFO after{};
        after.cbSize = sizeof(after);
        if (FAILED(SHQueryRecycleBinW(root.c_str(), &after)) || after.i64NumItems <= before.i64NumItems)
            return TBinOutcome::DeletedForGood;
        return TBinOutcome::InBin;
    }
};

} // namespace

TRecycleBin& SystemRecycleBin()
{
    static TShellRecycleBin bin;
    return bin;
}

TRestoreResult RestoreStoredCopy(const std::wstring& storedCopy, const std::wstring& dataFile,
                                 const TReplaceForGoodQuestion& replaceForGood, LPPROGRESS_ROUTINE progress, void* data,
                                 TRecycleBin& bin)
{
    // The system's own copy refuses a read-only or a folder target with "access denied"; a move
    // (and Wine's copy) would not, so the checks are made here.
    // Only a data file that is surely not there is treated as absent: one out of reach (a share that does
    // not answer, an unplugged stick) would let the move replace a file that was never offered to the bin.
    const TPresenceResult look = ProbePath(dataFile);
    if (look.presence == TPresence::Unreachable) {
        SetLastError(look.error);
        return TRestoreResult::Failed;
    }
    if (look.presence == TPresence::Folder) {
        SetLastError(ERROR_ACCESS_DENIED);
        return TRestoreResult::Failed;
    }
    const bool present = look.presence == TPresence::File;
    if (RefusedAsReadOnly(dataFile))
        return TRestoreResult::Failed;

    if (present) {
        // A data file that a program holds open cannot be given up: say so before the copy, and before
        // the shell is offered the file (Wine's shell then asks to delete it for good instead).
        const UniqueFile probe(CreateFileW(FileCallPath(dataFile).c_str(), DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
        if (!probe)
            return TRestoreResult::Failed;
    }

    // The copy is read by name: the stored copy is held open meanwhile, checked to be no symbolic link,
    // and shared with readers only, so that nothing can rename it or put a link in its place.
    UniqueFile held;
    if (!RetryWhileShared([&] {
            held = OpenStoredCopy(storedCopy, GENERIC_READ, FILE_SHARE_READ);
            return static_cast<bool>(held);
        }))
        return TRestoreResult::Failed;
    TStagedFile staged(dataFile);
    if (!staged.CopyFrom(storedCopy, progress, data))
        return GetLastError() == ERROR_REQUEST_ABORTED ? TRestoreResult::Cancelled : TRestoreResult::Failed;
    if (!staged.Flush())
        return TRestoreResult::Failed;

    // Only now, with the stored copy whole on disk, is the current data file given up.
    if (!present)
        return staged.Commit() ? TRestoreResult::RestoredNoPrevious : TRestoreResult::Failed;
    switch (bin.Recycle(staged.TargetPath())) {
    case TBinOutcome::InBin:
        return staged.Commit() ? TRestoreResult::Restored : TRestoreResult::FailedPreviousInBin;
    case TBinOutcome::DeletedForGood:
        return staged.Commit() ? TRestoreResult::RestoredPreviousGone : TRestoreResult::FailedPreviousGone;
    case TBinOutcome::KeptByUser:
        return TRestoreResult::Cancelled;
    case TBinOutcome::Refused:
        return TRestoreResult::Failed;
    case TBinOutcome::NotTaken:
        break;
    }
    // The data file is still in place: it is replaced for good only when the user says so.
    if (!replaceForGood || !replaceForGood(dataFile))
        return TRestoreResult::Cancelled;
    return staged.Commit() ? TRestoreResult::RestoredPreviousGone : TRestoreResult::Failed;
}

} // namespace quillet
