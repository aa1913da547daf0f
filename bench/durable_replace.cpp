// The least a replacing durable copy must do: one CopyFileW to a new name beside the destination,
// FlushFileBuffers on it, and one MoveFileExW over the destination (replace, write-through).
// durable_replace.exe <source> <destination>
#include <windows.h>

#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    const std::wstring temp = std::wstring(argv[2]) + L".new";
    BOOL ok = CopyFileW(argv[1], temp.c_str(), FALSE);
    if (ok) {
        const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    ok = ok && MoveFileExW(temp.c_str(), argv[2], MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    LocalFree(argv);
    return ok ? 0 : 1;
}
