// The editor's Backup box for an unchanged data file, the Restore list's order and texts, and Run
// for a program in a drive's root, on real files under Wine.
#include "form_fixture.h"

#include "editor/editor_texts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillet::test {
namespace {

// Closes the Restore menu as soon as it is open.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    const HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup))
        return; // not open yet: the timer comes again
    KillTimer(nullptr, id);
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
}

std::wstring CurrentFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

class HistoryTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        data_ = folder_.Path(L"a&b.db");
        WriteTextFile(data_, "version 1");
    }

    void Source(int count)
    {
        Form().SetText(TCtl::edBSrc, data_);
        Form().SetText(TCtl::edBDest, L"");
        SendMessageW(Form().Ctl(count ? TCtl::rbBCount : TCtl::rbBOne), BM_CLICK, 0, 0);
        if (count)
            Form().SetCountPosition(count);
    }

    std::vector<TSeenDialog> Run(TActionId id)
    {
        DialogScript script;
        script.Answer({L"", IDOK});
        Form().UpdateActions();
        Form().Execute(id);
        Pump(&Form());
        return script.Seen();
    }

    // Opens and closes the Restore list; returns the copies' texts as the menu holds them (the items
    // above the separator that comes before the journal command).
    std::vector<std::wstring> RestoreCaptions()
    {
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CloseMenu);
        Form().Execute(TActionId::acRestore);
        KillTimer(nullptr, timer);
        Pump(&Form());
        std::vector<std::wstring> captions;
        const HMENU menu = Form().RestoreMenu();
        const int count = GetMenuItemCount(menu);
        EXPECT_GE(count, 2);
        EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
        for (int i = 0; i < count - 2; ++i) {
            wchar_t text[1024] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
            captions.push_back(text);
        }
        return captions;
    }

    TempFolder folder_;
    std::wstring data_;
};

TEST_F(HistoryTest, BackupOfAnUnchangedDataFileSaysTheNewestCopyHoldsIt)
{
    for (int count : {0, 3}) {
        SCOPED_TRACE(count);
        Source(count);
        const std::wstring copy = count ? folder_.Path(L"__history\\a&b.db.~1~") : data_ + L".bak";
        auto seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.rfind(L"Backup was successfully finished.", 0), 0u) << seen[0].text;

        seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text,
                  L"Backup was not needed.\r\n\r\n" + data_ + L"\r\n->  " + copy +
                      L"\r\n\r\nThe data file has not changed: the newest copy already holds this state.");
        EXPECT_EQ(seen[0].icon, LoadIconW(nullptr, IDI_INFORMATION));
        EXPECT_FALSE(GetFileAttributesW(folder_.Path(L"__history\\a&b.db.~2~").c_str()) != INVALID_FILE_ATTRIBUTES);
    }
}

TEST_F(HistoryTest, TheRestoreListRunsNewestFirstWithDateAndSize)
{
    const std::wstring history = folder_.Path(L"__history\\");
    std::filesystem::create_directories(std::filesystem::path(history));
    // 2021-03-04 05:06 UTC, and one hour later for each number.
    const unsigned long long base = 132592143600000000ull;
    const auto timeOf = [&](int n) {
        ULARGE_INTEGER t;
        t.QuadPart = base + static_cast<unsigned long long>(n) * 36000000000ull;
        return FILETIME{t.LowPart, t.HighPart};
    };
    for (int n = 5; n <= 12; ++n) {
        const std::wstring path = history + L"a&b.db.~" + std::to_wstring(n) + L"~";
        WriteTextFile(path, std::string(n == 12 ? 3 * 1024 * 1024 : 1000, 'x'));
        const HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const FILETIME ft = timeOf(n);
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
    }
    WriteTextFile(history + L"a&b.db.bak", "no numbered copy");
    WriteTextFile(history + L"a&b.db", "not a copy either");
    Source(8);
    const std::vector<std::wstring> captions = RestoreCaptions();

    const std::vector<int> order{12, 11, 10, 9, 8, 7, 6, 5};
    ASSERT_EQ(captions.size(), order.size());
    std::vector<std::wstring> paths;
    for (int n : order)
        paths.push_back(history + L"a&b.db.~" + std::to_wstring(n) + L"~");
    EXPECT_EQ(Form().RestoreItems(), paths) << "each item stands for its copy's path";

    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        // The user's locale writes the local date and time.
        SYSTEMTIME utc, local;
        const FILETIME ft = timeOf(order[i]);
        FileTimeToSystemTime(&ft, &utc);
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
        wchar_t date[128] = {}, time[128] = {};
        GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr);
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 128);
        ASSERT_NE(std::wstring(date).find(L"2021"), std::wstring::npos) << date;
        const std::wstring size = order[i] == 12 ? L"3.00 MB" : L"1000 bytes";
        // An ampersand in the name is doubled, so that the menu shows it as itself.
        EXPECT_EQ(captions[i], L"a&&b.db.~" + std::to_wstring(order[i]) + L"~\t" + date + L" " + time + L"   " + size);
    }
    EXPECT_NE(captions[0].substr(captions[0].find(L'\t')), captions[1].substr(captions[1].find(L'\t')));
}

TEST_F(HistoryTest, RunOfAProgramInADrivesRootStartsInThatRoot)
{
    // The probe in the root of drive C, and the editor standing in another folder of drive C, where
    // "C:" alone would keep it.
    wchar_t probe[MAX_PATH] = {};
    ASSERT_TRUE(GetEnvironmentVariableW(L"QUILLET_PROBE", probe, MAX_PATH));
    const std::wstring program = L"C:\\quillet-root-probe-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(CopyFileW(probe, program.c_str(), FALSE));
    const std::wstring before = CurrentFolder();
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_EQ(windows[0], L'C');
    ASSERT_TRUE(SetCurrentDirectoryW(windows));
    const std::wstring record = folder_.Path(L"root.rec");
    SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());
    // An empty Startup folder gives the program's folder, "C:"; one typed as "C:" stays so in the field.
    for (const wchar_t* workDir : {L"", L"C:"}) {
        SCOPED_TRACE(workDir);
        ASSERT_TRUE(SetCurrentDirectoryW(windows));
        Form().SetText(TCtl::edRTarget, program);
        Form().SetText(TCtl::edRWorkDir, workDir);
        DialogScript script;
        Form().UpdateActions();
        Form().Execute(TActionId::acRun);
        const std::wstring after = CurrentFolder();
        EXPECT_TRUE(PumpUntil(
            &Form(), [&] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000));
        // The probe's record: process id, command line, and the folder it started in, in UTF-16 (read
        // again while the file system still shows it empty).
        std::wstring folderLine;
        for (int tries = 0; tries < 40 && folderLine.empty(); ++tries, Sleep(50)) {
            std::ifstream in(std::filesystem::path(record), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
            const std::size_t second = text.find(L'\n', text.find(L'\n') + 1);
            if (second == std::wstring::npos)
                continue;
            folderLine = text.substr(second + 1);
            while (!folderLine.empty() && (folderLine.back() == L'\n' || folderLine.back() == L'\r'))
                folderLine.pop_back();
        }
        DeleteFileW(record.c_str());
        EXPECT_TRUE(script.Seen().empty());
        EXPECT_EQ(folderLine, L"C:\\");
        EXPECT_EQ(after, windows) << "the editor's current folder stays";
        EXPECT_EQ(Form().Text(TCtl::edRWorkDir), workDir);
    }
    SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", nullptr);
    SetCurrentDirectoryW(before.c_str());
    for (int i = 0; i < 100 && !DeleteFileW(program.c_str()); ++i)
        Sleep(50);
}

} // namespace
} // namespace quillet::test
