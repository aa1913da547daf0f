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

// What the open picker selects first and where its top-left corner goes: written by each call of
// BrowseForFolderEx before the dialog opens, read by BrowseCallbackProc while it initialises.
extern std::wstring BrowseStartFolder;
extern POINT BrowseOrigin;

bool BrowseForFolderEx(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                       POINT origin, UINT flags);
// The picker as the editor opens it: the Common Item Dialog picking a file-system folder, modal to
// owner (which takes no input until the picker closes), its top-left corner at origin on the owner's
// monitor, opening in the initial folder or its nearest existing parent. Where that dialog cannot be
// created, the older new-style picker of BrowseForFolderEx, with the initial folder selected.
bool BrowseForFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                     POINT origin);
int CALLBACK BrowseCallbackProc(HWND wnd, UINT msg, LPARAM lParam, LPARAM data);

}  // namespace quillet
