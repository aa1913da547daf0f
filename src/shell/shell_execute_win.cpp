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
    constexpr std::size_t kMaxChars = 256;
    // The system allocates the text, so that a message longer than the limit is cut there rather
    // than lost (a fixed buffer makes FormatMessageW fail and give nothing).
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0,
                                        nullptr);
    std::wstring text;
    if (buffer) {
        text.assign(buffer, length < kMaxChars ? length : kMaxChars);
        LocalFree(buffer);
    }
    while (!text.empty() && (static_cast<unsigned>(text.back()) <= 32 || text.back() == L'.'))
        text.pop_back();
    return text;
}

} // namespace quillet
