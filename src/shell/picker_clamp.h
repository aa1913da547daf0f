#pragma once
// Where the folder picker goes: its rectangle moved to the requested origin and kept on the
// primary screen. Pure arithmetic, portable.
#include <cstdint>

namespace quillet {

struct PickerRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PickerRect&, const PickerRect&) = default;
};

// The window rectangle moved so that its top-left corner is at (originX, originY), then shifted
// onto the screen of the given size: left and right edge first, then top and bottom. A window
// larger than the screen ends with its right (bottom) edge on the screen's edge.
PickerRect PlacePicker(const PickerRect& window, std::int32_t originX, std::int32_t originY, std::int32_t screenWidth,
                       std::int32_t screenHeight);

} // namespace quillet
