// The one pump of the modal waits: what it dispatches, what it leaves to the filter, and how a quit
// reaches the loop that owns it.
#include "widgets/message_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillet {
namespace {

constexpr UINT kNote = WM_APP + 1;

// A message-only window that records the notes it receives.
class PumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Record;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuilletPumpTest";
        RegisterClassW(&wc);
        window_ =
            CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        received.clear();
    }
    void TearDown() override
    {
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static LRESULT CALLBACK Record(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == kNote) {
            received.push_back(static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(wnd, msg, wParam, lParam);
    }
    static inline std::vector<int> received;
    HWND window_ = nullptr;
};

TEST_F(PumpTest, DispatchesWhatWaitsExceptWhatTheFilterTakes)
{
    for (int i = 1; i <= 4; ++i)
        PostMessageW(window_, kNote, static_cast<WPARAM>(i), 0);
    EXPECT_TRUE(PumpWaitingMessages([](MSG& msg) { return msg.message == kNote && msg.wParam == 2; }));
    EXPECT_EQ(received, (std::vector<int>{1, 3, 4}));
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE)) << "the queue is empty afterwards";
}

TEST_F(PumpTest, StopsOnceMoreSaysNo)
{
    for (int i = 1; i <= 3; ++i)
        PostMessageW(window_, kNote, static_cast<WPARAM>(i), 0);
    EXPECT_TRUE(PumpWaitingMessages([](MSG&) { return false; }, [] { return received.size() < 2; }));
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST_F(PumpTest, AQuitEndsThePumpAndIsPutBackForTheOwningLoop)
{
    PostMessageW(window_, kNote, 1, 0);
    PostQuitMessage(7);
    PostMessageW(window_, kNote, 2, 0);
    EXPECT_FALSE(PumpWaitingMessages([](MSG&) { return false; }));
    // The system hands the quit out once the posted messages are gone.
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    // The owning loop sees the quit, with its code. Peeked, not waited for: a pump that forgot to put it
    // back would otherwise hang the test instead of failing it.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

} // namespace
} // namespace quillet
