/*
 * Tests PictureList against the pictures shipped in quillet.exe, which the QUILLET_EXE environment
 * variable points to and which is mapped as resource data for each test. DrawPicture draws one
 * picture into two Canvas DIBs, one black and one white, and recovers each pixel's alpha from the
 * difference. The tests then check alpha, scaling, grey half-transparent disabled drawing,
 * out-of-range indexes, failed loads that empty the list, and a load on a thread whose COM
 * apartment is already multithreaded.
 */
#include "widgets/picture_list.h"
#include "widgets/win_handles.h"

#include "resource_ids.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using quillet::PictureList;

// The test executable's own resource that is not a PNG, used by the "not a PNG" failure case.
constexpr int kGarbageId = 1000; // picture_list_test.rc

// quillet.exe's resources, mapped as data: the pictures that ship, without running the program.
class QuilletModule {
public:
    QuilletModule()
    {
        // If the variable is unset, module_ stays null and PictureListTest::SetUp fails every test
        // with a message instead of crashing on a null module.
        const char* path = std::getenv("QUILLET_EXE");
        if (path)
            module_ = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~QuilletModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    // Copies are deleted so the module is freed exactly once, by the one owner.
    QuilletModule(const QuilletModule&) = delete;
    QuilletModule& operator=(const QuilletModule&) = delete;
    HINSTANCE Get() const { return module_; }

private:
    HMODULE module_ = nullptr;
};

// A 32-bit top-down DIB filled with one colour, with a memory DC to draw on.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height)
    {
        void* bits = nullptr;
        // Rows run top-down, so pixels_[y * width_ + x] is pixel (x, y) with row 0 at the top.
        bitmap_ = quillet::CreateTopDownDib(width, height, &bits);
        pixels_ = static_cast<std::uint32_t*>(bits);
        std::fill(pixels_, pixels_ + width * height, fill);
        dc_ = CreateCompatibleDC(nullptr);
        // The previous object is kept so the destructor can select it back before deleting the DC
        // and the bitmap.
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC Dc() const { return dc_; }
    std::uint32_t At(int x, int y) const
    {
        // GDI may batch drawing calls, so they are flushed before the DIB memory is read directly.
        GdiFlush();
        return pixels_[y * width_ + x];
    }
    bool AllEqual(std::uint32_t colour) const
    {
        GdiFlush();
        return std::all_of(pixels_, pixels_ + width_ * height_, [&](std::uint32_t p) { return p == colour; });
    }

private:
    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Pixels are laid out as 0x00RRGGBB, matching Red, Green and Blue below. Callers mask off the top
// byte before comparing.
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
int Red(std::uint32_t p)
{
    return (p >> 16) & 0xFF;
}
int Green(std::uint32_t p)
{
    return (p >> 8) & 0xFF;
}
int Blue(std::uint32_t p)
{
    return p & 0xFF;
}

// One picture as it lands on screen, measured by drawing it over black and over white: what the
// two differ by is the part of the background that shows through.
struct Drawn {
    int size;
    std::vector<int> alpha;                          // 0..255 per pixel
    std::vector<std::uint32_t> overBlack, overWhite; // the composited pixels
};

constexpr int kMargin = 3; // pictures are drawn this far in, to see that Draw keeps to its square

Drawn DrawPicture(const PictureList& list, int index, bool disabled)
{
    // The margin is added on both sides: a size of 24 gives a 30 by 30 canvas.
    const int size = list.Size(), side = size + 2 * kMargin;
    Canvas onBlack(side, side, kBlack), onWhite(side, side, kWhite);
    list.Draw(onBlack.Dc(), index, kMargin, kMargin, disabled);
    list.Draw(onWhite.Dc(), index, kMargin, kMargin, disabled);
    Drawn d{size, {}, {}, {}};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inside = x >= kMargin && y >= kMargin && x < kMargin + size && y < kMargin + size;
            if (!inside) {
                // The square's surround must keep its background, or Draw spilled past its size.
                EXPECT_EQ(onBlack.At(x, y) & 0xFFFFFF, kBlack) << "drawn outside its square at " << x << "," << y;
                EXPECT_EQ(onWhite.At(x, y) & 0xFFFFFF, kWhite) << "drawn outside its square at " << x << "," << y;
                continue;
            }
            const std::uint32_t b = onBlack.At(x, y), w = onWhite.At(x, y);
            // Over black a pixel shows c*a/255, and over white it shows c*a/255 + 255 - a. The two
            // differ by 255 - a, the same in each channel. For example, green 200 over white and
            // 100 over black differ by 100, so alpha is 155. The values are pushed row by row, so
            // index y * size + x.
            d.alpha.push_back(255 - (Green(w) - Green(b)));
            d.overBlack.push_back(b);
            d.overWhite.push_back(w);
        }
    }
    return d;
}

long long AlphaSum(const Drawn& d)
{
    long long sum = 0;
    for (int a : d.alpha)
        sum += a;
    return sum;
}

int Chroma(std::uint32_t p)
{
    const int r = Red(p), g = Green(p), b = Blue(p);
    return std::max({r, g, b}) - std::min({r, g, b});
}

class PictureListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(quillet_.Get(), nullptr) << "quillet.exe not found through QUILLET_EXE"; }
    QuilletModule quillet_;
};

TEST_F(PictureListTest, LoadsEveryToolbarPictureWithAlphaAtItsOwnAndAtDoubleSize)
{
    PictureList at24, at48;
    ASSERT_TRUE(at24.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 24));
    ASSERT_TRUE(at48.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 48));
    EXPECT_EQ(at24.Count(), QUILLET_PICTURE_COUNT);
    EXPECT_EQ(at48.Count(), QUILLET_PICTURE_COUNT);
    EXPECT_EQ(at24.Size(), 24);
    EXPECT_EQ(at48.Size(), 48);

    for (int i = 0; i < QUILLET_PICTURE_COUNT; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        long long sums[2] = {};
        for (const PictureList* list : {&at24, &at48}) {
            const Drawn d = DrawPicture(*list, i, false);
            const int n = d.size;
            // These are the four corners in row-major order. At n = 24 they are 0, 23, 552 and
            // 575.
            for (int corner : {0, n - 1, n * (n - 1), n * n - 1})
                EXPECT_EQ(d.alpha[corner], 0) << "corner pixel " << corner << " at size " << n;
            // The thresholds 250 and 5 leave room for rounding in the black/white difference.
            const auto opaque = std::count_if(d.alpha.begin(), d.alpha.end(), [](int a) { return a >= 250; });
            const auto partial = std::count_if(d.alpha.begin(), d.alpha.end(), [](int a) { return a > 5 && a < 250; });
            // More than a tenth must be opaque: over 57 of 576 pixels at size 24.
            EXPECT_GT(opaque, n * n / 10) << "too few opaque pixels at size " << n;
            EXPECT_GT(partial, 0) << "no smoothed edges at size " << n;
            EXPECT_TRUE(
                std::any_of(d.overBlack.begin(), d.overBlack.end(), [](std::uint32_t p) { return Chroma(p) > 60; }))
                << "no coloured pixel at size " << n;
            // The comparison indexes the array: 0 for the 24-pixel list, 1 for the 48-pixel one.
            sums[list == &at48] = AlphaSum(d);
        }
        // Scaled, not drawn small in a corner: the covered area grows with the square of the side.
        const double ratio = static_cast<double>(sums[1]) / static_cast<double>(sums[0]);
        // Doubling the side multiplies the area by 4. The 3.5 to 4.5 window allows for edges
        // smoothed differently at each size.
        EXPECT_GT(ratio, 3.5);
        EXPECT_LT(ratio, 4.5);
    }
}

TEST_F(PictureListTest, DisabledPictureIsGreyAndHalfTransparent)
{
    PictureList list;
    ASSERT_TRUE(list.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 24));
    for (int i = 0; i < QUILLET_PICTURE_COUNT; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const Drawn normal = DrawPicture(list, i, false);
        const Drawn disabled = DrawPicture(list, i, true);
        // A chroma of 2 or less over both backgrounds means the pixel is grey whatever shows
        // through.
        for (size_t p = 0; p < disabled.alpha.size(); ++p) {
            for (std::uint32_t px : {disabled.overBlack[p], disabled.overWhite[p]})
                ASSERT_LE(Chroma(px), 2) << "coloured disabled pixel " << p;
            // Half as opaque as the normal picture, pixel by pixel.
            ASSERT_NEAR(disabled.alpha[p], normal.alpha[p] / 2.0, 2.0) << "pixel " << p;
        }
        // A fully opaque pixel at half strength gives about 127, so a maximum above 120 shows the
        // disabled picture keeps some pixels at half strength and is not faint everywhere.
        EXPECT_GT(*std::max_element(disabled.alpha.begin(), disabled.alpha.end()), 120);
    }
}

TEST_F(PictureListTest, IndexesOutsideTheListDrawNothing)
{
    PictureList list;
    ASSERT_TRUE(list.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 24));
    Canvas canvas(40, 40, kWhite);
    // Before the first, one past the last, and far past: each is drawn both enabled and disabled,
    // and none may touch the canvas.
    for (int index : {-1, QUILLET_PICTURE_COUNT, 1000})
        for (bool disabled : {false, true})
            list.Draw(canvas.Dc(), index, 0, 0, disabled);
    EXPECT_TRUE(canvas.AllEqual(kWhite));
}

TEST_F(PictureListTest, FailedLoadLeavesTheListEmpty)
{
    struct Case {
        const char* what;
        bool fromTest; // the test's own module (with the garbage resource) instead of quillet.exe
        int first, count, size;
    };
    // Each case first fills the list and then attempts a bad load. A count one too large asks for
    // one resource past the last picture, and the offset of 50 names an id with no resource.
    const Case cases[] = {
        {"one picture past the last", false, IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT + 1, 24},
        {"no such resource", false, IDR_PICTURE_FIRST + 50, 1, 24},
        {"not a PNG", true, kGarbageId, 1, 24},
        {"zero size", false, IDR_PICTURE_FIRST, 1, 0},
        {"negative size", false, IDR_PICTURE_FIRST, 1, -24},
        {"absurd size", false, IDR_PICTURE_FIRST, 1, 1 << 20},
        {"negative count", false, IDR_PICTURE_FIRST, -1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureList list;
        // A list that held pictures must not keep them after a failed load.
        ASSERT_TRUE(list.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 24));
        // GetModuleHandleW(nullptr) is the test executable, which carries kGarbageId.
        HINSTANCE source = c.fromTest ? GetModuleHandleW(nullptr) : quillet_.Get();
        EXPECT_FALSE(list.Load(source, c.first, c.count, c.size));
        EXPECT_EQ(list.Count(), 0);
        Canvas canvas(30, 30, kWhite);
        // Drawing index 0 must change nothing, since the failed load emptied the list.
        list.Draw(canvas.Dc(), 0, 0, 0, false);
        EXPECT_TRUE(canvas.AllEqual(kWhite));
    }
}

TEST_F(PictureListTest, LoadsInsideAnApartmentOfTheOtherKind)
{
    // A thread already in the multithreaded apartment: the load must still work and leave COM as it was.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
        PictureList list;
        EXPECT_TRUE(list.Load(quillet_.Get(), IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, 24));
        EXPECT_EQ(list.Count(), QUILLET_PICTURE_COUNT);
    }
    // Still initialised as multithreaded: asking for the single-threaded kind is refused.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    // This balances the successful multithreaded CoInitializeEx. The refused call returned a
    // failure code and needs no matching uninitialise.
    CoUninitialize();
}

} // namespace
