#include "backup/file_bck_utils.h"

#include "backup/backup_plan.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"

#include <windows.h>

#include <atomic>

namespace quillet {
namespace {

constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Creates a folder with every missing parent. Relative paths are taken from the current folder.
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

// Takes read-only, hidden and system away so that the file can be replaced or deleted; the
// old attributes come back through Restore when the step fails.
class TAttributeClearance {
public:
    explicit TAttributeClearance(const std::wstring& path) : path_(path)
    {
        const DWORD attr = GetFileAttributesW(path.c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY) || !(attr & kBlockingAttributes))
            return;
        if (SetFileAttributesW(path.c_str(), attr & ~kBlockingAttributes))
            old_ = attr;
    }
    TAttributeClearance(const TAttributeClearance&) = delete;
    TAttributeClearance& operator=(const TAttributeClearance&) = delete;

    void Restore()
    {
        if (old_ != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(path_.c_str(), old_);
        old_ = INVALID_FILE_ATTRIBUTES;
    }

private:
    std::wstring path_;
    DWORD old_ = INVALID_FILE_ATTRIBUTES;
};

void DeleteFileForce(const std::wstring& path)
{
    TAttributeClearance clearance(path);
    if (!DeleteFileW(path.c_str()))
        clearance.Restore();
}

// A name in the receiving folder that no search for "<name>.*" can match.
std::wstring TemporaryCopyPath(const std::wstring& copyPath)
{
    static std::atomic<unsigned> serial{0};
    return ExtractFilePath(copyPath) + L"~quillet-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(serial++) + L".tmp";
}

// The copy is written whole under a temporary name and then moved over the old one, so no
// copy is ever half-written and a failed copy leaves the one it was to replace as it was.
// CopyFileW keeps the timestamps and attributes of the data file. The last error on failure
// is the one of the step that failed.
bool WriteCopy(const std::wstring& dataFile, const std::wstring& copyPath)
{
    const std::wstring temp = TemporaryCopyPath(copyPath);
    if (!CopyFileW(dataFile.c_str(), temp.c_str(), FALSE)) {
        const DWORD error = GetLastError();
        // A full disk leaves the partial file behind.
        DeleteFileForce(temp);
        SetLastError(error);
        return false;
    }
    TAttributeClearance clearance(copyPath);
    if (!MoveFileExW(temp.c_str(), copyPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        clearance.Restore();
        DeleteFileForce(temp);
        SetLastError(error);
        return false;
    }
    return true;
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
