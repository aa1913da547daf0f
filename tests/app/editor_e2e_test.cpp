// The built quillet.exe started with one shortcut file as its argument, as Explorer's "Open with", a
// drop on the program or the "Edit with Quillet" verb start it: the editor opens with that shortcut.
#include "../file_fixture.h"
#include "shortcuts/shell_linker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {
namespace {

struct TFound {
    DWORD process;
    HWND window = nullptr;
};

BOOL CALLBACK FindVisibleWindowOf(HWND wnd, LPARAM param)
{
    auto* found = reinterpret_cast<TFound*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    if (pid == found->process && IsWindowVisible(wnd)) {
        found->window = wnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectTexts(HWND wnd, LPARAM param)
{
    // WM_GETTEXT: GetWindowText does not read another process's edit fields.
    wchar_t text[512] = {};
    SendMessageTimeoutW(wnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
    return TRUE;
}

TEST(EditorStart, OneShortcutFileAsTheArgumentOpensTheEditorWithIt)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"quillet-open-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    // A shortcut to a program that must not start: the editor only shows it.
    const std::wstring record = root + L"\\started.rec";
    const std::wstring link = root + L"\\Ledger Books.lnk";
    CoInitialize(nullptr);
    ASSERT_TRUE(CreateLink(link, WinePath(PROBE_EXE_PATH), L"", root, L"-x", L"", 0, 0, 0, nullptr));
    CoUninitialize();
    SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());

    std::wstring commandLine = L"\"" + WinePath(QUILLET_EXE_PATH) + L"\" \"" + link + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, root.c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    TFound found{pi.dwProcessId};
    for (int i = 0; i < 300 && !found.window; ++i) {
        Sleep(50);
        EnumWindows(&FindVisibleWindowOf, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.window, nullptr) << "no editor window";
    wchar_t title[64] = {};
    GetWindowTextW(found.window, title, 64);
    EXPECT_STREQ(title, L"Quillet");
    // The fields show the shortcut: its label, its folder, its program taken over as the target.
    std::vector<std::wstring> texts;
    for (int i = 0; i < 100; ++i) {
        texts.clear();
        EnumChildWindows(found.window, &CollectTexts, reinterpret_cast<LPARAM>(&texts));
        if (std::find(texts.begin(), texts.end(), L"Ledger Books") != texts.end())
            break;
        Sleep(50);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Ledger Books"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), root), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), WinePath(PROBE_EXE_PATH) + L" -x"), texts.end());

    PostMessageW(found.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(Exists(record)) << "the shortcut's program was started";
    RemoveTree(root);
}

} // namespace
} // namespace quillet
