// What screen readers hear beyond the controls' own texts: the "..." buttons say what they browse for.
// (The glow buttons serve their own objects; the labels are read before their fields by creation order.)
#include "editor/frm_quillet.h"

#include "editor/editor_texts.h"
#include "widgets/accessible.h"

#include <oleacc.h>

namespace quillet {

namespace {

struct TAccessibleName {
    TCtl control;
    const wchar_t* name;
};
constexpr TAccessibleName kNames[] = {
    {TCtl::sbBSrc, kBrowseDataFileName},
    {TCtl::sbBDest, kBrowseCopiesFolderName},
    {TCtl::sbRTarget, kBrowseTargetName},
    {TCtl::sbRWorkDir, kBrowseStartupFolderName},
};

} // namespace

void TfrmQuillet::ServeAccessibleNames()
{
    for (const TAccessibleName& entry : kNames) {
        TAccessibleLook look;
        look.name = entry.name;
        // What Windows' standard object says of a button anyway; Wine's calls every button a client area.
        look.role = ROLE_SYSTEM_PUSHBUTTON;
        look.defaultAction = kPressAction;
        ServeAccessibleLook(Ctl(entry.control), look);
    }
    TAccessibleLook count;
    count.name = kCountFieldName;
    ServeAccessibleLook(Ctl(TCtl::edBCount), count);
}

void TfrmQuillet::RememberFocus()
{
    const HWND focus = GetFocus();
    if (focus && IsChild(Handle(), focus))
        focusBeforeDeactivate_ = focus;
}

bool TfrmQuillet::RestoreFocus()
{
    HWND target = focusBeforeDeactivate_;
    if (target && !IsChild(Handle(), target))
        target = nullptr;
    // A control disabled or hidden meanwhile (Run once its field was emptied, say) passes the focus on.
    if (target && (!IsWindowEnabled(target) || !IsWindowVisible(target)))
        target = GetNextDlgTabItem(Handle(), target, FALSE);
    if (!target)
        target = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (!target || !IsWindowEnabled(target) || !IsWindowVisible(target))
        return false;
    SetFocus(target);
    return true;
}

void TfrmQuillet::NextDialogControl(WPARAM wParam, LPARAM lParam)
{
    // As a dialog does: to the given control, or to the next (previous) tab stop after the focus. The
    // dialog navigation sends this for Tab and for a label's access key under Wine.
    const HWND next =
        LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(Handle(), GetFocus(), wParam != 0);
    if (!next)
        return;
    SetFocus(next);
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(next, EM_SETSEL, 0, -1);
}

} // namespace quillet
