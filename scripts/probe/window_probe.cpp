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

void DescribeMenu(HWND popup)
{
    const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : -1;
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
