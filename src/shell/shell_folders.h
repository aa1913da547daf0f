#pragma once
// Environment expansion, shell special folders and the folder picker (Windows only;
// the picker's clamp is portable, in picker_clamp.h).
#include <string>

#include <windows.h>

namespace quillet {

std::wstring ExpandEnvStrings(const std::wstring& text);
// The folder's file-system path with one trailing backslash, or empty.
std::wstring GetSpecialFolderPath(int csidl);
std::wstring GetAppDataPath();
// Quillet's per-user folder on this machine, "%LOCALAPPDATA%\Quillet\" (with its final backslash):
// the one place for the files a user's launches keep on this machine (the launch journal, the
// fingerprints of copies). The variable first, as users find the place written; the shell's folder
// when it is unset. Empty when neither can be told.
std::wstring LocalDataFolder();

// What the open picker selects first and where its top-left corner goes: written by each call of
// BrowseForFolderEx before the dialog opens, read by BrowseCallbackProc while it initialises.
extern std::wstring BrowseStartFolder;
extern POINT BrowseOrigin;

bool BrowseForFolderEx(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                       POINT origin, UINT flags);
// The picker as the editor opens it: the new-style dialog, modal to owner (which takes no input until
// the picker closes).
bool BrowseForFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                     POINT origin);
int CALLBACK BrowseCallbackProc(HWND wnd, UINT msg, LPARAM lParam, LPARAM data);

}  // namespace quillet
