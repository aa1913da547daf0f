// A bare durable copy: one CopyFileW, then FlushFileBuffers on the copy. durable.exe <source> <destination>
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    BOOL ok = CopyFileW(argv[1], argv[2], FALSE);
    if (ok) {
        const HANDLE h = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    LocalFree(argv);
    return ok ? 0 : 1;
}
