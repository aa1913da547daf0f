// Placing a dialog: moved to the origin or centred over its owner, then kept on the work area of the
// owner's monitor, which need not be the primary one.
#include "shell/picker_clamp.h"

#include <gtest/gtest.h>

#include <limits>

using quillet::CentreOver;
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
constexpr PickerRect kPrimary{0, 0, kWidth, kHeight};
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
        const PickerRect got = PlacePicker(c.window, c.originX, c.originY, kPrimary);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.left << "," << got.top << "," << got.right << ","
                                   << got.bottom;
    }
}

// A second monitor: right of the primary one, or left of it at negative coordinates, with a task bar
// taking the bottom of its work area. The dialog stays on that monitor, never jumps to the primary one.
TEST(PickerClamp, KeepsTheWindowOnTheOwnersMonitor)
{
    const PickerRect right{1280, 0, 3200, 1040}, left{-1920, 0, 0, 1040};
    const PickerRect window{0, 0, 400, 300};
    struct Placed {
        const char* name;
        PickerRect got, expected;
    };
    const Placed cases[] = {
        {"inside the right monitor", PlacePicker(window, 1500, 100, right), {1500, 100, 1900, 400}},
        {"near the right monitor's far edges", PlacePicker(window, 3190, 1030, right), {2800, 740, 3200, 1040}},
        {"an origin left of the right monitor", PlacePicker(window, 1200, 10, right), {1280, 10, 1680, 310}},
        {"inside the left monitor", PlacePicker(window, -1000, 200, left), {-1000, 200, -600, 500}},
        {"past the left monitor's right edge", PlacePicker(window, -100, 900, left), {-400, 740, 0, 1040}},
        {"centred over an owner on the right monitor", CentreOver(window, {2000, 300, 2600, 700}, right),
         {2100, 350, 2500, 650}},
        {"centred over an owner at the left monitor's edge", CentreOver(window, {-1920, 0, -1720, 100}, left),
         {-1920, 0, -1520, 300}},
        {"centred over an owner larger than the window", CentreOver({0, 0, 800, 600}, kPrimary, kPrimary),
         {240, 212, 1040, 812}},
    };
    for (const Placed& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name << ": got " << c.got.left << "," << c.got.top << "," << c.got.right
                                     << "," << c.got.bottom;
}

} // namespace
