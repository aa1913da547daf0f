// The window while something holds it, under Wine: the focus given back after a box or another
// window, no command on top of a box (a posted click, a drop, a screen reader's press included).
#include "form_fixture.h"

#include "shell/com_ptr.h"
#include "shortcuts/shell_linker.h"

#include <oleacc.h>

#include <atomic>
#include <thread>

namespace quillet::test {
namespace {

// IAccessible, spelled out: the one oleacc answers to.
constexpr IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A screen reader's "press" of a control: the result of its default action.
HRESULT Press(HWND control)
{
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                          reinterpret_cast<void**>(&acc))) ||
        !acc)
        return E_NOINTERFACE;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const HRESULT hr = acc->accDoDefaultAction(self);
    acc->Release();
    return hr;
}

class HoldTest : public FormTest {
protected:
    void Post(int command, HWND from = nullptr)
    {
        PostMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(from));
    }
    void Click(TCtl control) { Post(ControlCommand(control), Form().Ctl(control)); }
    const ComScope com_;
    TempFolder folder_;
};

TEST_F(HoldTest, TheFocusComesBackAfterABoxAndAnotherWindowAndPassesOnFromADisabledControl)
{
    Form().Show();
    SetForegroundWindow(Form().Handle());
    Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    Form().UpdateActions();

    // A box closes: the field that had the focus has it again.
    SetFocus(Form().Ctl(TCtl::edRTarget));
    {
        DialogScript script;
        script.Answer({L"", IDOK});
        Form().Execute(TActionId::acAbout);
        ASSERT_EQ(script.Seen().size(), 1u);
    }
    Pump(&Form());
    EXPECT_EQ(GetFocus(), Form().Ctl(TCtl::edRTarget));

    // Another window in front and back again (Alt+Tab).
    SetFocus(Form().Ctl(TCtl::edBDest));
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(other);
    SetForegroundWindow(other);
    Pump(&Form());
    ASSERT_EQ(GetActiveWindow(), other);
    SetForegroundWindow(Form().Handle());
    Pump(&Form());
    EXPECT_EQ(GetFocus(), Form().Ctl(TCtl::edBDest));
    DestroyWindow(other);
    SetForegroundWindow(Form().Handle());
    Pump(&Form());

    // Run had the focus and its field was emptied under the box: the next enabled tab stop takes it
    // (Properties, without a shortcut file, is not one).
    SetFocus(Form().Ctl(TCtl::sbRun));
    {
        DialogScript script;
        script.Answer({L"", IDOK, nullptr, [&](HWND) {
                           Form().SetText(TCtl::edRTarget, L"");
                           Form().UpdateActions();
                       }});
        Form().Execute(TActionId::acAbout);
        ASSERT_EQ(script.Seen().size(), 1u);
    }
    Pump(&Form());
    ASSERT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbRun)));
    ASSERT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps)));
    EXPECT_EQ(GetFocus(), Form().Ctl(TCtl::edSLabel));
}

TEST_F(HoldTest, TheFocusComesBackWhenTheWindowIsRestoredFromTheTaskBar)
{
    Form().Show();
    SetForegroundWindow(Form().Handle());
    Pump(&Form());
    SetFocus(Form().Ctl(TCtl::edBSrc));
    ASSERT_EQ(GetFocus(), Form().Ctl(TCtl::edBSrc));

    ShowWindow(Form().Handle(), SW_MINIMIZE);
    Pump(&Form());
    ASSERT_TRUE(IsIconic(Form().Handle()));
    ShowWindow(Form().Handle(), SW_RESTORE);
    Pump(&Form());
    ASSERT_FALSE(IsIconic(Form().Handle()));
    EXPECT_EQ(GetFocus(), Form().Ctl(TCtl::edBSrc));
    // Windows gives the restored window itself the focus with no second activation (Wine activates it
    // again): the form passes it on.
    SetFocus(Form().Handle());
    Pump(&Form());
    EXPECT_EQ(GetFocus(), Form().Ctl(TCtl::edBSrc));
}

TEST_F(HoldTest, WhileTheWindowIsDisabledNoCommandStartsButTheFieldsStillNotify)
{
    const std::wstring link = folder_.Path(L"Books.lnk");
    ASSERT_TRUE(CreateLink(link, folder_.Path(L"app.exe"), L"", L"", L"-x", L"", 0, 0, 0, nullptr));
    Form().AddRecentItem(link);
    Form().SetText(TCtl::edBSrc, L"D:\\kept.db");
    Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    Form().UpdateActions();
    ASSERT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbSave)));

    // What a box, a dialog, a picker or a copy's progress does to the window.
    EnableWindow(Form().Handle(), FALSE);
    DialogScript script; // any dialog that opened would be cancelled and seen
    for (TActionId action :
         {TActionId::acNew, TActionId::acOpen, TActionId::acAbout, TActionId::acRun, TActionId::acExit})
        Post(ActionCommand(action));
    for (TCtl button : {TCtl::agbNew, TCtl::sbBSrc, TCtl::sbBDest, TCtl::sbRTarget, TCtl::sbRWorkDir, TCtl::sbRun})
        Click(button);
    Post(kCommandStartmenu1);
    Post(kCommandRecentFirst);
    PostDrop(Form().Handle(), {link});
    EXPECT_EQ(Press(Form().Ctl(TCtl::agbAbout)), E_FAIL);
    EXPECT_EQ(Press(Form().Ctl(TCtl::sbBSrc)), E_FAIL);
    Pump(&Form());
    EXPECT_TRUE(script.Seen().empty());
    ASSERT_TRUE(Form().Handle());
    EXPECT_TRUE(Form().LinkFile().empty());
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\kept.db");
    EXPECT_EQ(Form().Text(TCtl::edRTarget), L"C:\\app.exe");

    // A field's change still reaches the window: Save follows it.
    SetWindowTextW(Form().Ctl(TCtl::edRTarget), L"");
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::agbSave)));

    // Once the window takes input again, the same press works.
    EnableWindow(Form().Handle(), TRUE);
    script.Answer({L"", IDOK});
    EXPECT_EQ(Press(Form().Ctl(TCtl::agbAbout)), S_OK);
    Pump(&Form());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Quillet");
}

// A property sheet runs on a thread of the editor's process: closing the editor while one is open
// hides the editor and waits until the sheet is closed, so that the process and the sheet's edits stay.
TEST_F(HoldTest, AClosedEditorWaitsForAnOpenPropertySheet)
{
    Form().Show();
    const HWND form = Form().Handle();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> hiddenWhileOpen{false}, aliveWhileOpen{false};
    // A stand-in for the sheet: a top-level window of another thread of this process, closed once the
    // editor has been asked to close (or after a while without that).
    std::thread sheet([&] {
        const HWND wnd = CreateWindowExW(0, L"STATIC", L"Shortcut Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                         200, 100, nullptr, nullptr, nullptr, nullptr);
        SetEvent(ready);
        const ULONGLONG until = GetTickCount64() + 5000;
        while (IsWindowVisible(form) && GetTickCount64() < until) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
        Sleep(300); // the editor waits meanwhile
        aliveWhileOpen = IsWindow(form) != FALSE;
        hiddenWhileOpen = aliveWhileOpen && !IsWindowVisible(form);
        DestroyWindow(wnd);
    });
    WaitForSingleObject(ready, 5000);
    CloseHandle(ready);
    EXPECT_TRUE(Form().ShellWindowOpen());
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil(&Form(), [&] { return !IsWindow(form); }, 10000));
    sheet.join();
    EXPECT_TRUE(aliveWhileOpen) << "the editor closed under the sheet";
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_FALSE(IsWindow(form)) << "gone once the sheet was closed";
}

// A button's tooltip steps aside for its drop-down menu.
TEST_F(HoldTest, ATooltipGivesWayToItsButtonsMenu)
{
    Form().Show();
    SetForegroundWindow(Form().Handle());
    const HWND button = Form().Ctl(TCtl::agbOpen);
    RECT r{};
    GetWindowRect(button, &r);
    // The pointer rests on the button (its left half, away from the arrow) until the tooltip shows.
    SetCursorPos(r.left + 10, (r.top + r.bottom) / 2);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(r.left + 12, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = MulDiv((r.top + r.bottom) / 2, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(move));
    if (!PumpUntil(&Form(), [&] { return IsWindowVisible(Form().Tooltip()) != FALSE; }, 3000))
        GTEST_SKIP() << "the tooltip did not show under this pointer";
    static bool shownOverMenu = false;
    static bool menuSeen = false;
    static HWND tooltip = nullptr;
    shownOverMenu = false;
    menuSeen = false;
    tooltip = Form().Tooltip();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        const HWND popup = FindWindowW(L"#32768", nullptr);
        if (!popup || !IsWindowVisible(popup))
            return;
        static int looks = 0;
        menuSeen = true;
        shownOverMenu = shownOverMenu || IsWindowVisible(tooltip);
        // A few looks while the menu stays open, then Esc.
        if (++looks % 10 == 0)
            PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    Form().Glow(TCtl::agbOpen)->DropDown();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(menuSeen);
    EXPECT_FALSE(shownOverMenu);
}

} // namespace
} // namespace quillet::test
