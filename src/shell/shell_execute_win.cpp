#include "shell/shell_execute.h"

#include <windows.h>

#include <shellapi.h>

namespace quillet {

bool ShellExecuteFile(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC: the launcher ends right after this call, and a start handed to an asynchronous
    // handler (a DDE or COM verb) would otherwise be lost with the process.
    info.fMask = SEE_MASK_DOENVSUBST | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.nShow = showCmd;
    return ShellExecuteExW(&info) != FALSE;
}

std::wstring SysErrorMessage(unsigned long code)
{
    constexpr DWORD kMaxChars = 256;
    wchar_t buffer[kMaxChars + 1] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  LANG_USER_DEFAULT, buffer, kMaxChars, nullptr);
    // A message longer than the buffer fails with ERROR_INSUFFICIENT_BUFFER and gives nothing.
    std::wstring text(buffer, length > kMaxChars ? kMaxChars : length);
    while (!text.empty() && (static_cast<unsigned>(text.back()) <= 32 || text.back() == L'.'))
        text.pop_back();
    return text;
}

} // namespace quillet
