// menu_reader.dll: window_probe's helper inside the program whose popup menu is open. A popup menu's
// items live in the process that made the menu (Wine keeps them there), so the probe hooks that
// thread's message retrieval with this module; on the probe's message the hook reads the open menu
// in place and writes its items to a file the probe names by its process id.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const UINT kReadMenu = RegisterWindowMessageW(L"QuilletProbeReadMenu");

void WriteItems(DWORD probeId)
{
    std::wstring text;
    const HWND popup = FindWindowW(L"#32768", nullptr);
    const HMENU menu = popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
    const int count = menu ? GetMenuItemCount(menu) : -1;
    text = std::to_wstring(count);
    for (int i = 0; i < count; ++i) {
        wchar_t item[512] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), item, 512, MF_BYPOSITION);
        text += L'\t';
        for (const wchar_t* c = item; *c; ++c)
            text += (*c == L'\t' || *c == L'\r' || *c == L'\n') ? L' ' : *c;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"quillet-probe-" + std::to_wstring(probeId) + L".txt";
    const std::wstring part = path + L".part";
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeGetMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && msg && msg->message == kReadMenu && wParam == PM_REMOVE)
        WriteItems(static_cast<DWORD>(msg->wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
