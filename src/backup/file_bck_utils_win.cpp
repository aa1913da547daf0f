#include "backup/file_bck_utils.h"

#include "backup/backup_plan.h"
#include "backup/staged_file.h"
#include "shell/file_exists.h"
#include "shell/long_path_win.h"
#include "shell/path_parts.h"

#include <windows.h>

namespace quillet {

bool ForceFolders(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty())
        return false;
    if (IsFolder(folder))
        return true;
    const std::wstring parent = ParentFolder(folder);
    if (!parent.empty()) {
        // A drive ("C:") or a share root ("\\server\share") is never created.
        const bool isRoot = parent.size() == 2 && parent[1] == L':';
        if (!isRoot && parent != folder && !IsFolder(parent))
            ForceFolders(parent);
    }
    return CreateDirectoryW(FileCallPath(folder).c_str(), nullptr) || IsFolder(folder);
}

namespace {

// Feeds every entry of the history folder that counts to the plan and, with a list, puts each at the
// top of the list. Returns whether anything was listed.
bool SearchHistory(const std::wstring& history, const std::wstring& dataFile, TNumberingPlan& plan,
                   std::vector<std::wstring>* list)
{
    bool listed = false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(FileCallPath(HistorySearchPattern(history, dataFile)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        // Files of every kind count, read-only, hidden and system ones included; folders do not.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (list) {
            list->insert(list->begin(), history + found.cFileName);
            listed = true;
        }
        plan.AddEntry(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return listed;
}

} // namespace

TBackupInProgress::TBackupInProgress() = default;
TBackupInProgress::~TBackupInProgress() = default;

bool TBackupInProgress::Capture(const std::wstring& dataFile, int backupCount, const std::wstring& dest,
                                LPPROGRESS_ROUTINE progress, void* progressData)
{
    staged_.reset();
    copyPath_.clear();
    rotatedOut_.clear();
    if (!IsFile(dataFile))
        return false;

    std::wstring rotatedOut;
    if (backupCount <= 0) {
        copyPath_ = SimpleCopyPath(dataFile, dest);
        if (!dest.empty())
            ForceFolders(dest);
    } else {
        const std::wstring history = HistoryFolder(dataFile, dest);
        ForceFolders(history);
        // The search and numbering come before the new copy exists, so it is never among the entries.
        TNumberingPlan plan;
        SearchHistory(history, dataFile, plan, nullptr);
        const auto number = plan.NewNumber();
        if (!number) {
            // Every number above the highest copy is taken: writing would overwrite an older copy.
            SetLastError(ERROR_ARITHMETIC_OVERFLOW);
            return false;
        }
        copyPath_ = NumberedCopyPath(history, dataFile, *number);
        if (plan.RotationDue(backupCount))
            rotatedOut = NumberedCopyPath(history, dataFile, plan.Lowest());
    }
    // Absolute from here on: the launcher changes the current folder before Finish.
    rotatedOut_ = AbsolutePath(rotatedOut);
    // Writing the copy first removes the temporary file that a launch ended in the middle of its
    // copy (power cut, process ended) left here; one whose process still runs is never touched.
    staged_ = std::make_unique<TStagedFile>(copyPath_);
    if (!staged_->CopyFrom(dataFile, progress, progressData)) {
        staged_.reset(); // keeps the copy's error
        return false;
    }
    return true;
}

bool TBackupInProgress::Finish()
{
    if (!staged_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The new copy is on disk before it replaces the old one, and in place before the rotation
    // gives up the lowest: a failed or interrupted step never costs an old copy.
    const bool inPlace = staged_->Flush() && staged_->Commit();
    staged_.reset(); // keeps the failing step's error
    if (!inPlace)
        return false;
    if (!rotatedOut_.empty() && IsFile(rotatedOut_))
        DeleteFileForce(rotatedOut_);
    // The result is the copy's; the deletion must not leave its error code behind.
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly,
                  LPPROGRESS_ROUTINE progress, void* progressData)
{
    copyPath.clear();
    if (!IsFile(dataFile))
        return false;
    if (checkOnly) {
        copyPath = SimpleCopyPath(dataFile, dest);
        return IsFile(copyPath);
    }
    TBackupInProgress backup;
    const bool ok = backup.Capture(dataFile, 0, dest, progress, progressData) && backup.Finish();
    copyPath = backup.CopyPath();
    return ok;
}

bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list, LPPROGRESS_ROUTINE progress, void* progressData)
{
    copyPath.clear();
    if (backupCount <= 0) {
        const bool ok = SimpleBackup(dataFile, copyPath, dest, list != nullptr, progress, progressData);
        if (ok && list)
            list->push_back(copyPath);
        return ok;
    }
    if (!IsFile(dataFile))
        return false;
    if (list) {
        TNumberingPlan plan;
        return SearchHistory(HistoryFolder(dataFile, dest), dataFile, plan, list);
    }
    TBackupInProgress backup;
    const bool ok = backup.Capture(dataFile, backupCount, dest, progress, progressData) && backup.Finish();
    copyPath = backup.CopyPath();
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
    if (backupCount <= 0) {
        std::wstring copyPath;
        if (SimpleBackup(dataFile, copyPath, dest, true))
            list.push_back(copyPath);
        return;
    }
    std::wstring copyPath;
    BackupFileEx(dataFile, copyPath, backupCount, dest, &list);
}

} // namespace quillet
