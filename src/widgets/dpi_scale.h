#pragma once
// Pixel sizes for a monitor's DPI: the window's tables are written at 96 DPI. Portable.

namespace quillet {

// v * dpi / 96, rounded to the nearest pixel (halves away from zero).
int ScaleToDpi(int v, int dpi);

} // namespace quillet
