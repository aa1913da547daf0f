/*
 * Puts the backup entry points over TCopyStore, building one store per call from the data file,
 * destination and count. TBackupInProgress makes a new store on each Capture and hands it the
 * fingerprint file set before, so KeepFingerprintsIn must come first to apply. Finish,
 * KeepFingerprint and the queries forward to that store, and fail or report nothing when no
 * Capture ran. BackupFileEx sends counts of zero or less to SimpleBackup and otherwise lists the
 * numbered copies or makes one; BackupFile and ListBackups are shorthands over the two.
 */
#include "backup/file_bck_utils.h"

#include "backup/backup_plan.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"

namespace quillet {

TBackupInProgress::TBackupInProgress() = default;
TBackupInProgress::~TBackupInProgress() = default;

bool TBackupInProgress::Capture(const std::wstring& dataFile, int backupCount, const std::wstring& dest,
                                LPPROGRESS_ROUTINE progress, void* progressData)
{
    // Each Capture replaces the store, so the outcome and copy path of an earlier capture are
    // gone.
    store_ = std::make_unique<TCopyStore>(dataFile, dest, backupCount);
    store_->KeepFingerprintsIn(printsFile_);
    return store_->Capture(progress, progressData);
}

bool TBackupInProgress::Finish()
{
    if (!store_) {
        // Finish before any Capture fails with ERROR_FILE_NOT_FOUND as its last error.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return store_->Finish();
}

void TBackupInProgress::KeepFingerprint()
{
    if (store_)
        store_->KeepFingerprint();
}

const std::wstring& TBackupInProgress::CopyPath() const
{
    // A static empty string, so a reference can still be returned when there is no store.
    static const std::wstring none;
    return store_ ? store_->CopyPath() : none;
}

bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly,
                  LPPROGRESS_ROUTINE progress, void* progressData)
{
    copyPath.clear();
    TCopyStore store(dataFile, dest, 0);
    // The .bak is looked for by the data file's name alone: a data file that is gone can be restored.
    if (checkOnly) {
        // A data file path with no name part cannot name a .bak; this fails with copyPath left
        // empty.
        if (ExtractFileName(store.DataFile()).empty())
            return false;
        // In check mode copyPath is set even when no copy exists; the result alone says whether
        // the store lists one.
        copyPath = SimpleCopyPath(store.DataFile(), store.Dest());
        return !store.List().empty();
    }
    if (!IsFile(dataFile))
        return false;
    // Every outcome but Failed counts as success, and copyPath is set even on failure, naming the
    // copy tried.
    const bool ok = store.Backup(progress, progressData) != TBackupOutcome::Failed;
    copyPath = store.CopyPath();
    return ok;
}

bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list, LPPROGRESS_ROUTINE progress, void* progressData)
{
    copyPath.clear();
    if (backupCount <= 0) {
        const bool ok = SimpleBackup(dataFile, copyPath, dest, list != nullptr, progress, progressData);
        // The simple copy goes at the end of the list, while numbered copies go in at its front.
        if (ok && list)
            list->push_back(copyPath);
        return ok;
    }
    TCopyStore store(dataFile, dest, backupCount);
    if (list) {
        std::vector<std::wstring> paths;
        for (const TStoredCopy& copy : store.List())
            paths.push_back(copy.path);
        list->insert(list->begin(), paths.begin(), paths.end());
        // Listing reports whether any copy was found; copyPath stays empty.
        return !paths.empty();
    }
    if (!IsFile(dataFile))
        return false;
    const bool ok = store.Backup(progress, progressData) != TBackupOutcome::Failed;
    copyPath = store.CopyPath();
    return ok;
}

bool BackupFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    std::wstring copyPath;
    return BackupFileEx(dataFile, copyPath, backupCount, dest, nullptr);
}

void ListBackups(const std::wstring& dataFile, std::vector<std::wstring>& list, const std::wstring& dest,
                 int backupCount)
{
    std::wstring copyPath;
    if (backupCount <= 0) {
        if (SimpleBackup(dataFile, copyPath, dest, true))
            list.push_back(copyPath);
        return;
    }
    BackupFileEx(dataFile, copyPath, backupCount, dest, &list);
}

} // namespace quillet
