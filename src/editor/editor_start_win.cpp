#include "editor/editor_start.h"

#include "editor/frm_quillet.h"
#include "shell/com_ptr.h"

namespace quillet {

namespace {

constexpr UINT kSysTimer = 0x0118; // the caret's blink

// Messages that do not end an idle phase: the update handlers would run again for nothing.
bool IsIdleMessage(const MSG& msg)
{
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case kSysTimer:
        return false;
    default:
        return true;
    }
}

} // namespace

int RunEditor(HINSTANCE instance, const std::wstring& link)
{
    TfrmQuillet frmQuillet(instance);
    frmQuillet.SetStartLink(link);
    return RunEditorForm(frmQuillet);
}

int RunEditorForm(TfrmQuillet& frmQuillet)
{
    // A screen reader's WM_GETOBJECT is answered with an object marshalled out of this thread's
    // apartment, and the shell's dialogs want one too: COM stays up while any window lives.
    const ComScope com;
    if (!frmQuillet.Create())
        return 0;
    frmQuillet.SetQuitOnClose(true);
    frmQuillet.Show();

    MSG msg{};
    bool doIdle = true;
    for (;;) {
        while (doIdle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            frmQuillet.OnIdle();
            doIdle = false;
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (!frmQuillet.PreTranslateMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (IsIdleMessage(msg))
            doIdle = true;
    }
    return 0;
}

} // namespace quillet
