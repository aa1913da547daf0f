/*
 * Answers the window's questions about its looks from the system. Calls that may be absent are
 * found by name through SystemProc: dwmapi is loaded and freed around each use, while the user32
 * lookups are done once and kept in function statics. The high-contrast answer can be overridden
 * through a file-scope optional that ForceHighContrast sets or clears.
 */
#include "widgets/system_look.h"

namespace quillet {

namespace {

// A function of a system library that older systems may lack; null then.
template <class F> F SystemProc(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

// Desktop composition, asked of dwmapi when the system has it.
namespace {
// Empty means ask the system; holding a value means answer with it.
std::optional<bool> gForcedHighContrast;
} // namespace

bool HighContrastOn()
{
    if (gForcedHighContrast)
        return *gForcedHighContrast;
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof(hc);
    // cbSize must be filled in before the call; a failed call counts as off.
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

void ForceHighContrast(std::optional<bool> on)
{
    gForcedHighContrast = on;
}

bool CompositionEnabled()
{
    // Loaded per call and freed before returning, so no handle is held; a missing library reads as
    // no composition.
    const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (!dwm)
        return false;
    BOOL enabled = FALSE;
    using TIsEnabled = HRESULT(WINAPI*)(BOOL*);
    const auto isEnabled = SystemProc<TIsEnabled>(dwm, "DwmIsCompositionEnabled");
    const bool on = isEnabled && SUCCEEDED(isEnabled(&enabled)) && enabled;
    FreeLibrary(dwm);
    return on;
}

void ExtendGlass(HWND wnd, int top)
{
    const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (!dwm)
        return;
    struct TMargins {
        int left, right, top, bottom;
    };
    using TExtend = HRESULT(WINAPI*)(HWND, const TMargins*);
    if (const auto extend = SystemProc<TExtend>(dwm, "DwmExtendFrameIntoClientArea")) {
        // Only the top edge is extended; the field order matches the system's MARGINS layout.
        const TMargins margins{0, 0, top, 0};
        extend(wnd, &margins);
    }
    FreeLibrary(dwm);
}

// The window's DPI: per monitor where the system knows it, else the screen's.
int WindowDpi(HWND wnd)
{
    using TGetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = SystemProc<TGetDpi>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    if (getDpi && wnd) {
        // A zero answer, as for an invalid window, falls through to the screen's DPI.
        if (const UINT dpi = getDpi(wnd))
            return static_cast<int>(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // 96 when the screen reports no value.
    return dpi > 0 ? dpi : 96;
}

int SystemMetricForDpi(int index, int dpi)
{
    using TGetMetric = int(WINAPI*)(int, UINT);
    static const auto forDpi = SystemProc<TGetMetric>(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

void AdjustWindowRectForDpi(RECT& r, DWORD style, DWORD exStyle, int dpi)
{
    using TAdjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = SystemProc<TAdjust>(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi");
    // Also falls back when the per-DPI call fails; the fallback ignores `dpi`. FALSE: the window
    // has no menu.
    if (!adjustForDpi || !adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
}

} // namespace quillet
