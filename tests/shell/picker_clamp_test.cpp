// Placing the folder picker: moved to the origin, then kept on the primary screen.
#include "shell/picker_clamp.h"

#include <gtest/gtest.h>

#include <limits>

using quillet::PickerRect;
using quillet::PlacePicker;

namespace {

struct Case {
    const char* name;
    PickerRect window;
    std::int32_t originX, originY;
    PickerRect expected;
};

constexpr std::int32_t kWidth = 1280, kHeight = 1024;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

const Case kCases[] = {
    {"inside stays at the origin", {0, 0, 400, 300}, 100, 80, {100, 80, 500, 380}},
    {"window's own place plays no part", {300, 200, 700, 500}, 5, 6, {5, 6, 405, 306}},
    {"touching both far edges", {0, 0, 400, 300}, 880, 724, {880, 724, 1280, 1024}},
    {"near the bottom-right corner", {0, 0, 400, 300}, 1270, 1014, {880, 724, 1280, 1024}},
    {"past the right edge only", {0, 0, 400, 300}, 1000, 10, {880, 10, 1280, 310}},
    {"past the bottom edge only", {0, 0, 400, 300}, 10, 900, {10, 724, 410, 1024}},
    {"negative origin", {0, 0, 400, 300}, -300, -200, {0, 0, 400, 300}},
    {"negative x, bottom y", {0, 0, 400, 300}, -1, 1023, {0, 724, 400, 1024}},
    {"wider and taller than the screen", {0, 0, 1500, 1100}, 10, 10, {-220, -76, 1280, 1024}},
    {"wider than the screen, negative origin", {0, 0, 1500, 200}, -40, -40, {-220, 0, 1280, 200}},
    {"ends of the integer range", {0, 0, 400, 300}, kMax, kMin, {880, 0, 1280, 300}},
    {"ends of the integer range, swapped", {0, 0, 400, 300}, kMin, kMax, {0, 724, 400, 1024}},
};

TEST(PickerClamp, PlacesTheWindowOnTheScreen)
{
    for (const Case& c : kCases) {
        const PickerRect got = PlacePicker(c.window, c.originX, c.originY, kWidth, kHeight);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.left << "," << got.top << "," << got.right << ","
                                   << got.bottom;
    }
}

} // namespace
