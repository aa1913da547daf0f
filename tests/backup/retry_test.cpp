/*
 * Tests RetryWhileShared, which repeats a step while it fails with a sharing or lock violation and
 * returns at once on any other error. It also tests DeleteFileForce, which waits for a file that
 * another handle holds for a moment.
 */
#include "../file_fixture.h"
#include "backup/retry_win.h"
#include "backup/staged_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace quillet {
namespace {

TEST(RetryWhileShared, SharingAndLockViolationsAreRetriedUntilTheStepSucceeds)
{
    for (const DWORD error : {static_cast<DWORD>(ERROR_SHARING_VIOLATION), static_cast<DWORD>(ERROR_LOCK_VIOLATION)}) {
        int calls = 0;
        const bool ok = RetryWhileShared([&] {
            // The step fails three times and succeeds on the fourth call, so four calls show that
            // each violation was retried.
            if (++calls < 4) {
                SetLastError(error);
                return false;
            }
            return true;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(calls, 4);
    }
}

TEST(RetryWhileShared, OtherErrorsFailAtOnce)
{
    int calls = 0;
    EXPECT_FALSE(RetryWhileShared([&] {
        ++calls;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }));
    EXPECT_EQ(calls, 1);
    // The step's own error is left as the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(RetryWhileShared, AViolationThatStaysFailsAfterThePatienceWithItsError)
{
    int calls = 0;
    const ULONGLONG start = GetTickCount64();
    // The second argument bounds the waiting; spending at least 290 of the 300 ms allows for the
    // tick count's coarse steps, and more than two calls show it kept retrying.
    EXPECT_FALSE(RetryWhileShared(
        [&] {
            ++calls;
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        },
        300));
    const ULONGLONG spent = GetTickCount64() - start;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_GE(spent, 290u);
    EXPECT_GT(calls, 2);
}

TEST(RetryWhileShared, ADeletionWaitsForAFileHeldForAMoment)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + UniqueName(L"held-");
    WriteAll(path, "held");
    // Share mode 0 makes any other open fail with a sharing violation until the thread closes the
    // handle about 300 ms later.
    const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread releaser([held] {
        Sleep(300);
        CloseHandle(held);
    });
    const bool deleted = DeleteFileForce(path);
    releaser.join();
    EXPECT_TRUE(deleted) << GetLastError();
    EXPECT_FALSE(Exists(path));
    DeleteFileW(path.c_str());
}

} // namespace
} // namespace quillet
