#include "backup/restore_file.h"

#include "backup/file_links_win.h"
#include "backup/retry_win.h"
#include "backup/staged_file.h"
#include "shell/com_ptr.h"
#include "shell/file_presence.h"
#include "shell/long_path.h"
#include "shell/long_path_win.h"
#include "shell/unique_handle.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <versionhelpers.h>

#include <optional>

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

// The form the shell takes: "\\?\" dropped where the path fits in MAX_PATH; empty where it does not.
std::wstring ShellPathOf(const std::wstring& path)
{
    const std::wstring shellPath = ShortPathForm(path);
    return shellPath.size() < MAX_PATH ? shellPath : std::wstring();
}

// The drive's root when a bin there would keep the file: a fixed drive whose bin answers.
std::wstring BinRoot(const std::wstring& shellPath)
{
    // The shell deletes a file for good, without a word under FOF_NO_UI, where there is no bin:
    // network shares and removable or other drives. Only a fixed drive with a bin is offered.
    if (shellPath.empty())
        return {};
    const std::wstring root = VolumeRoot(shellPath);
    if (root.empty() || GetDriveTypeW(root.c_str()) != DRIVE_FIXED)
        return {};
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    if (FAILED(SHQueryRecycleBinW(root.c_str(), &info)))
        return {};
    return root;
}

class TDeleteSink final : public IFileOperationProgressSink {
public:
    explicit TDeleteSink(TDeleteReport& report) : report_(report) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
            *object = static_cast<IFileOperationProgressSink*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT result, IShellItem* newlyCreated) override
    {
        // The bin's item is named only when the file went there; null when it was deleted for good.
        report_.reported = true;
        report_.result = result;
        report_.newlyCreated = newlyCreated != nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    TDeleteReport& report_;
    LONG refs_ = 1;
};

// The deletion through IFileOperation; nothing when that interface cannot do the work (Wine's methods
// are stubs), before anything was deleted.
std::optional<TBinOutcome> RecycleByFileOperation(const std::wstring& shellPath, HWND owner)
{
    const ComScope com;
    if (!com.Usable())
        return std::nullopt;
    ComPtr<IFileOperation> op;
    if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation, op.PutVoid())))
        return std::nullopt;
    // Windows 8 and later recycle by FOFX_RECYCLEONDELETE; Windows 7 by FOF_ALLOWUNDO. No window but
    // the shell's own warning when it would delete the file for good instead (too big for the bin).
    const DWORD flags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING |
                        (IsWindows8OrGreater() ? FOFX_RECYCLEONDELETE : FOF_ALLOWUNDO);
    if (FAILED(op->SetOperationFlags(flags)))
        return std::nullopt;
    if (owner && FAILED(op->SetOwnerWindow(owner)))
        return std::nullopt;
    ComPtr<IShellItem> item;
    if (FAILED(SHCreateItemFromParsingName(shellPath.c_str(), nullptr, IID_IShellItem, item.PutVoid())))
        return std::nullopt;
    TDeleteReport report;
    ComPtr<IFileOperationProgressSink> sink;
    *sink.Put() = NewDeleteSink(report);
    DWORD cookie = 0;
    if (FAILED(op->Advise(sink.Get(), &cookie)))
        return std::nullopt;
    if (FAILED(op->DeleteItem(item.Get(), nullptr))) {
        op->Unadvise(cookie);
        return std::nullopt;
    }
    const HRESULT performed = op->PerformOperations();
    op->Unadvise(cookie);
    BOOL aborted = FALSE;
    if (FAILED(op->GetAnyOperationsAborted(&aborted)))
        aborted = FALSE;
    const bool stillThere = Exists(shellPath);
    if (FAILED(performed) && stillThere && !report.reported && !aborted)
        return std::nullopt;
    return OutcomeOfDelete(report, aborted != FALSE, stillThere);
}

// The deletion through SHFileOperation.
TBinOutcome RecycleByShFileOperation(const std::wstring& shellPath, const std::wstring& root, HWND owner)
{
    SHQUERYRBINFO before{};
    before.cbSize = sizeof(before);
    if (FAILED(SHQueryRecycleBinW(root.c_str(), &before)))
        return TBinOutcome::NotTaken;

    // The list of paths ends in two zeros.
    const std::wstring from = shellPath + L'\0';
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No window, except the shell's own warning when it would delete the file for good instead
    // of keeping it (a file too big for the bin, a bin set to delete at once).
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    const int result = SHFileOperationW(&op);
    if (Exists(shellPath)) {
        // The shell's warning answered No; the shell may report that as a cancel code or as none.
        if (op.fAnyOperationsAborted)
            return TBinOutcome::KeptByUser;
        // The shell's own codes above 0x70 are no system errors: they say the file could not be read.
        SetLastError(result > 0 && result < 0x71 ? static_cast<DWORD>(result) : ERROR_ACCESS_DENIED);
        return TBinOutcome::Refused;
    }
    // Gone: in the bin, unless the shell's warning was answered Yes; the bin then holds no more
    // items than before. This interface cannot tell more; never claim the bin when that cannot be told.
    SHQUERYRBINFO after{};
    after.cbSize = sizeof(after);
    if (FAILED(SHQueryRecycleBinW(root.c_str(), &after)) || after.i64NumItems <= before.i64NumItems)
        return TBinOutcome::DeletedForGood;
    return TBinOutcome::InBin;
}

class TShellRecycleBin final : public TRecycleBin {
public:
    explicit TShellRecycleBin(HWND owner) : owner_(owner) {}

    TBinOutcome Recycle(const std::wstring& path) override
    {
        const std::wstring shellPath = ShellPathOf(path);
        const std::wstring root = BinRoot(shellPath);
        if (root.empty())
            return TBinOutcome::NotTaken;
        if (const std::optional<TBinOutcome> outcome = RecycleByFileOperation(shellPath, owner_))
            return *outcome;
        return RecycleByShFileOperation(shellPath, root, owner_);
    }

    bool Keeps(const std::wstring& path) const override { return !BinRoot(ShellPathOf(path)).empty(); }

private:
    HWND owner_;
};

} // namespace

IFileOperationProgressSink* NewDeleteSink(TDeleteReport& report)
{
    return new TDeleteSink(report);
}

TBinOutcome OutcomeOfDelete(const TDeleteReport& report, bool aborted, bool stillThere)
{
    if (stillThere) {
        if (aborted)
            return TBinOutcome::KeptByUser;
        const HRESULT failure = report.reported ? report.result : E_FAIL;
        SetLastError(HRESULT_FACILITY(failure) == FACILITY_WIN32 ? HRESULT_CODE(failure) : ERROR_ACCESS_DENIED);
        return TBinOutcome::Refused;
    }
    return report.reported && SUCCEEDED(report.result) && report.newlyCreated ? TBinOutcome::InBin
                                                                               : TBinOutcome::DeletedForGood;
}

std::unique_ptr<TRecycleBin> ShellRecycleBin(HWND owner)
{
    return std::make_unique<TShellRecycleBin>(owner);
}

TRecycleBin& SystemRecycleBin()
{
    static TShellRecycleBin bin(nullptr);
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
