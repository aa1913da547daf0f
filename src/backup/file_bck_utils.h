#pragma once
// FileBckUtils: the simple .bak copy and numbered copies in a history folder, as thin entry points
// over the copy store (copy_store.h). Windows only.
#include "backup/copy_store.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quillet {

// progress/progressData go to the copy's CopyFileExW: a routine that cancels fails the copy with
// ERROR_REQUEST_ABORTED, and nothing is rotated. A data file that its newest copy already holds
// makes no copy, nor does an empty one whose newest copy is not empty: the result is true and copyPath
// names that copy.
bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly,
                  LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
// With list: adds the stored copies to it (newest first, together at the top) and touches no file; the
// copies are found by the data file's name alone, also when the data file is gone. Every path reported
// is built from the data file and destination in their full form (TCopyStore).
bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list, LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
bool BackupFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest);
void ListBackups(const std::wstring& dataFile, std::vector<std::wstring>& list, const std::wstring& dest,
                 int backupCount);

// One backup (simple or numbered, by the count) in the launcher's two steps: Capture, then Finish
// (TCopyStore's). The copy path is named from the caller's data file and destination.
class TBackupInProgress {
public:
    TBackupInProgress();
    ~TBackupInProgress();
    TBackupInProgress(const TBackupInProgress&) = delete;
    TBackupInProgress& operator=(const TBackupInProgress&) = delete;

    // Fingerprints of copies in this file for the backups captured from now on (TCopyStore's).
    void KeepFingerprintsIn(std::wstring printsFile) { printsFile_ = std::move(printsFile); }
    // False, with the failing step's last error, when the copy could not be captured. True also when
    // the data file is unchanged since its newest copy; Finish then does nothing.
    bool Capture(const std::wstring& dataFile, int backupCount, const std::wstring& dest,
                 LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
    // False, with the failing step's last error, when the copy did not go in place; nothing is
    // rotated out then.
    bool Finish();
    // Keeps the fingerprint of the copy put in place or proven equal, when one is due (TCopyStore's).
    void KeepFingerprint();
    bool Unchanged() const { return store_ && store_->Unchanged(); }
    // The captures of ended launches that Capture put in place, and those it removed as not whole
    // (TCopyStore's).
    std::vector<std::wstring> Recovered() const { return store_ ? store_->Recovered() : std::vector<std::wstring>{}; }
    std::vector<std::wstring> Unprovable() const { return store_ ? store_->Unprovable() : std::vector<std::wstring>{}; }
    // The data file is empty and its newest copy is not: nothing captured (TCopyStore's).
    bool EmptyKept() const { return store_ && store_->EmptyKept(); }
    // The newest copy could not be read to compare: the copy goes ahead, nothing is rotated.
    std::optional<TUnreadCopy> NewestUnread() const { return store_ ? store_->NewestUnread() : std::nullopt; }
    // The copy written, tried or found unchanged; empty when no copy was tried.
    const std::wstring& CopyPath() const;

private:
    std::unique_ptr<TCopyStore> store_;
    std::wstring printsFile_;
};

} // namespace quillet
