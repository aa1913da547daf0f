// The least launcher that also rotates: one CopyFileW of the data file to the next numbered name, one
// ShellExecuteExW of the program, then the lowest numbered copy deleted once the folder held the count.
// No temporary name, no flush, no comparison. rotate.exe <source> <folder> <count> <program> [parameters]
#include <windows.h>
#include <shellapi.h>

#include <climits>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 5)
        return 2;
    const std::wstring source = argv[1], folder = std::wstring(argv[2]) + L"\\";
    const int count = _wtoi(argv[3]);
    const std::wstring name = source.substr(source.find_last_of(L"\\/") + 1);
    int found = 0, lowest = INT_MAX, highest = 0;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((folder + name + L".~*~").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring entry = data.cFileName;
            const int number = _wtoi(entry.c_str() + name.size() + 2);
            ++found;
            lowest = number < lowest ? number : lowest;
            highest = number > highest ? number : highest;
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    CopyFileW(source.c_str(), (folder + name + L".~" + std::to_wstring(highest + 1) + L"~").c_str(), FALSE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_DOENVSUBST | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = argv[4];
    info.lpParameters = argc > 5 ? argv[5] : nullptr;
    info.nShow = SW_SHOW;
    const BOOL ok = ShellExecuteExW(&info);
    if (found >= count)
        DeleteFileW((folder + name + L".~" + std::to_wstring(lowest) + L"~").c_str());
    LocalFree(argv);
    return ok ? 0 : 1;
}
