#pragma once
// Where a dialog goes: its rectangle moved to the requested origin, or centred over its owner, and
// kept on the work area of the owner's monitor. Pure arithmetic, portable.
#include <cstdint>

namespace quillet {

struct PickerRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PickerRect&, const PickerRect&) = default;
};

// The window rectangle moved so that its top-left corner is at (originX, originY), then shifted
// onto the area (a monitor's work area, which may lie at negative coordinates): left and right edge
// first, then top and bottom. A window larger than the area ends with its right (bottom) edge on the
// area's edge.
PickerRect PlacePicker(const PickerRect& window, std::int32_t originX, std::int32_t originY, const PickerRect& area);

// The window rectangle centred over the owner's rectangle, then shifted onto the area as above.
PickerRect CentreOver(const PickerRect& window, const PickerRect& owner, const PickerRect& area);

} // namespace quillet
