#pragma once
// The one pump of the modal waits on the window's thread (a copy's progress, the settling after a
// save): it dispatches what waits in the queue and returns, never blocking.
#include <windows.h>

#include <functional>

namespace quillet {

// Dispatches the messages waiting in the thread's queue while more() holds; each is offered to
// preTranslate first (true: handled there, not dispatched). A WM_QUIT is put back for the loop that
// owns it and ends the pump: the result is false then, otherwise true.
inline bool PumpWaitingMessages(
    const std::function<bool(MSG&)>& preTranslate, const std::function<bool()>& more = [] { return true; })
{
    MSG msg;
    while (more() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (preTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

} // namespace quillet
