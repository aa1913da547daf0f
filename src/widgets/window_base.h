#pragma once
// A window class in C++: the static window procedure finds the object from CreateWindowEx's last
// parameter and hands every message to its HandleMessage.
#include <windows.h>

namespace quillet {

class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return wnd_; }

protected:
    // Registers the class once per process (later calls find it registered).
    static bool RegisterClassOnce(const wchar_t* className, UINT style, HBRUSH background, HCURSOR cursor);
    HWND CreateWnd(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int w,
                   int h, HWND parent, HMENU idOrMenu);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called after WM_NCDESTROY: the handle is gone.
    virtual void OnDestroyed() {}

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND wnd_ = nullptr;
};

} // namespace quillet
