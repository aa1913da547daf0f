// The least any launcher must do: one CopyFileW of the data file and one ShellExecuteExW of the
// program, nothing else. floor.exe <source> <destination> <program> [parameters]
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    CopyFileW(argv[1], argv[2], FALSE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The same request as the launcher's: no waiting for the shell beyond the start itself.
    info.fMask = SEE_MASK_DOENVSUBST | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = argv[3];
    info.lpParameters = argc > 4 ? argv[4] : nullptr;
    info.nShow = SW_SHOW;
    const BOOL ok = ShellExecuteExW(&info);
    LocalFree(argv);
    return ok ? 0 : 1;
}
