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

TEST(SysErrorMessage, InsertsStayAsTheyStand)
{
    // "%1 is not a valid Win32 application" and the like: nothing is put in for the insert.
    EXPECT_NE(SysErrorMessage(ERROR_BAD_EXE_FORMAT).find(L"%1"), std::wstring::npos);
}

TEST(SysErrorMessage, ALongMessageIsCutAt256Characters)
{
    int found = 0;
    for (DWORD code = 0; code < 16000; ++code) {
        wchar_t* raw = nullptr;
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                           FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                       nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
        const std::wstring full = raw ? std::wstring(raw, n) : std::wstring();
        LocalFree(raw);
        if (full.size() <= 256)
            continue;
        ++found;
        const std::wstring text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_LE(text.size(), 256u) << code;
        EXPECT_EQ(full.substr(0, text.size()), text) << code;
    }
    if (!found)
        GTEST_SKIP() << "this system has no message longer than 256 characters (Wine 8 has none)";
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

// The property sheet is asked for through the item's context menu, where a shell extension's verb lives
// (Wine has no sheet to show: the request is what can be looked at here).
TEST(ShowFileProperties, GoesThroughTheItemsOwnVerbs)
{
    const std::wstring file = L"C:\\Links\\Ledger.lnk";
    const HWND owner = GetDesktopWindow();
    const SHELLEXECUTEINFOW request = FilePropertiesRequest(file, owner);
    EXPECT_EQ(request.cbSize, sizeof(SHELLEXECUTEINFOW));
    EXPECT_TRUE(request.fMask & SEE_MASK_INVOKEIDLIST);
    EXPECT_TRUE(request.fMask & SEE_MASK_FLAG_NO_UI);
    EXPECT_FALSE(request.fMask & SEE_MASK_DOENVSUBST) << "the shortcut's path is taken as it is";
    EXPECT_EQ(std::wstring(request.lpVerb), L"properties");
    EXPECT_EQ(request.lpFile, file.c_str());
    EXPECT_EQ(request.hwnd, owner);
    EXPECT_EQ(request.nShow, SW_SHOW);
}

} // namespace
} // namespace quillet
