#pragma once
// FileBckUtils: the simple .bak copy and numbered copies in a history folder (Windows only;
// the numbering plan is portable, in backup_plan.h).
#include <windows.h>

#include <string>
#include <vector>

namespace quillet {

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

}  // namespace quillet
