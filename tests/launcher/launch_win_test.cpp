#include "launcher/launch_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillet {
namespace {

TEST(WideFromExceptionText, Utf8ElseAnsi)
{
    EXPECT_EQ(WideFromExceptionText(""), L"");
    EXPECT_EQ(WideFromExceptionText("bad allocation"), L"bad allocation");
    EXPECT_EQ(WideFromExceptionText("Gr\xC3\xB6\xC3\x9F"
                                    "e \xE2\x82\xAC"),
              L"Gr\x00F6\x00DF"
              L"e \x20AC");

    // Not UTF-8: read in the ANSI code page, whatever that maps the byte to.
    const char ansi[] = "Gr\xF6\xDF"
                        "e";
    wchar_t expected[16] = {};
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, expected, 16);
    EXPECT_EQ(WideFromExceptionText(ansi), expected);
    EXPECT_EQ(WideFromExceptionText(ansi).size(), 5u);
}

// What a message box shown on this thread looked like; the hook closes it with OK.
struct TBoxSeen {
    int count = 0;
    std::wstring text, caption;
    bool owned = false, cancelButton = false, icon = false;
};
TBoxSeen boxSeen;
HHOOK boxHook = nullptr;

// A box without an icon style has no icon picture: its icon static is missing or holds none.
BOOL CALLBACK NoteIcon(HWND child, LPARAM)
{
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        boxSeen.icon = true;
    return TRUE;
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            ++boxSeen.count;
            wchar_t buffer[512] = {};
            GetWindowTextW(box, buffer, 512);
            boxSeen.caption = buffer;
            GetDlgItemTextW(box, 0xFFFF, buffer, 512);
            boxSeen.text = buffer;
            boxSeen.owned = GetWindow(box, GW_OWNER) != nullptr;
            boxSeen.cancelButton = GetDlgItem(box, IDCANCEL) != nullptr;
            EnumChildWindows(box, NoteIcon, 0);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

class RunGuardedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxSeen = {};
        boxHook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(boxHook, nullptr);
    }
    void TearDown() override { UnhookWindowsHookEx(boxHook); }
};

TEST_F(RunGuardedTest, StandardExceptionEndsTheStepsInOneBox)
{
    bool after = false;
    RunGuarded([&] {
        throw std::runtime_error("Cannot read the launch line: \xC3\xBC");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(boxSeen.count, 1);
    EXPECT_EQ(boxSeen.caption, L"Quillet");
    EXPECT_EQ(boxSeen.text, L"Cannot read the launch line: \x00FC");
    EXPECT_FALSE(boxSeen.owned);
    // Style 0: OK alone, no icon.
    EXPECT_FALSE(boxSeen.cancelButton);
    EXPECT_FALSE(boxSeen.icon);
}

TEST_F(RunGuardedTest, QuietStepsShowNothing)
{
    bool ran = false;
    RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(boxSeen.count, 0);
}

TEST_F(RunGuardedTest, OtherExceptionsPassThrough)
{
    EXPECT_THROW(RunGuarded([] { throw 42; }), int);
    EXPECT_EQ(boxSeen.count, 0);
}

} // namespace
} // namespace quillet
