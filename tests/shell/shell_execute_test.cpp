#include "shell/shell_execute.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(SysErrorMessage, SystemTextWithoutTrailingStopOrBlanks)
{
    const DWORD codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL};
    for (DWORD code : codes) {
        const std::wstring text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_LE(text.size(), 256u) << code;
        EXPECT_NE(text.back(), L'.') << code;
        EXPECT_GT(static_cast<unsigned>(text.back()), 32u) << code;

        // The same text the system gives, cut where it ends in stops or blanks.
        wchar_t raw[512] = {};
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                       LANG_USER_DEFAULT, raw, 512, nullptr);
        ASSERT_GT(n, text.size());
        EXPECT_EQ(std::wstring(raw, text.size()), text) << code;
        for (DWORD i = static_cast<DWORD>(text.size()); i < n; ++i)
            EXPECT_TRUE(raw[i] == L'.' || raw[i] <= 32) << code << " at " << i;
    }
}

TEST(SysErrorMessage, UnknownCodeGivesEmptyText)
{
    EXPECT_EQ(SysErrorMessage(0x2000FFFFu), L"");
}

TEST(ShellExecuteFile, MissingFileFailsWithTheReason)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring missing = std::wstring(temp) + L"quillet-no-such-program-4711.exe";
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteFile(missing, L"", L"", SW_SHOW));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
} // namespace quillet
