#pragma once
// An accessible object a control serves itself through WM_GETOBJECT: the system's standard object
// for the window, with the role, name, description and extra state bits the control gives. This works
// wherever the standard layer does, and it is what a client reads back where IAccPropServices does
// nothing (Wine's is a stub).
#include <windows.h>

#include <optional>
#include <string>

namespace quillet {

struct TAccessibleLook {
    long role = 0;                           // 0: the standard object's
    std::optional<std::wstring> name;        // unset: the standard object's
    std::optional<std::wstring> description; // unset: the standard object's
    long addState = 0;                       // state bits added to the standard object's
    std::optional<std::wstring> defaultAction;
};

// A button's default action, as screen readers announce it.
inline constexpr wchar_t kPressAction[] = L"Press";

// A window's default handling of a message: DefWindowProcW for a class of its own, DefSubclassProc
// under a subclass.
using TDefaultProc = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// The answer to WM_GETOBJECT: for the client object an object with look, otherwise (and whenever the
// object cannot be handed out, as on a thread without COM) what the default procedure gives.
LRESULT AnswerGetObject(HWND wnd, WPARAM wParam, LPARAM lParam, const TAccessibleLook& look,
                        TDefaultProc byDefault = &DefWindowProcW);

// A control of a system class (a "..." button) that serves look through a subclass.
bool ServeAccessibleLook(HWND control, const TAccessibleLook& look);

} // namespace quillet
