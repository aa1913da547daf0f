/*
 * Keeps a dialog rectangle on a monitor's work area. CentreOver computes a centred origin and
 * hands it to PlacePicker, which does the clamping, so both take the same edge rules.
 */
#include "shell/picker_clamp.h"

#include <algorithm>
#include <limits>

namespace quillet {

PickerRect PlacePicker(const PickerRect& window, std::int32_t originX, std::int32_t originY, const PickerRect& area)
{
    // 64-bit arithmetic: an origin near the ends of the 32-bit range must not wrap around.
    std::int64_t left = originX;
    std::int64_t top = originY;
    const std::int64_t width = std::int64_t{window.right} - window.left;
    const std::int64_t height = std::int64_t{window.bottom} - window.top;

    // The right-edge clamp runs after the left one, so on an area from 0 to 1920 a 400-wide window
    // asked for at x = 1800 moves to x = 1520, and a window wider than the area ends up left of
    // it.
    if (left < area.left)
        left = area.left;
    if (left + width > area.right)
        left = area.right - width;
    if (top < area.top)
        top = area.top;
    if (top + height > area.bottom)
        top = area.bottom - height;

    return PickerRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

PickerRect CentreOver(const PickerRect& window, const PickerRect& owner, const PickerRect& area)
{
    const std::int64_t width = std::int64_t{window.right} - window.left;
    const std::int64_t height = std::int64_t{window.bottom} - window.top;
    // With owner.left + owner.right = 1000 and a width of 400, x is (1000 - 400) / 2 = 300.
    const std::int64_t x = (std::int64_t{owner.left} + owner.right - width) / 2;
    const std::int64_t y = (std::int64_t{owner.top} + owner.bottom - height) / 2;
    // The centre is clamped into the 32-bit range because PlacePicker takes 32-bit origins.
    const auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    return PlacePicker(window, narrow(x), narrow(y), area);
}

} // namespace quillet
