// Records its process id, command line and current folder, one per line in UTF-16, into the
// file named by QUILLET_PROBE_RECORD. The record appears whole: written aside, then renamed. With
// QUILLET_PROBE_SHOW_RECORD, the show command its STARTUPINFO carries (or "none") goes to that file too.
#include <windows.h>

#include <string>

namespace {

bool WriteWhole(const std::wstring& record, const std::wstring& text)
{
    const std::wstring part = record + L".part";
    const HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
    return MoveFileExW(part.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t showRecord[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"QUILLET_PROBE_SHOW_RECORD", showRecord, MAX_PATH)) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        GetStartupInfoW(&startup);
        WriteWhole(showRecord, (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_wstring(startup.wShowWindow)
                                                                        : std::wstring(L"none"));
    }
    wchar_t record[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record, MAX_PATH))
        return 1;
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::wstring text =
        std::to_wstring(GetCurrentProcessId()) + L"\n" + GetCommandLineW() + L"\n" + folder + L"\n";

    const std::wstring part = std::wstring(record) + L".part";
    const HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
    return MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
