// The glow button under a high-contrast theme: the system's colours only, no gradients, no glass, no
// fade; the picture on the button face, the hot and pressed states and the focus plainly visible.
#include "widgets/glow_button.h"

#include "widgets/dpi_scale.h"
#include "widgets/win_handles.h"

namespace quillet {

namespace {

// clang-format off
constexpr TGlowContrastColours kContrast[] = {
    // fill             border            text
    {COLOR_BTNFACE,     -1,               COLOR_BTNTEXT},       // normal
    {COLOR_BTNFACE,     COLOR_HIGHLIGHT,  COLOR_BTNTEXT},       // hot
    {COLOR_HIGHLIGHT,   COLOR_BTNTEXT,    COLOR_HIGHLIGHTTEXT}, // down
    {COLOR_HIGHLIGHT,   COLOR_HIGHLIGHT,  COLOR_HIGHLIGHTTEXT}, // checked
    {COLOR_BTNFACE,     -1,               COLOR_GRAYTEXT},      // disabled
};
// clang-format on

constexpr int kFrameWidth = 2;

} // namespace

const TGlowContrastColours& GlowContrastColours(TGlowState state)
{
    return kContrast[static_cast<int>(state)];
}

void TGlowButton::SetHighContrast(bool on)
{
    highContrast_ = on;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::PaintHighContrast(HDC target, const RECT& r)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    BackBuffer buffer(target, w, h);
    const HDC dc = buffer.Dc();
    const TGlowState state = State();
    const TGlowContrastColours& c = GlowContrastColours(state);
    FillRect(dc, &r, GetSysColorBrush(c.fill));
    if (c.border >= 0) {
        const int width = ScaleToDpi(kFrameWidth, dpi_);
        const HBRUSH frame = GetSysColorBrush(c.border);
        for (int i = 0; i < width; ++i) {
            const RECT ring{r.left + i, r.top + i, r.right - i, r.bottom - i};
            FrameRect(dc, &ring, frame);
        }
    }
    if (pictures_ && picture_ >= 0) {
        // The picture keeps the button face behind it, also where the state fills with another colour.
        const POINT at = ContentPlace(dc, r).picture;
        const int size = pictures_->Size();
        const RECT cell{at.x, at.y, at.x + size, at.y + size};
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        PaintPicture(dc, r, state == TGlowState::Disabled);
    }
    PaintMarks(dc, r, GetSysColor(c.text));
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

} // namespace quillet
