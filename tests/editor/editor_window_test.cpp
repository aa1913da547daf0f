// The editor window under Wine: places, fonts, spinner, menus, hints, shortcuts, idle updates,
// New and About.
#include "form_fixture.h"

#include "editor/editor_texts.h"
#include "shortcuts/shell_linker.h"
#include "widgets/access_key.h"
#include "widgets/window_base.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quillet::test {
namespace {

using WindowTest = FormTest;

// GetWindowRect gives screen coordinates. MapWindowPoints with a null source converts them into
// the form's client coordinates, treating the RECT as two POINTs (top-left and bottom-right), so
// the result compares directly with the layout's numbers.
RECT ClientPlace(HWND form, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(WindowTest, EveryControlSitsWhereTheLayoutSaysAt96Dpi)
{
    ASSERT_EQ(Form().Dpi(), 96) << "the places below are for 96 DPI";
    ASSERT_FALSE(Form().Composition()) << "Wine has no desktop composition";
    // Client coordinates without composition: the toolbar 2 px right, the groups stacked under the
    // top bevel, group members inside their group. w = -1: a label, sized by its text.
    struct Place {
        TCtl id;
        int x, y, w, h;
    };
    const Place places[] = {
        {TCtl::agbNew, 2, 2, 72, 32},         {TCtl::agbOpen, 78, 2, 84, 32},
        {TCtl::agbSave, 166, 2, 72, 32},      {TCtl::bvl2, 242, 4, 2, 28},
        {TCtl::agbBackup, 248, 2, 88, 32},    {TCtl::agbRestore, 340, 2, 88, 32},
        {TCtl::bvl1, 432, 4, 2, 28},          {TCtl::agbAbout, 438, 2, 72, 32},
        {TCtl::bvlTop, 0, 38, 512, 2},        {TCtl::gbBackup, 8, 44, 496, 154},
        {TCtl::lbBSrc, 20, 68, -1, -1},       {TCtl::edBSrc, 112, 64, 355, 23},
        {TCtl::sbBSrc, 471, 64, 22, 21},      {TCtl::lbBDest, 20, 100, -1, -1},
        {TCtl::edBDest, 112, 96, 355, 23},    {TCtl::sbBDest, 471, 96, 22, 21},
        {TCtl::rbBOne, 20, 136, 113, 17},     {TCtl::rbBCount, 20, 159, 170, 17},
        {TCtl::edBCount, 196, 157, 42, 23},   {TCtl::udBCount, 238, 157, 15, 23},
        {TCtl::gbExec, 8, 206, 496, 88},      {TCtl::lbRTarget, 20, 230, -1, -1},
        {TCtl::edRTarget, 112, 226, 355, 23}, {TCtl::sbRTarget, 471, 226, 22, 21},
        {TCtl::lbRWorkDir, 20, 262, -1, -1},  {TCtl::edRWorkDir, 112, 258, 261, 23},
        {TCtl::sbRWorkDir, 375, 258, 22, 21}, {TCtl::sbRun, 418, 257, 75, 25},
        {TCtl::gbLink, 8, 302, 496, 115},     {TCtl::imgSIcon, 20, 322, 48, 48},
        {TCtl::lbSLabel, 88, 326, -1, -1},    {TCtl::edSLabel, 152, 322, 341, 23},
        {TCtl::lbSPath, 88, 358, -1, -1},     {TCtl::edSPath, 152, 354, 341, 23},
        {TCtl::sbProps, 418, 381, 75, 25},
    };
    // The table must hold one entry per control, so a control added to the form fails here until
    // its place is listed too.
    ASSERT_EQ(std::size(places), static_cast<std::size_t>(kControlCount));
    const HWND form = Form().Handle();
    for (const Place& p : places) {
        // Names the control in every failure inside this iteration, since the table gives no line
        // of its own per control.
        SCOPED_TRACE(ControlDef(p.id).name);
        const HWND control = Form().Ctl(p.id);
        ASSERT_NE(control, nullptr);
        const RECT r = ClientPlace(form, control);
        EXPECT_EQ(r.left, p.x);
        EXPECT_EQ(r.top, p.y);
        // A negative width marks a label whose size follows its font and text. For labels only a
        // non-empty box is required.
        if (p.w >= 0) {
            EXPECT_EQ(r.right - r.left, p.w);
            EXPECT_EQ(r.bottom - r.top, p.h);
        } else {
            EXPECT_GT(r.right - r.left, 0);
            EXPECT_GT(r.bottom - r.top, 0);
        }
        // Reads the control's own WS_VISIBLE bit rather than IsWindowVisible, which would also
        // depend on whether the form itself is shown.
        EXPECT_TRUE(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
    }

    RECT client{};
    GetClientRect(form, &client);
    // The width and height come from the layout. The toolbar's last button ends at 438 + 72 = 510,
    // and the groups end at 8 + 496 = 504, leaving an 8 px margin to 512. The last group ends at
    // 302 + 115 = 417, and 8 more gives 425.
    EXPECT_EQ(client.right, 512);
    EXPECT_EQ(client.bottom, 425);
    EXPECT_EQ(WindowText(form), L"Quillet");
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    // A fixed-size window: it has a system menu, but no minimize or maximize box and no sizing
    // frame.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
}

TEST_F(WindowTest, TabGoesThroughTheGroupsThenTheToolbar)
{
    // GetNextDlgTabItem skips disabled controls, and several start disabled, so all are enabled to
    // see the full order.
    for (int i = 0; i < kControlCount; ++i)
        EnableWindow(Form().Ctl(static_cast<TCtl>(i)), TRUE);
    // Labels are absent because they are not tab stops. Only the checked radio button of the pair
    // (rbBCount, checked by default) takes part. The list ends with edBSrc to check that the order
    // wraps around.
    const TCtl expected[] = {
        TCtl::edBSrc,     TCtl::sbBSrc,    TCtl::edBDest,    TCtl::sbBDest,    TCtl::rbBCount, TCtl::edBCount,
        TCtl::edRTarget,  TCtl::sbRTarget, TCtl::edRWorkDir, TCtl::sbRWorkDir, TCtl::sbRun,    TCtl::sbProps,
        TCtl::edSLabel,   TCtl::edSPath,   TCtl::agbNew,     TCtl::agbOpen,    TCtl::agbSave,  TCtl::agbBackup,
        TCtl::agbRestore, TCtl::agbAbout,  TCtl::edBSrc,
    };
    HWND at = Form().Ctl(TCtl::edBSrc);
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        at = GetNextDlgTabItem(Form().Handle(), at, FALSE);
        EXPECT_EQ(at, Form().Ctl(expected[i])) << "after " << ControlDef(expected[i - 1]).name;
        // Restarts from the expected control, so one wrong step gives one failure instead of a
        // cascade.
        at = Form().Ctl(expected[i]);
    }
    // Choosing the simple copy makes its button the group's tab stop.
    SendMessageW(Form().Ctl(TCtl::rbBOne), BM_CLICK, 0, 0);
    // Once rbBOne is checked, it replaces rbBCount as the stop reached after the destination's
    // browse button.
    EXPECT_EQ(GetNextDlgTabItem(Form().Handle(), Form().Ctl(TCtl::sbBDest), FALSE), Form().Ctl(TCtl::rbBOne));
}

TEST_F(WindowTest, ANewDpiScalesTheWindowAndEveryControl)
{
    RECT suggested{10, 10, 900, 800};
    // At 144 DPI every layout value grows by 144 / 96 = 1.5. The suggested rectangle is larger
    // than that, so the client size below shows the form sizes itself from its layout rather than
    // from the suggestion.
    SendMessageW(Form().Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT client{};
    GetClientRect(Form().Handle(), &client);
    EXPECT_EQ(client.right, 768);
    // 425 × 1.5 = 637.5, which comes out as 638, while 512 × 1.5 = 768 exactly.
    EXPECT_EQ(client.bottom, 638);
    for (TCtl id : {TCtl::edBSrc, TCtl::udBCount, TCtl::agbAbout, TCtl::sbProps, TCtl::gbLink}) {
        SCOPED_TRACE(ControlDef(id).name);
        // The expected place comes from the layout function itself, at 144 DPI and without
        // composition, so only the window's use of it is checked.
        const TRect want = ControlPlace(id, {false, 144});
        const RECT r = ClientPlace(Form().Handle(), Form().Ctl(id));
        EXPECT_EQ(r.left, want.x);
        EXPECT_EQ(r.top, want.y);
        EXPECT_EQ(r.right - r.left, want.w);
        EXPECT_EQ(r.bottom - r.top, want.h);
    }
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Form().Ctl(TCtl::edBSrc), WM_GETFONT, 0, 0)), sizeof(font), &font);
    // An 8 pt font at 144 DPI is MulDiv(8, 144, 72) = 16 px tall. The negative height asks for the
    // character height, not the cell height.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, 144, 72));
}

namespace {

// GetIconInfo hands back copies of the icon's bitmaps, which the caller must delete. A monochrome
// icon has no colour bitmap, so its mask gives the width. The result is 0 for a null handle or a
// failed query.
int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

// The columns of a snapshot in which any pixel differs from the top-left one (the background).
int DrawnWidth(const std::vector<COLORREF>& pixels, int width, int height)
{
    // Starting with first = width and last = -1 makes a snapshot with no differing pixel end with
    // last < first and return 0. If only columns 3 and 10 differ, the result is 10 - 3 + 1 = 8.
    int first = width, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] != pixels[0]) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last < first ? 0 : last - first + 1;
}

} // namespace

// On a monitor of another DPI the icons take that monitor's sizes, not the primary one's (Wine gives
// every monitor the system's DPI and sends no WM_DPICHANGED: the test sends it).
TEST_F(WindowTest, TheIconsTakeTheSizesOfTheWindowsDpi)
{
    TempFolder folder;
    const std::wstring link = folder.Path(L"icon.lnk");
    const std::wstring program = RunningProgramPath();
    // The shortcut points at the running test program and takes its icon from it, so loading it
    // gives the form an icon to show.
    ASSERT_TRUE(CreateLink(link, program, L"", L"", L"", program, 0, 0, 0, nullptr));
    Form().LoadLink(link);
    ASSERT_NE(Form().ShownIcon(), nullptr);

    struct Case {
        int dpi;
    };
    // 96 is included as well as 192 so that, after the switch to 192, a return to 96 is seen to
    // shrink the icons again.
    for (const Case c : {Case{96}, Case{192}}) {
        SCOPED_TRACE(c.dpi);
        RECT suggested{10, 10, 900, 800};
        // The same rectangle both times, since only the DPI in wParam matters to the sizes
        // checked.
        SendMessageW(Form().Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested));
        // The system's icon sizes at 96 DPI, scaled.
        const int big = 32 * c.dpi / 96, smallIcon = 16 * c.dpi / 96;
        // At 192 DPI the window's large icon must be 32 × 192 / 96 = 64 px and its small one 32
        // px.
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(Form().Handle(), WM_GETICON, ICON_BIG, 0))), big);
        EXPECT_EQ(IconWidth(reinterpret_cast<HICON>(SendMessageW(Form().Handle(), WM_GETICON, ICON_SMALL, 0))), smallIcon);
        // The shortcut's icon fills the size of the DPI in its image.
        int w = 0, h = 0;
        const std::vector<COLORREF> pixels = Snapshot(Form().Ctl(TCtl::imgSIcon), w, h);
        // The image control itself scales: 48 px at 96 DPI, 96 px at 192.
        ASSERT_EQ(w, 48 * c.dpi / 96);
        // The drawn part must fill more than three quarters of the big size and no more than all
        // of it. At 192 DPI that is more than 48 and at most 64 columns, which a 32 px icon left
        // unscaled would not reach.
        EXPECT_GT(DrawnWidth(pixels, w, h), big * 3 / 4);
        EXPECT_LE(DrawnWidth(pixels, w, h), big);
    }
}

TEST_F(WindowTest, WithoutCompositionTheFontIsTahoma8AndOnlyTwoButtonsDrawSmoothText)
{
    LOGFONTW font{};
    const HFONT used = reinterpret_cast<HFONT>(SendMessageW(Form().Ctl(TCtl::edBSrc), WM_GETFONT, 0, 0));
    ASSERT_NE(used, nullptr);
    GetObjectW(used, sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // MulDiv(8, 96, 72) = 11 after rounding 10.67, so the expected height is -11.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, 96, 72));
    for (TCtl id : {TCtl::agbNew, TCtl::agbOpen, TCtl::agbSave, TCtl::agbAbout})
        EXPECT_FALSE(Form().Glow(id)->Antialiased()) << ControlDef(id).name;
    for (TCtl id : {TCtl::agbBackup, TCtl::agbRestore})
        EXPECT_TRUE(Form().Glow(id)->Antialiased()) << ControlDef(id).name;
}

TEST_F(WindowTest, SpinnerRunsFrom1To1024AndWritesThePlainNumber)
{
    const HWND spinner = Form().Ctl(TCtl::udBCount);
    int low = 0, high = 0;
    SendMessageW(spinner, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    // UDM_GETRANGE32 writes the range through the two pointers in wParam and lParam.
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 1024);
    // At start the count reads 8, and the numbered-copies choice is the checked one.
    EXPECT_EQ(WindowText(Form().Ctl(TCtl::edBCount)), L"8");
    EXPECT_TRUE(Form().Checked(TCtl::rbBCount));
    EXPECT_FALSE(Form().Checked(TCtl::rbBOne));

    // The count is written without the locale's digit grouping.
    SendMessageW(spinner, UDM_SETPOS32, 0, 1024);
    EXPECT_EQ(WindowText(Form().Ctl(TCtl::edBCount)), L"1024");
    // The position read back through the form must agree with the text, so the edit and the
    // spinner stay in step.
    EXPECT_EQ(Form().CountPosition(), 1024);
}

TEST_F(WindowTest, MenusHintsAndGlowButtonsShowTheirActions)
{
    const HMENU open = Form().OpenMenu();
    // The three commands plus the separator at index 3 reach exactly the position where recent
    // entries would start. Here no entries follow.
    ASSERT_EQ(GetMenuItemCount(open), kOpenMenuRecentPos);
    const wchar_t* captions[] = {L"Open\tCtrl+O", L"Start menu (user)", L"Start menu (all users)"};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(open, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, captions[i]);
    }
    EXPECT_TRUE(GetMenuState(open, 3, MF_BYPOSITION) & MF_SEPARATOR);
    // The Restore menu has no items at this point.
    EXPECT_EQ(GetMenuItemCount(Form().RestoreMenu()), 0);

    struct Shown {
        TCtl id;
        const wchar_t* caption;
        const wchar_t* hint; // empty: no hint
    };
    const Shown shown[] = {
        {TCtl::agbNew, L"New", L"New shortcut"},
        {TCtl::agbOpen, L"Open", L"Open shortcut"},
        {TCtl::agbSave, L"Save", L"Save current shortcut"},
        {TCtl::agbBackup, L"Backup", L"Backup now"},
        {TCtl::agbRestore, L"Restore", L"Select history archive and restore"},
        {TCtl::agbAbout, L"About", L""},
        {TCtl::sbRun, L"Run", L"Run target application now"},
        {TCtl::sbProps, L"Properties", L""},
        // The count field states its range.
        {TCtl::edBCount, L"8", L"How many numbered copies to keep: 1 to 1024"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(ControlDef(s.id).name);
        // WithoutAccessKey drops the ampersand marker, so the caption is compared as it reads on
        // screen.
        EXPECT_EQ(WithoutAccessKey(WindowText(Form().Ctl(s.id))), s.caption); // as it reads, without the key's marker
        wchar_t hint[128] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = Form().Handle();
        // The tool is looked up by the form plus the control's handle as its id, which finds a
        // hint registered for that control's window.
        ti.uId = reinterpret_cast<UINT_PTR>(Form().Ctl(s.id));
        ti.lpszText = hint;
        // A nonzero return means the tooltip holds a tool for the control. An empty expected hint
        // means no tool should exist at all.
        const bool has = SendMessageW(Form().Tooltip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
        EXPECT_EQ(has, *s.hint != 0);
        if (has) {
            // wParam gives the buffer size in characters, matching the 128 of hint.
            SendMessageW(Form().Tooltip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&ti));
            EXPECT_STREQ(hint, s.hint);
        }
    }
}

TEST_F(WindowTest, IdleUpdatesEnableTheLinkedControls)
{
    struct Case {
        const wchar_t* source;
        const wchar_t* target;
        bool save, backup, run;
    };
    // Save needs both a source and a target, Backup needs only the source, and Run needs only the
    // target. The last case shows that a single space already counts as text, with no trimming.
    const Case cases[] = {
        {L"", L"", false, false, false},         {L"D:\\a.db", L"", false, true, false},
        {L"", L"C:\\x.exe", false, false, true}, {L"D:\\a.db", L"C:\\x.exe", true, true, true},
        {L" ", L" ", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(L"'") + c.source + L"' '" + c.target + L"'");
        Form().SetText(TCtl::edBSrc, c.source);
        Form().SetText(TCtl::edRTarget, c.target);
        // Runs the idle update at once, instead of waiting for the message loop to go idle.
        Form().UpdateActions();
        EXPECT_EQ(IsWindowEnabled(Form().Ctl(TCtl::agbSave)) != FALSE, c.save);
        EXPECT_EQ(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)) != FALSE, c.backup);
        // The Restore button drops its menu in every case: it ends with the journal.
        EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbRestore)));
        EXPECT_TRUE(Form().Glow(TCtl::agbRestore)->ArrowVisible());
        EXPECT_EQ(IsWindowEnabled(Form().Ctl(TCtl::sbRun)) != FALSE, c.run);
        EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "no shortcut file is being edited";
        EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbNew)));
        EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbAbout)));
    }
}

// A key as the message loop sees it, with the modifier keys held in the thread's key state.
bool PressKey(TfrmQuillet& form, HWND target, UINT vk, bool ctrl, bool alt)
{
    BYTE keys[256] = {};
    // Starts from the current key state so that only the two modifiers change. A set high bit
    // (0x80) marks a key as held.
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
    // lParam carries a repeat count of 1. With Alt, bit 29 (the context code) is set as well, and
    // the message becomes WM_SYSKEYDOWN, as a real Alt combination arrives.
    MSG msg{target, alt ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN), vk, alt ? (1 | (1 << 29)) : 1, 0, {}};
    const bool handled = form.PreTranslateMessage(msg);
    // Releases the modifiers again so later keys and tests do not see Ctrl or Alt held.
    keys[VK_CONTROL] = keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    return handled;
}

TEST_F(WindowTest, ShortcutKeysWorkWhileAnEditHasTheFocus)
{
    const HWND edit = Form().Ctl(TCtl::edBSrc);

    // Ctrl+N: New clears the fields (after the question a typed field brings, answered No).
    Form().SetText(TCtl::edBSrc, L"D:\\data.db");
    {
        // The script lives only in this block, so its single No answer applies only to the
        // question New raises.
        DialogScript question;
        question.Answer({L"", IDNO});
        EXPECT_TRUE(PressKey(Form(), edit, 'N', true, false));
        EXPECT_EQ(question.Seen().size(), 1u);
    }
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"");
    DialogScript script;

    // Ctrl+S while Save is unavailable: nothing opens.
    EXPECT_TRUE(PressKey(Form(), edit, 'S', true, false));
    // Ctrl+S is still consumed, but with the source cleared Save is unavailable and no dialog
    // opens.
    EXPECT_TRUE(script.Seen().empty());

    // Ctrl+O opens the Open dialog (cancelled here).
    script.Answer({L"", IDCANCEL});
    EXPECT_TRUE(PressKey(Form(), edit, 'O', true, false));
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Open shortcut");

    // Esc closes the window.
    EXPECT_TRUE(PressKey(Form(), edit, VK_ESCAPE, false, false));
    // Esc destroys the form's window outright, which the dead handle shows.
    EXPECT_FALSE(IsWindow(Form().Handle()));
}

TEST_F(WindowTest, AFocusedGlowButtonRunsItsActionOnSpaceAndEnter)
{
    const HWND about = Form().Ctl(TCtl::agbAbout);
    SetFocus(about);
    DialogScript script;
    script.Answer({L"", IDOK});
    // Focus and the key messages go straight to the button, so its own key handling is tested
    // without the loop.
    SendMessageW(about, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(script.Seen().empty()) << "a button acts when the key is released";
    SendMessageW(about, WM_KEYUP, VK_SPACE, 0);
    ASSERT_EQ(script.Seen().size(), 1u);

    // Enter goes through the loop's dialog navigation to the button, not to a default button.
    script.Answer({L"", IDOK});
    MSG enter{about, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    // As a message loop would: only a message the form does not take is translated and dispatched.
    if (!Form().PreTranslateMessage(enter)) {
        TranslateMessage(&enter);
        DispatchMessageW(&enter);
    }
    ASSERT_EQ(script.Seen().size(), 2u);
    // The second box is About's, so Enter acted on the focused About button.
    EXPECT_EQ(script.Seen()[1].text, AboutText(ProgramVersion()));
}

bool Near(COLORREF a, COLORREF b)
{
    // GetRValue and its siblings give bytes, which are promoted to int, so the difference may be
    // negative before abs. A tolerance of 12 per channel lets RGB(0xF1, 0xAF, 0x76) match
    // RGB(0xF5, 0xA5, 0x70) after drawing and blending.
    return std::abs(GetRValue(a) - GetRValue(b)) <= 12 && std::abs(GetGValue(a) - GetGValue(b)) <= 12 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 12;
}

TEST_F(WindowTest, APressedGlowButtonShowsTheDownColoursAndItsBorder)
{
    const HWND button = Form().Ctl(TCtl::agbNew);
    int w = 0, h = 0;
    const auto normal = Snapshot(button, w, h);
    // Row 2 at column w - 3 is sampled, since the caption and picture do not reach there.
    const int mid = w - 3; // right of the caption, where only the look shows
    EXPECT_FALSE(Near(normal[2 * w + mid], RGB(0xF1, 0xAF, 0x76))) << "not pressed yet";

    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Form().Glow(TCtl::agbNew)->State(), TGlowState::Down);
    const auto down = Snapshot(button, w, h);
    EXPECT_TRUE(Near(down[2 * w + mid], RGB(0xF1, 0xAF, 0x76))) << "upper half starts at its colour";
    // Row h/2 - 2 is near the end of the upper half, and h/2 + 1 is just into the lower half, so
    // both ends of the gradient are checked.
    EXPECT_TRUE(Near(down[(h / 2 - 2) * w + mid], RGB(0xF3, 0x90, 0x41))) << "and runs to its second colour";
    EXPECT_TRUE(Near(down[(h / 2 + 1) * w + mid], RGB(0xF1, 0x72, 0x0E))) << "the mirror half";
    // Column 0 of the middle row is the border, which must match exactly, with no tolerance.
    EXPECT_EQ(down[(h / 2) * w + 0], RGB(0x7B, 0x66, 0x45)) << "the border";
    // Released outside: no click.
    DialogScript script;
    // The release point (-50, -50) lies outside the client area. The button returns to Normal
    // without running New, so the script sees no box.
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
    EXPECT_EQ(Form().Glow(TCtl::agbNew)->State(), TGlowState::Normal);
    EXPECT_TRUE(script.Seen().empty());
}

// The button as it is drawn, with its alpha, into a zeroed 32-bit top-down bitmap.
std::vector<std::uint32_t> AlphaSnapshot(HWND wnd, int& width, int& height)
{
    RECT r{};
    GetClientRect(wnd, &r);
    // The snapshot has the client size, and the pixels come out row by row from the top.
    width = r.right;
    height = r.bottom;
    TDib32 dib(nullptr, width, height);
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dib.Dc()), PRF_CLIENT);
    // Flushes GDI's batched drawing, so the bits read next hold everything the button drew.
    GdiFlush();
    return std::vector<std::uint32_t>(dib.Bits(), dib.Bits() + width * height);
}

TEST_F(WindowTest, OnGlassAGlowButtonIsClearWhereNothingIsDrawn)
{
    TGlowButton* about = Form().Glow(TCtl::agbAbout);
    about->SetOnGlass(true);
    int w = 0, h = 0;
    const auto pixels = AlphaSnapshot(about->Handle(), w, h);
    // The top byte of each 32-bit pixel is its alpha.
    const auto alpha = [](std::uint32_t p) { return static_cast<int>(p >> 24); };
    EXPECT_EQ(alpha(pixels[0]), 0) << "the normal state lets the glass show";
    EXPECT_EQ(alpha(pixels[w * h - 1]), 0);
    // The caption: opaque dark pixels right of the picture.
    int opaqueDark = 0, colouredPicture = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[y * w + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (alpha(p) == 255 && r < 60 && g < 60 && b < 60 && x > w / 2)
                ++opaqueDark;
            if (alpha(p) > 128 && x < w / 2 && std::max({r, g, b}) - std::min({r, g, b}) > 60)
                ++colouredPicture;
        }
    }
    EXPECT_GT(opaqueDark, 10) << "the caption is drawn opaque";
    EXPECT_GT(colouredPicture, 10) << "the picture keeps its colour and alpha";

    SendMessageW(about->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    const auto down = AlphaSnapshot(about->Handle(), w, h);
    EXPECT_EQ(alpha(down[2 * w + w - 3]), 255) << "a pressed look is opaque on glass";
    // The DIB stores a pixel as 0x00RRGGBB, while RGB() builds 0x00BBGGRR. The down colour's red
    // 0xF1 therefore matches the blue argument of RGB.
    EXPECT_TRUE(Near(down[2 * w + w - 3] & 0xFFFFFF, RGB(0x76, 0xAF, 0xF1))) << "the down colour, as BGR in memory";
    // Drops any mouse capture the press took, since no button-up follows.
    ReleaseCapture();
}

// Whether a key-menu command starts a menu loop: a loop would read the Esc waiting in the queue.
bool KeyMenuStartsAMenuLoop(HWND form)
{
    // The Esc is posted first, so it waits in the queue while SC_KEYMENU is handled synchronously.
    // A menu loop started by the command would take that Esc to end itself.
    PostMessageW(form, WM_KEYDOWN, VK_ESCAPE, 1);
    SendMessageW(form, WM_SYSCOMMAND, SC_KEYMENU, 0);
    MSG msg;
    // Peeks only WM_KEYDOWN for the form and removes it, so the next call starts with an empty
    // queue either way.
    const bool escWaiting = PeekMessageW(&msg, form, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE;
    return !escWaiting;
}

TEST_F(WindowTest, TheKeyMenuCommandAfterAnAltShortcutStartsNoMenuLoop)
{
    Form().Show();
    // Without a preceding Alt shortcut, the command must still reach the system, or the checks
    // after it would prove nothing.
    ASSERT_TRUE(KeyMenuStartsAMenuLoop(Form().Handle())) << "without an Alt shortcut the command is the system's";
    // An Alt key combination that the form handles, sent to an edit as the loop would see it.
    EXPECT_TRUE(PressKey(Form(), Form().Ctl(TCtl::edBSrc), 'P', false, true));
    EXPECT_FALSE(KeyMenuStartsAMenuLoop(Form().Handle()));
    // Only the one message after the shortcut is let pass.
    EXPECT_TRUE(KeyMenuStartsAMenuLoop(Form().Handle()));
}

TEST_F(WindowTest, NewForgetsTheShortcutButKeepsTheBackupModeAndCount)
{
    for (TCtl field : {TCtl::edBSrc, TCtl::edBDest, TCtl::edRTarget, TCtl::edRWorkDir, TCtl::edSLabel, TCtl::edSPath})
        Form().SetText(field, L"something");
    Button_SetCheck(Form().Ctl(TCtl::rbBOne), BST_CHECKED);
    // Unchecks rbBCount explicitly, since setting one radio button's check does not clear its
    // sibling.
    Button_SetCheck(Form().Ctl(TCtl::rbBCount), BST_UNCHECKED);
    Form().SetCountPosition(17);

    // The fields were typed in: New asks first, and No goes on.
    DialogScript script;
    script.Answer({L"", IDNO});
    // New is run through the action itself rather than through the button or key.
    Form().Execute(TActionId::acNew);
    EXPECT_EQ(script.Seen().size(), 1u);

    for (TCtl field : {TCtl::edBSrc, TCtl::edBDest, TCtl::edRTarget, TCtl::edRWorkDir, TCtl::edSLabel, TCtl::edSPath})
        EXPECT_EQ(Form().Text(field), L"") << ControlDef(field).name;
    EXPECT_TRUE(Form().LinkFile().empty());
    EXPECT_EQ(Form().ShownIcon(), nullptr);
    EXPECT_TRUE(Form().Checked(TCtl::rbBOne));
    EXPECT_EQ(Form().CountPosition(), 17);
}

// The version in this program's version resource (the same resources as quillet.exe's), as
// Explorer's Details show it.
std::wstring ResourceVersion()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // GetFileVersionInfoSizeW returns 0 when the program has no version resource. That case, like
    // a failed read, gives the marker text, which the About comparison would then show.
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return L"<no version resource>";
    return std::to_wstring(HIWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(LOWORD(fixed->dwProductVersionMS)) + L"." +
           std::to_wstring(HIWORD(fixed->dwProductVersionLS));
}

TEST_F(WindowTest, AboutShowsItsElevenLinesCaptionedQuillet)
{
    DialogScript script;
    script.Answer({L"", IDOK});
    // Sends WM_COMMAND with BN_CLICKED as the About button itself would, carrying its command id
    // and handle.
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ControlCommand(TCtl::agbAbout), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Form().Ctl(TCtl::agbAbout)));
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Quillet");
    // The version as the program's version resource names it.
    const std::wstring head = L"Quillet\r\n\r\nVersion " + ResourceVersion();
    const std::wstring rest = L", copyright (c) 2026 The Quillet developers\r\n"
                              L"Released under the MIT License.\r\n"
                              L"\r\n"
                              L"\r\n"
                              L"Select a shortcut of desired application (via Open or drag & drop).\r\n"
                              L"Then select a data file you want to backup.\r\n"
                              L"Save the shortcut and that's all.\r\n"
                              L"\r\n"
                              L"From now the data will be backed up on each application start.";
    EXPECT_EQ(script.Seen()[0].text, head + rest);
}

// Whether an icon handle still names a live icon.
bool IconAlive(HICON icon)
{
    ICONINFO info{};
    // GetIconInfo fails for a handle whose icon was destroyed. On success, the two bitmap copies
    // it made are deleted again.
    if (!GetIconInfo(icon, &info))
        return false;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

TEST_F(WindowTest, TheWindowsOwnIconsGoWithTheWindow)
{
    const auto icon = [&](WPARAM which) {
        return reinterpret_cast<HICON>(SendMessageW(Form().Handle(), WM_GETICON, which, 0));
    };
    const HICON big = icon(ICON_BIG), small = icon(ICON_SMALL);
    ASSERT_TRUE(IconAlive(big));
    ASSERT_TRUE(IconAlive(small));
    // The large and small icons are separate handles, so each must be freed on its own.
    EXPECT_NE(big, small);
    // Destroys the form and its window. Neither icon may survive that.
    form_.reset();
    EXPECT_FALSE(IconAlive(big)) << "the large icon outlived the window";
    EXPECT_FALSE(IconAlive(small)) << "the small icon outlived the window";
}

// The thin window layer's class, made without the object it stands for.
class TBareWindow : public TWindow {
public:
    using TWindow::RegisterClassOnce;
};

// Reset to zero before each measured call, and read before its handler is removed.
std::atomic<int> gAccessViolations{0};

// Sees every access violation first, also one that the system swallows inside CreateWindowEx.
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        ++gAccessViolations;
    // Only counts. Continuing the search leaves the exception to whatever would have handled it
    // otherwise.
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(WindowTest, OnGlassAButtonWhoseBitmapsCannotBeMadePaintsNothing)
{
    TGlowButton* about = Form().Glow(TCtl::agbAbout);
    about->SetOnGlass(true);
    int w = 0, h = 0;
    ASSERT_GT(AlphaSnapshot(about->Handle(), w, h).size(), 0u);
    TDib32 target(nullptr, w, h);
    ASSERT_TRUE(target);
    // Fills the target with a marker value, so any pixel the button draws changes the count below.
    std::fill(target.Bits(), target.Bits() + w * h, 0x12345678u);

    // GDI's handle table filled up with regions: no bitmap or DC can be made until they go.
    std::vector<HRGN> regions;
    // Creates regions until the handle table refuses. The cap only bounds the loop.
    while (regions.size() < 1000000) {
        const HRGN region = CreateRectRgn(0, 0, 1, 1);
        if (!region)
            break;
        regions.push_back(region);
    }
    void* bits = nullptr;
    // A 1×1 DIB that can still be made shows the table is not full. In that case the button is not
    // asked to paint, and the assert below fails.
    const HBITMAP probe = CreateTopDownDib(1, 1, &bits);
    // Passing 1 puts this handler first, so it sees a violation before any other handler.
    const PVOID handler = AddVectoredExceptionHandler(1, &CountAccessViolation);
    gAccessViolations = 0;
    if (!probe)
        SendMessageW(about->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.Dc()), PRF_CLIENT);
    const int violations = gAccessViolations;
    RemoveVectoredExceptionHandler(handler);
    // The regions and probe are freed before any assert, because a failing ASSERT returns at once
    // and would leave the table full for later tests.
    for (const HRGN region : regions)
        DeleteObject(region);
    if (probe)
        DeleteObject(probe);
    ASSERT_EQ(probe, nullptr) << "the handle table did not fill up";

    EXPECT_EQ(violations, 0);
    GdiFlush();
    // Every pixel must still hold the marker value, so the button drew nothing at all.
    EXPECT_EQ(std::count(target.Bits(), target.Bits() + w * h, 0x12345678u), w * h) << "something was drawn";
}

TEST(WindowLayer, AWindowMadeWithoutItsObjectIsRefusedWithoutTouchingMemory)
{
    constexpr wchar_t kClass[] = L"QuilletTestBareWindow";
    // TBareWindow exposes RegisterClassOnce, so the class gets the window layer's procedure
    // without any object behind it.
    ASSERT_TRUE(TBareWindow::RegisterClassOnce(kClass, 0, nullptr, nullptr));
    const PVOID handler = AddVectoredExceptionHandler(1, &CountAccessViolation);
    ASSERT_NE(handler, nullptr);
    gAccessViolations = 0;
    // The null creation parameter means no object is handed to the window procedure.
    const HWND wnd =
        CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    const int violations = gAccessViolations;
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(wnd, nullptr);
    EXPECT_EQ(violations, 0);
    // Destroys the window only if it was created after all, so a failed check leaves nothing
    // behind.
    if (wnd)
        DestroyWindow(wnd);
}

} // namespace
} // namespace quillet::test
