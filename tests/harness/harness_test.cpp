// The Wine harness itself: the tests run in Wine, with a display that takes windows.
#include <gtest/gtest.h>
#include <windows.h>

TEST(Harness, RunsUnderWine)
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    EXPECT_NE(GetProcAddress(ntdll, "wine_get_version"), nullptr);
}

TEST(Harness, DisplayTakesAWindow)
{
    HWND wnd = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(wnd, nullptr);
    RECT rc{};
    EXPECT_TRUE(GetWindowRect(wnd, &rc));
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    DestroyWindow(wnd);
}
