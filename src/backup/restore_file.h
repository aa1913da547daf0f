#pragma once
// Putting a stored copy back over the data file (Windows only). The data file is never left
// half-written: the stored copy is copied whole under a temporary name beside the data file and
// flushed; the current data file then goes to the Recycle Bin, so that a wrong choice can be undone
// there, and the copy is moved into its place. Where no bin would keep the current data file (a
// network share, a drive without a bin), it is replaced for good only when the caller's question says
// yes; a file too big for the bin meets the shell's own warning. Otherwise nothing changes.
#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <memory>
#include <string>

namespace quillet {

enum class TRestoreResult {
    Restored,             // the previous data file is in the Recycle Bin
    RestoredPreviousGone, // the previous data file was deleted for good, as the user agreed
    RestoredNoPrevious,   // there was no data file to replace
    Failed,               // nothing changed; the thread's last error says why
    FailedPreviousInBin,  // the last move failed after the bin took the data file; last error says why
    FailedPreviousGone,   // the last move failed after the data file was deleted for good as agreed
    Cancelled,            // the progress routine stopped the copy, or the user kept the data file
};

// What became of a file offered to the Recycle Bin.
enum class TBinOutcome {
    InBin,          // the bin holds it
    NotTaken,       // there is no bin to keep it here (network share, removable drive); the file is in place
    Refused,        // the bin could not take it (in use, access denied); the file is in place, last error says why
    KeptByUser,     // the shell's own warning was answered No; the file is in place
    DeletedForGood, // the shell's own warning was answered Yes; the file is gone for good
};

// The seam to the shell's Recycle Bin; tests stand in for it.
class TRecycleBin {
public:
    virtual ~TRecycleBin() = default;
    virtual TBinOutcome Recycle(const std::wstring& path) = 0;
    // Whether a bin would be offered the file at all (asked before anything is done, so that the
    // question before a restore can say where the data file goes).
    virtual bool Keeps(const std::wstring&) const { return true; }
};

// The shell's bin. It never lets the shell delete a file for good unasked: a drive without a bin, a
// network share, or a path the shell cannot take (a "\\?\" path past MAX_PATH) gives NotTaken without
// any deletion, and a file the bin would refuse (too big) meets the shell's own warning, owned by the
// given window. The file goes through IFileOperation, whose progress sink says whether the bin took
// it; where that interface cannot do the work, through SHFileOperation.
std::unique_ptr<TRecycleBin> ShellRecycleBin(HWND owner);
TRecycleBin& SystemRecycleBin();

// What the file operation's progress sink heard of the one deletion (PostDeleteItem): whether it
// came, the deletion's result, and whether it named the item the bin made (psiNewlyCreated).
struct TDeleteReport {
    bool reported = false;
    HRESULT result = S_OK;
    bool newlyCreated = false;
};
// The progress sink that fills the report; a new object with one reference.
IFileOperationProgressSink* NewDeleteSink(TDeleteReport& report);
// What became of the file by the sink's report, whether the operation was aborted (the shell's warning
// answered No) and whether the file is still there. A file that is gone counts as in the bin only when
// the sink named the bin's item. Refused sets the last error.
TBinOutcome OutcomeOfDelete(const TDeleteReport& report, bool aborted, bool stillThere);

// Asked before the data file is replaced for good; its argument is the data file. Yes: true.
using TReplaceForGoodQuestion = std::function<bool(const std::wstring& dataFile)>;

// progress/data go to the copy (CopyFileExW); a routine that cancels ends in Cancelled. Without a
// question, a data file that the bin does not keep is never replaced (Cancelled).
TRestoreResult RestoreStoredCopy(const std::wstring& storedCopy, const std::wstring& dataFile,
                                 const TReplaceForGoodQuestion& replaceForGood = nullptr,
                                 LPPROGRESS_ROUTINE progress = nullptr, void* data = nullptr,
                                 TRecycleBin& bin = SystemRecycleBin());

} // namespace quillet
