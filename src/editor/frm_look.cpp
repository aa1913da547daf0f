// The window under a high-contrast theme: the system's colours only (the button face behind
// everything, the button text on it), no toolbar strip, no glass, no glow fade. A change of theme or
// colours while the window is open repaints it.
#include "editor/frm_quillet.h"

#include "widgets/system_look.h"

#include <uxtheme.h>

namespace quillet {

void TfrmQuillet::ApplyLook()
{
    highContrast_ = HighContrastOn();
    background_.Reset(CreateSolidBrush(GetSysColor(highContrast_ ? COLOR_BTNFACE : COLOR_BTNHIGHLIGHT)));
    if (composition_)
        ExtendGlass(Handle(), highContrast_ ? 0 : ScaleToDpi(kGlassDepth, dpi_));
    // A themed group box draws its caption in the theme's colour whatever the system's colours are
    // (Windows turns themes off under high contrast, Wine does not): unthemed it takes the label
    // colours. A class list that names no class turns the theme off (Wine cannot keep an empty one).
    for (TCtl box : {TCtl::gbBackup, TCtl::gbExec, TCtl::gbLink})
        SetWindowTheme(Ctl(box), highContrast_ ? L" " : nullptr, highContrast_ ? L" " : nullptr);
    for (const auto& glow : glows_) {
        if (!glow)
            continue;
        glow->SetHighContrast(highContrast_);
        glow->SetOnGlass(composition_ && !highContrast_);
    }
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void TfrmQuillet::OnSystemLookChanged(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Settings change often (the work area, the wallpaper, ...): only the high-contrast one repaints.
    if (msg == WM_SETTINGCHANGE && wParam != SPI_SETHIGHCONTRAST && HighContrastOn() == highContrast_)
        return;
    // The common controls hear of new colours only from their parent.
    if (msg == WM_SYSCOLORCHANGE)
        for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageW(child, msg, wParam, lParam);
    ApplyLook();
}

} // namespace quillet
