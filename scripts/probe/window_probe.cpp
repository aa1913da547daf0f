// window_probe: what is on top of the desktop, for scripts/screenshot (xdotool sees only X windows:
// it cannot read a window's class, a message box's text or a menu's items). One line per visible
// top-level window, in z-order from the top, fields separated by tabs:
//   foreground <class> <caption> <message>   the window that has the foreground
//   window <class> <caption> <message>       every visible top-level window
//   menu <count> <item>...                   a popup menu that is open (count -1: items unreadable,
//                                            as for another process's menu under Wine)
// <message> is a message box's text (its static control 0xFFFF), line breaks as " / ".
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Clean(std::wstring text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r')
            continue;
        if (c == L'\n')
            out += L" / ";
        else if (c == L'\t')
            out += L' ';
        else
            out += c;
    }
    return out;
}

std::wstring TextOf(HWND wnd)
{
    wchar_t text[2048] = {};
    // Sent, not GetWindowText: the window's own text even in another process.
    SendMessageTimeoutW(wnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    return Clean(text);
}

std::wstring ClassOf(HWND wnd)
{
    wchar_t cls[256] = {};
    GetClassNameW(wnd, cls, 256);
    return cls;
}

void Print(const std::wstring& line)
{
    // UTF-8 on standard output, one line each.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n, nullptr, nullptr);
    std::printf("%s\n", bytes.c_str());
}

std::wstring Describe(const wchar_t* kind, HWND wnd)
{
    const HWND message = GetDlgItem(wnd, 0xFFFF);
    return std::wstring(kind) + L"\t" + ClassOf(wnd) + L"\t" + TextOf(wnd) + L"\t" +
           (message ? TextOf(message) : std::wstring());
}

// The items of another process's open menu, read by menu_reader.dll inside that process: the dll
// hooks the thread that runs the menu, and the probe's message, taken from the queue by the menu's
// own loop, has it write the items to a file. Empty when nothing came within two seconds.
std::wstring ReadMenuInItsProcess(HWND popup)
{
    const DWORD thread = GetWindowThreadProcessId(popup, nullptr);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dll = self;
    dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"menu_reader.dll";
    const HMODULE module = LoadLibraryW(dll.c_str());
    const auto proc =
        module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "ProbeGetMessage")))
               : nullptr;
    const HHOOK hook = proc ? SetWindowsHookExW(WH_GETMESSAGE, proc, module, thread) : nullptr;
    if (!hook)
        return {};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"quillet-probe-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(path.c_str());
    std::wstring items;
    const UINT readMenu = RegisterWindowMessageW(L"QuilletProbeReadMenu");
    for (int i = 0; i < 40 && items.empty(); ++i) {
        PostThreadMessageW(thread, readMenu, GetCurrentProcessId(), 0);
        Sleep(50);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        wchar_t buffer[8192] = {};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
        CloseHandle(file);
        items.assign(buffer, read / sizeof(wchar_t));
    }
    UnhookWindowsHookEx(hook);
    DeleteFileW(path.c_str());
    return items;
}

void DescribeMenu(HWND popup)
{
    const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : -1;
    if (count < 0) {
        // Another process's menu: only that process can read it (so under Wine).
        const std::wstring items = ReadMenuInItsProcess(popup);
        Print(L"menu\t" + (items.empty() ? std::wstring(L"-1") : items));
        return;
    }
    std::wstring line = L"menu\t" + std::to_wstring(count);
    for (int i = 0; i < count; ++i) {
        wchar_t item[512] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), item, 512, MF_BYPOSITION);
        line += L"\t" + Clean(item);
    }
    Print(line);
}

BOOL CALLBACK EachWindow(HWND wnd, LPARAM)
{
    if (!IsWindowVisible(wnd))
        return TRUE;
    if (ClassOf(wnd) == L"#32768")
        DescribeMenu(wnd);
    else
        Print(Describe(L"window", wnd));
    return TRUE;
}

} // namespace

int main()
{
    if (const HWND top = GetForegroundWindow())
        Print(Describe(L"foreground", top));
    EnumWindows(&EachWindow, 0);
    std::fflush(stdout);
    return 0;
}
