/*
 * Scales a 96-DPI size to another DPI, rounding to the nearest pixel.
 */
#include "widgets/dpi_scale.h"

#include <cstdlib>

namespace quillet {

int ScaleToDpi(int v, int dpi)
{
    const long long p = static_cast<long long>(v) * dpi;
    // Rounding works on the magnitude: 5 at 144 DPI gives (720 + 48) / 96 = 8, and -5 gives -8.
    const long long q = (std::llabs(p) + 48) / 96;
    return static_cast<int>(p < 0 ? -q : q);
}

} // namespace quillet
