// Backup now, the Restore list and the restore of a chosen copy.
#include "editor/frm_quillet.h"

#include "backup/backup_plan.h"
#include "backup/copy_store.h"
#include "widgets/copy_progress.h"
#include "editor/editor_texts.h"
#include "backup/restore_file.h"
#include "shell/file_exists.h"
#include "shell/locale_text.h"
#include "shell/path_parts.h"
#include "shell/shell_execute.h"

namespace quillet {

// The hourglass while a copy runs on the window's thread; the default cursor comes back however
// the copy ends. The form keeps showing it while the copy lets messages through.
class TBusyCursor {
public:
    explicit TBusyCursor(TfrmQuillet& form) : form_(form)
    {
        form_.FBusy = true;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    }
    ~TBusyCursor()
    {
        form_.FBusy = false;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TfrmQuillet& form_;
};

int TfrmQuillet::BackupCount() const
{
    return Checked(TCtl::rbBOne) ? 0 : CountPosition();
}

int TfrmQuillet::ShowBox(const TBoxText& box)
{
    UINT flags = MB_OK | MB_ICONINFORMATION;
    if (box.kind == TBoxKind::Warning)
        flags = MB_OK | MB_ICONWARNING;
    else if (box.kind == TBoxKind::Question)
        flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON1;
    else if (box.kind == TBoxKind::RiskyQuestion)
        flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    return MessageBoxW(Handle(), box.text.c_str(), kAppTitle, flags);
}

void TfrmQuillet::acBackupExecute()
{
    const std::wstring source = Text(TCtl::edBSrc), dest = Text(TCtl::edBDest);
    const int count = BackupCount();
    std::wstring copyPath;
    TBackupOutcome outcome = TBackupOutcome::Failed;
    bool cancelled = false;
    DWORD error = ERROR_SUCCESS;
    if (IsFile(source)) {
        TBusyCursor busy(*this);
        const std::wstring where = count <= 0 ? SimpleCopyPath(source, dest) : HistoryFolder(source, dest);
        TCopyProgress progress(Handle(), kProgressBackupTitle, ProgressFromLine(source), ProgressToLine(where),
                               kProgressCancel);
        TCopyStore store(source, dest, count);
        outcome = store.Backup(&TCopyProgress::Routine, &progress);
        error = GetLastError();
        copyPath = store.CopyPath();
        cancelled = outcome == TBackupOutcome::Failed && progress.Cancelled();
    } else {
        // Nothing was tried: the box names the real reason, not whatever an earlier call left.
        error = ERROR_FILE_NOT_FOUND;
    }
    if (outcome == TBackupOutcome::Written)
        ShowBox(BackupSucceededBox(source, copyPath));
    else if (outcome == TBackupOutcome::Unchanged)
        ShowBox(BackupUnchangedBox(source, copyPath));
    else if (cancelled)
        ShowBox(BackupCancelledBox(source, copyPath));
    else
        ShowBox(BackupFailedBox(source, copyPath, SysErrorMessage(error)));
}

void TfrmQuillet::acRestoreExecute()
{
    const HMENU menu = pumRestore_.Get();
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    FRestoreItems.clear();

    // Newest first; each item names its copy, its date and its size, and stands for its path.
    std::vector<TStoredCopy> copies = TCopyStore(Text(TCtl::edBSrc), Text(TCtl::edBDest), BackupCount()).List();
    if (copies.empty()) {
        ShowBox(NothingToRestoreBox());
        return;
    }
    const std::size_t most = kCmdRestoreLast - kCmdRestoreFirst + 1;
    if (copies.size() > most)
        copies.resize(most);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const TStoredCopy& copy = copies[i];
        const std::wstring text = MenuText(
            RestoreItemText(ExtractFileName(copy.path), LocalDateTimeText(copy.lastWrite), ByteSizeText(copy.size)));
        AppendMenuW(menu, MF_STRING, kCmdRestoreFirst + static_cast<UINT_PTR>(i), text.c_str());
        FRestoreItems.push_back(copy.path);
    }
    // The menu opens at the button's lower-left corner while the button looks pressed; the chosen
    // item's command arrives after it has closed.
    Glow(TCtl::agbRestore)->DropDown();
}

void TfrmQuillet::miRestoreClick(int restoreIndex)
{
    if (restoreIndex < 0 || restoreIndex >= static_cast<int>(FRestoreItems.size()))
        return;
    const std::wstring copy = FRestoreItems[static_cast<std::size_t>(restoreIndex)];
    const std::wstring dataFile = Text(TCtl::edBSrc);
    if (dataFile.empty()) {
        ShowBox(RestoreWithoutSourceBox());
        return;
    }
    if (!IsFile(copy)) {
        ShowBox(StoredCopyMissingBox(copy));
        return;
    }
    if (ShowBox(RestoreQuestionBox(copy, dataFile)) != IDYES)
        return;

    TRestoreResult result;
    DWORD error;
    {
        TBusyCursor busy(*this);
        TCopyProgress progress(Handle(), kProgressRestoreTitle, ProgressFromLine(copy), ProgressToLine(dataFile),
                               kProgressCancel);
        // Asked only where the Recycle Bin cannot keep the data file; the progress window goes first.
        const auto replaceForGood = [&](const std::wstring&) {
            progress.Close();
            return ShowBox(RestoreReplaceForGoodBox(copy, dataFile)) == IDYES;
        };
        result = RestoreStoredCopy(copy, dataFile, replaceForGood, &TCopyProgress::Routine, &progress);
        error = GetLastError();
    }
    switch (result) {
    case TRestoreResult::Restored:
        ShowBox(RestoreSucceededBox(copy, dataFile, TPreviousFile::InBin));
        break;
    case TRestoreResult::RestoredPreviousGone:
        ShowBox(RestoreSucceededBox(copy, dataFile, TPreviousFile::DeletedForGood));
        break;
    case TRestoreResult::RestoredNoPrevious:
        ShowBox(RestoreSucceededBox(copy, dataFile, TPreviousFile::None));
        break;
    case TRestoreResult::Cancelled:
        ShowBox(RestoreCancelledBox(copy, dataFile));
        break;
    case TRestoreResult::Failed:
        ShowBox(RestoreFailedBox(copy, dataFile, SysErrorMessage(error), TPreviousFile::None));
        break;
    case TRestoreResult::FailedPreviousInBin:
        ShowBox(RestoreFailedBox(copy, dataFile, SysErrorMessage(error), TPreviousFile::InBin));
        break;
    case TRestoreResult::FailedPreviousGone:
        ShowBox(RestoreFailedBox(copy, dataFile, SysErrorMessage(error), TPreviousFile::DeletedForGood));
        break;
    }
}

} // namespace quillet
