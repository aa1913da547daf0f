#pragma once
// Hands a file, its parameters and a verb to the shell (Windows only).
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace quillet {

// True when the shell carried the request out; otherwise false with the thread's last
// error code telling why. Empty params and verb are passed as null; no folder is passed.
bool ShellExecuteFile(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd);
// As ShellExecuteFile, with the folder the program starts in (lpDirectory; empty: none, so the program
// inherits the caller's current folder). The caller's current folder does not change.
bool ShellExecuteFileIn(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd,
                        const std::wstring& directory);

// Opens the shell's property sheet of a file: the "properties" verb through the item's context menu
// (SEE_MASK_INVOKEIDLIST), the documented way to reach a verb that a shell extension adds. The sheet
// runs on a thread of the calling process; the call does not wait for it.
bool ShowFileProperties(const std::wstring& file, HWND owner);
// The request ShowFileProperties hands to the shell.
SHELLEXECUTEINFOW FilePropertiesRequest(const std::wstring& file, HWND owner);

// Opens a text file with the user's program for text files (the ".txt" type's), Notepad when there is
// none.
bool OpenTextFile(const std::wstring& file);

// As ShellExecuteFile, and then waits until the started program is ready for input, or has ended, or
// timeoutMs have passed (not at all when the shell hands back no process). For a caller that loads the
// disk right after the start and should not slow the program's own start down.
bool ShellExecuteFileAndAwaitStart(const std::wstring& file, const std::wstring& params, const std::wstring& verb,
                                   int showCmd, unsigned long timeoutMs);

// The system's message for an error code, trailing blanks, control characters and full
// stops removed; at most 256 characters.
std::wstring SysErrorMessage(unsigned long code);

}  // namespace quillet
