#pragma once
// FileBckUtils: the simple .bak copy and numbered copies in a history folder (Windows only;
// the numbering plan is portable, in backup_plan.h).
#include <string>
#include <vector>

namespace quillet {

// Creates a folder with every missing parent. Relative paths are taken from the current folder.
bool ForceFolders(std::wstring folder);

bool SimpleBackup(const std::wstring& dataFile, std::wstring& copyPath, const std::wstring& dest, bool checkOnly);
// With list: adds the stored copies to it (each at the top) and touches no file.
bool BackupFileEx(const std::wstring& dataFile, std::wstring& copyPath, int backupCount, const std::wstring& dest,
                  std::vector<std::wstring>* list);
bool BackupFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest);
void ListBackups(const std::wstring& dataFile, std::vector<std::wstring>& list, const std::wstring& dest,
                 int backupCount);

}  // namespace quillet
