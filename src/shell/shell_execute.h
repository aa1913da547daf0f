#pragma once
// Hands a file, its parameters and a verb to the shell (Windows only).
#include <string>

namespace quillet {

// True when the shell carried the request out; otherwise false with the thread's last
// error code telling why. Empty params and verb are passed as null; no folder is passed.
bool ShellExecuteFile(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd);

// As ShellExecuteFile, and then waits until the started program is ready for input, or has ended, or
// timeoutMs have passed (not at all when the shell hands back no process). For a caller that loads the
// disk right after the start and should not slow the program's own start down.
bool ShellExecuteFileAndAwaitStart(const std::wstring& file, const std::wstring& params, const std::wstring& verb,
                                   int showCmd, unsigned long timeoutMs);

// The system's message for an error code, trailing blanks, control characters and full
// stops removed; at most 256 characters.
std::wstring SysErrorMessage(unsigned long code);

}  // namespace quillet
