#include "shell/shell_execute.h"

#include <windows.h>

#include "shell/unique_handle.h"

#include <shellapi.h>

namespace quillet {

namespace {

bool Execute(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd,
             HANDLE* process, const std::wstring& directory = {})
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC: the launcher ends right after this call, and a start handed to an asynchronous
    // handler (a DDE or COM verb) would otherwise be lost with the process.
    info.fMask = SEE_MASK_DOENVSUBST | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = showCmd;
    const bool ok = ShellExecuteExW(&info) != FALSE;
    if (process)
        *process = ok ? info.hProcess : nullptr;
    return ok;
}

} // namespace

bool ShellExecuteFile(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd)
{
    return Execute(file, params, verb, showCmd, nullptr);
}

bool ShellExecuteFileIn(const std::wstring& file, const std::wstring& params, const std::wstring& verb, int showCmd,
                        const std::wstring& directory)
{
    return Execute(file, params, verb, showCmd, nullptr, directory);
}

SHELLEXECUTEINFOW FilePropertiesRequest(const std::wstring& file, HWND owner)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // INVOKEIDLIST: the verb is looked for in the item's context menu, where shell extensions add
    // theirs, and not only among the verbs of the registry.
    info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"properties";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    return info;
}

bool ShowFileProperties(const std::wstring& file, HWND owner)
{
    SHELLEXECUTEINFOW info = FilePropertiesRequest(file, owner);
    return ShellExecuteExW(&info) != FALSE;
}

bool OpenTextFile(const std::wstring& file)
{
    // The program registered for text files, whatever the file's own extension says.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpClass = L".txt";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info))
        return true;
    // No program for text files: Notepad, which every Windows has.
    const std::wstring quoted = L"\"" + file + L"\"";
    return Execute(L"notepad.exe", quoted, L"", SW_SHOW, nullptr);
}

bool ShellExecuteFileAndAwaitStart(const std::wstring& file, const std::wstring& params, const std::wstring& verb,
                                   int showCmd, unsigned long timeoutMs)
{
    HANDLE process = nullptr;
    if (!Execute(file, params, verb, showCmd, &process))
        return false;
    const UniqueKernelObject started(process);
    if (started)
        // A program without a message queue is never "ready for input": then its end or the time
        // limit ends the wait.
        WaitForInputIdle(started.Get(), timeoutMs);
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::wstring SysErrorMessage(unsigned long code)
{
    constexpr std::size_t kMaxChars = 256;
    // The system allocates the text, so that a message longer than the limit is cut there rather
    // than lost (a fixed buffer makes FormatMessageW fail and give nothing).
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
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
