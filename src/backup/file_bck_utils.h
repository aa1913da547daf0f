#pragma once
// FileBckUtils: the simple .bak copy and numbered copies in a history folder (Windows only;
// the numbering plan is portable, in backup_plan.h).
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quillet {

class TStagedFile;

// Creates a folder with every missing parent. Relative paths are taken from the current folder.
bool ForceFolders(std::wstring folder);

// progress/progressData go to the copy's CopyFileExW: a routine that cancels fails the copy with
// ERROR_REQUEST_ABORTED, and nothing is rotated.
bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly,
                  LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
// With list: adds the stored copies to it (each at the top) and touches no file.
bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list, LPPROGRESS_ROUTINE progress = nullptr,
                  void* progressData = nullptr);
bool BackupFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest);
void ListBackups(const std::wstring& dataFile, std::vector<std::wstring>& list, const std::wstring& dest,
                 int backupCount);

// One backup (simple or numbered, by the count) in two steps, so that the unattended launch can hand
// the program to the shell in between: Capture copies the data file whole under a temporary name in
// the receiving folder; Finish flushes it, puts it in place, and only then rotates. Capture makes
// every path absolute, so the current folder may change between the steps. A capture that is never
// finished removes its temporary file. BackupFileEx without a list is Capture followed by Finish.
class TBackupInProgress {
public:
    TBackupInProgress();
    ~TBackupInProgress();
    TBackupInProgress(const TBackupInProgress&) = delete;
    TBackupInProgress& operator=(const TBackupInProgress&) = delete;

    // False, with the failing step's last error, when the copy could not be captured.
    bool Capture(const std::wstring& dataFile, int backupCount, const std::wstring& dest,
                 LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
    // False, with the failing step's last error, when the copy did not go in place; nothing is
    // rotated out then.
    bool Finish();
    // The copy written or tried, named from the caller's data file and destination; empty when no
    // copy was tried.
    const std::wstring& CopyPath() const { return copyPath_; }

private:
    std::unique_ptr<TStagedFile> staged_;
    std::wstring copyPath_;
    std::wstring rotatedOut_; // absolute; empty when the rotation deletes nothing
};

}  // namespace quillet
