#include "shell/picker_clamp.h"

namespace quillet {

PickerRect PlacePicker(const PickerRect& window, std::int32_t originX, std::int32_t originY, std::int32_t screenWidth,
                       std::int32_t screenHeight)
{
    // 64-bit arithmetic: an origin near the ends of the 32-bit range must not wrap around.
    std::int64_t left = originX;
    std::int64_t top = originY;
    const std::int64_t width = std::int64_t{window.right} - window.left;
    const std::int64_t height = std::int64_t{window.bottom} - window.top;

    if (left < 0)
        left = 0;
    if (left + width > screenWidth)
        left = screenWidth - width;
    if (top < 0)
        top = 0;
    if (top + height > screenHeight)
        top = screenHeight - height;

    return PickerRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

} // namespace quillet
