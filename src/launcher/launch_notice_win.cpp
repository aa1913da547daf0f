/*
 * Shows one tray balloon warning from a message-only window, then pumps messages until the balloon
 * is clicked, hidden or times out, or until a timer with the same timeout fires. A click opens the
 * shortcut in the editor when one is passed, otherwise the journal. TNoticeState lives on
 * ShowNotice's stack and is reached through GWLP_USERDATA, so the window procedure reads it only
 * while ShowNotice's loop runs.
 */
#include "launcher/launch_notice_win.h"

#include "resource_ids.h"

#include <windows.h>

#include <shellapi.h>

namespace quillet {
namespace {

constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kWindowClass[] = L"Quillet.Notice";

// Both pointers point at ShowNotice's arguments and stay valid only until it returns.
struct TNoticeState {
    const std::wstring* journalPath = nullptr;
    const std::wstring* link = nullptr; // opened in the editor on a click, when set
};

// This program, started with the shortcut as its one argument: the editor opens with it loaded.
void OpenInEditor(const std::wstring& link)
{
    std::wstring self(MAX_PATH, L'\0');
    // A path that fills the buffer may be cut short, so the buffer doubles and the call repeats;
    // zero is a failure, and then nothing is started.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0)
            return;
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    // The quotes keep a path with blanks as one argument.
    const std::wstring argument = L"\"" + link + L"\"";
    ShellExecuteW(nullptr, nullptr, self.c_str(), argument.c_str(), nullptr, SW_SHOWNORMAL);
}

LRESULT CALLBACK NoticeProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This timer ends the loop even when the shell sends no timeout or hide event.
    if (msg == WM_TIMER && wParam == kTimerId) {
        PostQuitMessage(0);
        return 0;
    }
    if (msg == kIconMessage) {
        // Without NOTIFYICON_VERSION_4 the event is lParam itself; with it, its low word.
        switch (LOWORD(lParam)) {
        case NIN_BALLOONUSERCLICK: {
            const auto* state = reinterpret_cast<const TNoticeState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (state && state->link)
                OpenInEditor(*state->link);
            else if (state && state->journalPath && !state->journalPath->empty())
                ShellExecuteW(nullptr, nullptr, state->journalPath->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            PostQuitMessage(0);
            return 0;
        }
        case NIN_BALLOONTIMEOUT:
        case NIN_BALLOONHIDE:
            PostQuitMessage(0);
            return 0;
        default:
            return 0;
        }
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void CopyInto(wchar_t* field, std::size_t capacity, const std::wstring& text)
{
    // Room is kept for the terminator: with a capacity of 64, a 100-character text keeps its first
    // 63 characters.
    const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
    text.copy(field, n);
    field[n] = L'\0';
}

} // namespace

bool ShowNotice(const TNotice& notice, const std::wstring& journalPath, const std::wstring& link,
                unsigned long timeoutMs)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = NoticeProc;
    cls.hInstance = instance;
    cls.lpszClassName = kWindowClass;
    RegisterClassExW(&cls);
    // A message-only window: nothing of it is ever seen, and it still gets the icon's messages.
    const HWND window =
        CreateWindowExW(0, kWindowClass, L"Quillet", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window)
        return false;
    // A link is given only when the notice offers a way back and one exists; otherwise a click
    // opens the journal.
    TNoticeState state{&journalPath, notice.wayBack && !link.empty() ? &link : nullptr};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    HICON icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUILLET), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // Only an icon loaded from the resources is destroyed at the end, not the shared stock icon.
    const bool ownIcon = icon != nullptr;
    if (!icon)
        icon = LoadIconW(nullptr, IDI_WARNING);

    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_INFO;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = icon;
    CopyInto(data.szTip, ARRAYSIZE(data.szTip), notice.title);
    CopyInto(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), notice.title);
    CopyInto(data.szInfo, ARRAYSIZE(data.szInfo), notice.text);
    data.uTimeout = timeoutMs;
    data.dwInfoFlags = NIIF_WARNING;
    // The loop runs and the icon is removed only when it was added; the window is destroyed either
    // way.
    const bool shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (shown) {
        SetTimer(window, kTimerId, timeoutMs, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        KillTimer(window, kTimerId);
        NOTIFYICONDATAW gone{};
        gone.cbSize = sizeof(gone);
        gone.hWnd = window;
        gone.uID = kIconId;
        Shell_NotifyIconW(NIM_DELETE, &gone);
    }
    DestroyWindow(window);
    if (ownIcon)
        DestroyIcon(icon);
    return shown;
}

} // namespace quillet
