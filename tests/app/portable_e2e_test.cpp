// The built quillet.exe in portable mode: copied into a folder of its own with the marker beside it, it
// keeps the settings and the journal in "Quillet data" there, and falls back to the user's folders,
// saying why in the journal, when that folder cannot be written.
#include "../file_fixture.h"
#include "shell/shell_folders.h"
#include "shortcuts/shell_linker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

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

class Portable : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-portable-");
        program_ = root_ + L"\\stick";
        local_ = root_ + L"\\local";
        for (const auto& folder : {root_, program_, local_})
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        exe_ = program_ + L"\\quillet.exe";
        ASSERT_TRUE(CopyFileW(WinePath(QUILLET_EXE_PATH).c_str(), exe_.c_str(), FALSE));
        probe_ = root_ + L"\\probe.exe";
        ASSERT_TRUE(CopyFileW(WinePath(PROBE_EXE_PATH).c_str(), probe_.c_str(), FALSE));
        WriteAll(program_ + L"\\portable", "");
        WriteAll(root_ + L"\\books.db", "ledger data");
        SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", (root_ + L"\\probe.rec").c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
        RemoveTree(root_);
    }

    // Starts the copied program with the argument text and gives its process; the caller closes it.
    HANDLE Start(const std::wstring& arguments)
    {
        std::wstring commandLine = L"\"" + exe_ + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, root_.c_str(), &si, &pi))
            return nullptr;
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }

    // A launch that backs the data file up and starts the probe; true when it ended with exit code 0.
    bool Launch()
    {
        const HANDLE process = Start(L"/OC3 \"/BS" + root_ + L"\\books.db\" /BD \"" + probe_ + L"\"");
        if (!process)
            return false;
        DWORD code = 1;
        const bool ended = WaitForSingleObject(process, 30000) == WAIT_OBJECT_0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return ended && code == 0;
    }

    std::wstring root_, program_, local_, exe_, probe_;
};

TEST_F(Portable, SettingsAndJournalStayBesideTheProgram)
{
    ASSERT_TRUE(Launch());
    const std::string journal = ReadAll(program_ + L"\\Quillet data\\launches.log");
    EXPECT_NE(journal.find(" | ok | data "), std::string::npos) << journal;

    // The editor, opened with a shortcut, lists it as recent and writes that at close.
    const std::wstring link = root_ + L"\\Ledger.lnk";
    CoInitialize(nullptr);
    ASSERT_TRUE(CreateLink(link, probe_, L"", root_, L"", L"", 0, 0, 0, nullptr));
    CoUninitialize();
    const HANDLE editor = Start(L"\"" + link + L"\"");
    ASSERT_NE(editor, nullptr);
    TFound found{GetProcessId(editor)};
    for (int i = 0; i < 300 && !found.window; ++i) {
        Sleep(50);
        EnumWindows(&FindVisibleWindowOf, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.window, nullptr) << "no editor window";
    PostMessageW(found.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(editor, 30000), WAIT_OBJECT_0);
    CloseHandle(editor);
    const std::string settings = ReadAll(program_ + L"\\Quillet data\\Config.ini");
    EXPECT_NE(settings.find("[Recent]\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Ledger.lnk"), std::string::npos) << settings;

    // Nothing in the user's folders: no local Quillet folder, and this run's shortcut in no roaming
    // settings file.
    EXPECT_TRUE(Names(local_).empty());
    const std::wstring name = root_.substr(root_.rfind(L'\\') + 1);
    const std::string roaming = ReadAll(GetAppDataPath() + L"Quillet\\Config.ini");
    EXPECT_EQ(roaming.find(std::string(name.begin(), name.end())), std::string::npos) << roaming;
}

TEST_F(Portable, AFolderThatCannotBeWrittenFallsBackAndTheJournalSaysWhy)
{
    // A file where the folder would be: nothing can be written into "Quillet data".
    WriteAll(program_ + L"\\Quillet data", "in the way");
    ASSERT_TRUE(Launch());
    EXPECT_EQ(ReadAll(program_ + L"\\Quillet data"), "in the way");
    const std::string journal = ReadAll(local_ + L"\\Quillet\\launches.log");
    EXPECT_NE(journal.find(" | portable folder not writable: "), std::string::npos) << journal;
    // The line goes on as usual after the reason.
    EXPECT_NE(journal.find(" | data "), std::string::npos) << journal;
}

TEST_F(Portable, WithoutTheMarkerTheUsersFolders)
{
    ASSERT_TRUE(DeleteFileW((program_ + L"\\portable").c_str()));
    ASSERT_TRUE(Launch());
    EXPECT_EQ(Names(program_), (std::vector<std::wstring>{L"quillet.exe"}));
    const std::string journal = ReadAll(local_ + L"\\Quillet\\launches.log");
    EXPECT_NE(journal.find(" | ok | data "), std::string::npos) << journal;
}

} // namespace
} // namespace quillet
