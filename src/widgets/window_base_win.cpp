/*
 * Ties each window to its TWindow object: CreateWnd passes the object through CreateWindowExW,
 * WndProc stores that pointer in the window's user data at WM_NCCREATE and reads it back for every
 * later message. At WM_NCDESTROY the pointer and the object's handle are cleared, then OnDestroyed
 * runs. Messages with no bound object go to DefWindowProcW, so the destructor's own DestroyWindow
 * never reaches the object being torn down.
 */
#include "widgets/window_base.h"

namespace quillet {

TWindow::~TWindow()
{
    if (wnd_) {
        // The object goes first: no message may reach it any more.
        SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

bool TWindow::RegisterClassOnce(const wchar_t* className, UINT style, HBRUSH background, HCURSOR cursor)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // An already registered class keeps its first settings; the style, brush and cursor given here
    // are then ignored.
    if (GetClassInfoExW(instance, className, &existing))
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &TWindow::WndProc;
    wc.hInstance = instance;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0;
}

HWND TWindow::CreateWnd(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int w,
                        int h, HWND parent, HMENU idOrMenu)
{
    // Passing this is what lets WndProc bind the object at WM_NCCREATE; a refused creation returns
    // null.
    return CreateWindowExW(exStyle, className, title, style, x, y, w, h, parent, idOrMenu, GetModuleHandleW(nullptr),
                           this);
}

LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(wnd_, msg, wParam, lParam);
}

LRESULT CALLBACK TWindow::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // A window of this class made without its object is refused: CreateWindowEx returns null.
        if (!self)
            return FALSE;
        self->wnd_ = wnd;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        // Messages that arrive before WM_NCCREATE find zero here and fall through to
        // DefWindowProcW.
        self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    LRESULT result = 0;
    try {
        result = self->HandleMessage(msg, wParam, lParam);
    } catch (...) {
        // No exception crosses into the system's code: the message counts as not handled.
        result = DefWindowProcW(wnd, msg, wParam, lParam);
    }
    // Unbinding only after HandleMessage lets the object see WM_NCDESTROY itself; nothing touches
    // self after OnDestroyed.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        self->wnd_ = nullptr;
        self->OnDestroyed();
    }
    return result;
}

} // namespace quillet
