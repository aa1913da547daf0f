#include "backup/file_bck_utils.h"

#include "backup/backup_plan.h"
#include "backup/staged_file.h"
#include "shell/file_exists.h"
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
    return CreateDirectoryW(folder.c_str(), nullptr) || IsFolder(folder);
}

namespace {

// The copy is written whole under a temporary name, flushed, and then moved over the old one, so
// no copy is ever half-written, a failed copy leaves the one it was to replace as it was, and the
// new copy is on disk before anything older is given up. The copy keeps the timestamps and
// attributes of the data file. The last error on failure is the one of the step that failed.
bool WriteCopy(const std::wstring& dataFile, const std::wstring& copyPath)
{
    TStagedFile staged(copyPath);
    return staged.CopyFrom(dataFile) && staged.Flush() && staged.Commit();
}

} // namespace

bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly)
{
    copyPath.clear();
    if (!IsFile(dataFile))
        return false;
    copyPath = SimpleCopyPath(dataFile, dest);
    if (checkOnly)
        return IsFile(copyPath);
    if (!dest.empty())
        ForceFolders(dest);
    return WriteCopy(dataFile, copyPath);
}

bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list)
{
    copyPath.clear();
    if (backupCount <= 0) {
        const bool ok = SimpleBackup(dataFile, copyPath, dest, list != nullptr);
        if (ok && list)
            list->push_back(copyPath);
        return ok;
    }
    if (!IsFile(dataFile))
        return false;

    const std::wstring history = HistoryFolder(dataFile, dest);
    if (!list)
        ForceFolders(history);

    bool listed = false;
    TNumberingPlan plan;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(HistorySearchPattern(history, dataFile).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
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
    }
    if (list)
        return listed;

    const auto number = plan.NewNumber();
    if (!number) {
        // Every number above the highest copy is taken: writing would overwrite an older copy.
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return false;
    }
    copyPath = NumberedCopyPath(history, dataFile, *number);
    if (!WriteCopy(dataFile, copyPath))
        return false;
    // Rotation only once the new copy is safely in place: a failed copy never costs an old one.
    if (plan.RotationDue(backupCount)) {
        const std::wstring lowest = NumberedCopyPath(history, dataFile, plan.Lowest());
        if (IsFile(lowest))
            DeleteFileForce(lowest);
    }
    // The result is the copy's; the deletion must not leave its error code behind.
    SetLastError(ERROR_SUCCESS);
    return true;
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
