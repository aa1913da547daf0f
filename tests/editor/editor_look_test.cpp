// The window under a high-contrast theme, forced on (Wine never reports one): the system's colours
// only, no strip and no fade, and back to the usual look when the theme goes.
#include "form_fixture.h"

#include "widgets/system_look.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quillet::test {
namespace {

// A high-contrast palette, so that no colour of the usual look can pass for a system one.
constexpr int kElements[] = {COLOR_BTNFACE,  COLOR_BTNTEXT,    COLOR_HIGHLIGHT,   COLOR_HIGHLIGHTTEXT,
                             COLOR_GRAYTEXT, COLOR_WINDOWTEXT, COLOR_BTNHIGHLIGHT};
constexpr COLORREF kContrast[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(26, 235, 255), RGB(0, 0, 0),
                                  RGB(63, 242, 63), RGB(255, 255, 255), RGB(255, 255, 255)};

class LookTest : public FormTest {
protected:
    void SetUp() override
    {
        for (std::size_t i = 0; i < std::size(kElements); ++i)
            saved_[i] = GetSysColor(kElements[i]);
        SetSysColors(static_cast<int>(std::size(kElements)), kElements, kContrast);
        FormTest::SetUp();
    }
    void TearDown() override
    {
        FormTest::TearDown();
        ForceHighContrast(std::nullopt);
        SetSysColors(static_cast<int>(std::size(kElements)), kElements, saved_.data());
    }
    // The theme switched while the window is open.
    void SwitchHighContrast(bool on)
    {
        ForceHighContrast(on);
        SendMessageW(Form().Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    }
    std::array<COLORREF, std::size(kElements)> saved_{};
};

// The colours the window gives a label: text, background and the brush behind it.
struct TLabelColours {
    COLORREF text, back, brush;
};
TLabelColours LabelColours(TfrmQuillet& form, TCtl control = TCtl::lbBSrc)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        form.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(form.Ctl(control))));
    LOGBRUSH lb{};
    GetObjectW(brush, sizeof(lb), &lb);
    const TLabelColours colours{GetTextColor(dc), GetBkColor(dc), lb.lbColor};
    DeleteDC(dc);
    return colours;
}

TEST_F(LookTest, WithHighContrastTheWindowDrawsInTheSystemsColoursOnly)
{
    ASSERT_FALSE(Form().HighContrast()) << "Wine reports no high-contrast theme";
    int w = 0, h = 0;
    const auto usual = Snapshot(Form().Handle(), w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(usual[5], RGB(0xF9, 0xF8, 0xF5)) << "the usual look: the strip's own warm grey";
    EXPECT_EQ(LabelColours(Form()).back, GetSysColor(COLOR_BTNHIGHLIGHT));

    SwitchHighContrast(true);
    ASSERT_TRUE(Form().HighContrast());
    const auto contrast = Snapshot(Form().Handle(), w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(contrast[5 * w + 5], GetSysColor(COLOR_BTNFACE)) << "no strip";
    EXPECT_EQ(contrast[(h - 5) * w + 5], GetSysColor(COLOR_BTNFACE)) << "the button face behind everything";
    const TLabelColours label = LabelColours(Form());
    EXPECT_EQ(label.text, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(label.back, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(label.brush, GetSysColor(COLOR_BTNFACE));
    // A group box's caption shows in the button text colour.
    const auto box = Snapshot(Form().Ctl(TCtl::gbBackup), w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_NE(std::find(box.begin(), box.begin() + 14 * w, GetSysColor(COLOR_BTNTEXT)), box.begin() + 14 * w);

    // The theme goes: the usual look comes back.
    SwitchHighContrast(false);
    const auto back = Snapshot(Form().Handle(), w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(back[5], RGB(0xF9, 0xF8, 0xF5));
}

TEST_F(LookTest, GlowButtonsShowHotPressedAndDisabledInSystemColoursWithoutFading)
{
    SwitchHighContrast(true);
    const HWND button = Form().Ctl(TCtl::agbNew);
    int w = 0, h = 0;
    const auto normal = Snapshot(button, w, h, PRF_CLIENT | PRF_ERASEBKGND);
    const int right = w - 3; // right of the caption, where only the look shows
    EXPECT_EQ(normal[2 * w + right], GetSysColor(COLOR_BTNFACE));

    // Hot at once, without a fade: a frame in the selection colour.
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Form().Glow(TCtl::agbNew)->State(), TGlowState::Hot);
    const auto hot = Snapshot(button, w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(hot[(h / 2) * w + 0], GetSysColor(COLOR_HIGHLIGHT)) << "the frame";
    EXPECT_EQ(hot[(h / 2) * w + right], GetSysColor(COLOR_BTNFACE));

    // Pressed: filled with the selection colour; the picture keeps the button face behind it.
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    const auto down = Snapshot(button, w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(down[(h / 2) * w + right - 2], GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(down[(h / 2) * w + 0], GetSysColor(COLOR_BTNTEXT)) << "the pressed frame";
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
    ReleaseCapture();

    // Save is unavailable with empty fields: its caption in the system's grey text colour.
    Form().UpdateActions();
    const auto disabled = Snapshot(Form().Ctl(TCtl::agbSave), w, h, PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_NE(std::find(disabled.begin(), disabled.end(), GetSysColor(COLOR_GRAYTEXT)), disabled.end());
    // No colour of the usual look anywhere on the buttons.
    for (TCtl id : {TCtl::agbNew, TCtl::agbSave}) {
        const auto pixels = Snapshot(Form().Ctl(id), w, h, PRF_CLIENT | PRF_ERASEBKGND);
        EXPECT_EQ(std::find(pixels.begin(), pixels.end(), RGB(0xD5, 0xD1, 0xC9)), pixels.end());
    }
}

// Whether a setting's change left the window to be painted again.
bool RepaintsAfter(TfrmQuillet& form, WPARAM setting)
{
    Pump(&form);
    ValidateRect(form.Handle(), nullptr);
    SendMessageW(form.Handle(), WM_SETTINGCHANGE, setting, 0);
    RECT r{};
    return GetUpdateRect(form.Handle(), &r, FALSE) != FALSE;
}

TEST_F(LookTest, ASettingsChangeRepaintsOnlyForTheHighContrastSetting)
{
    Form().Show();
    EXPECT_FALSE(RepaintsAfter(Form(), SPI_SETWORKAREA)) << "another setting, high contrast as it was";
    EXPECT_TRUE(RepaintsAfter(Form(), SPI_SETHIGHCONTRAST));
    // The state changed, whatever setting the message names.
    ForceHighContrast(true);
    EXPECT_TRUE(RepaintsAfter(Form(), 0));
    EXPECT_TRUE(Form().HighContrast());
    EXPECT_FALSE(RepaintsAfter(Form(), SPI_SETWORKAREA));
}

} // namespace
} // namespace quillet::test
