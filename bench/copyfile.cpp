// A bare program that copies one file with CopyFileW: copyfile.exe <source> <destination>
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    BOOL ok = CopyFileW(argv[1], argv[2], FALSE);
    LocalFree(argv);
    return ok ? 0 : 1;
}
