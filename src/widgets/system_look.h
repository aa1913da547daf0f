#pragma once
// What the window asks of the system about its looks: desktop composition, the glass frame, the
// DPI. Calls that older systems lack are looked up at run time and answered with a fallback.
#include <windows.h>

#include <optional>

namespace quillet {

// Whether the desktop window manager composes the desktop; false on systems without it.
bool CompositionEnabled();
// Whether a high-contrast theme is on (SPI_GETHIGHCONTRAST), unless a test or a picture of the
// window forces the answer (Wine always says off).
bool HighContrastOn();
void ForceHighContrast(std::optional<bool> on);
// Extends the glass frame `top` pixels into the client area.
void ExtendGlass(HWND wnd, int top);
// The window's DPI where the system tracks it per monitor, else the screen's (null: the screen's).
int WindowDpi(HWND wnd);
// A system metric (SM_*) for a DPI where the system gives metrics per DPI (Windows 10 1607 and later);
// elsewhere the system's one metric, which is that of its one DPI.
int SystemMetricForDpi(int index, int dpi);
// The window rectangle for a client rectangle at a DPI.
void AdjustWindowRectForDpi(RECT& r, DWORD style, DWORD exStyle, int dpi);

} // namespace quillet
