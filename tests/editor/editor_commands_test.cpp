// Backup now, Restore, Run and Properties in the editor window, on real files under Wine.
#include "form_fixture.h"

#include "backup/file_bck_utils.h"
#include "widgets/copy_progress.h"
#include "editor/editor_texts.h"
#include "backup/restore_file.h"
#include "shell/shell_execute.h"
#include "shortcuts/shell_linker.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

// Allocations on this thread fail while set: the progress routine meets a full heap.
thread_local bool tFailAllocations = false;

void* operator new(std::size_t size)
{
    if (!tFailAllocations)
        if (void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1))
            return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace quillet::test {
namespace {

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in a folder that are no folders themselves.
std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), ec))
        if (!entry.is_directory())
            names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring Env(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value) : std::wstring();
}

std::wstring CurrentFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

// What happened while the Restore menu was open.
struct TMenuSeen {
    bool shown = false;
    std::vector<std::wstring> captions; // as the menu holds them
    bool buttonDown = false;            // the Restore button looked pressed
    POINT menuAt{};                     // the menu window's top-left corner
};

struct TMenuChoice {
    TfrmQuillet* form;
    int choose;
    TMenuSeen* seen;
};
TMenuChoice* gMenuChoice = nullptr;

void CALLBACK ChooseFromMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    const HWND popup = FindWindowW(L"#32768", nullptr);
    if (!gMenuChoice || !popup || !IsWindowVisible(popup))
        return; // not open yet: the timer comes again
    KillTimer(nullptr, id);
    TMenuSeen& seen = *gMenuChoice->seen;
    seen.shown = true;
    const HMENU menu = gMenuChoice->form->RestoreMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[1024] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
        seen.captions.push_back(text);
    }
    seen.buttonDown = gMenuChoice->form->Glow(TCtl::agbRestore)->State() == TGlowState::Down;
    RECT r{};
    GetWindowRect(popup, &r);
    seen.menuAt = {r.left, r.top};
    // Down to the wanted item and Enter, as a user would with the keyboard; Esc closes it unused.
    if (gMenuChoice->choose < 0) {
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    for (int i = 0; i <= gMenuChoice->choose; ++i)
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
}

class CommandTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        data_ = tmp_.Path(L"books.db");
        WriteFile(data_, "version 1");
    }

    // Runs the Restore command; while its menu is open, records it and picks an item (-1: none).
    TMenuSeen DropRestore(int choose)
    {
        TMenuSeen seen;
        TMenuChoice choice{&Form(), choose, &seen};
        gMenuChoice = &choice;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &ChooseFromMenu);
        Form().Execute(TActionId::acRestore);
        KillTimer(nullptr, timer);
        // The chosen item's command follows the menu.
        Pump(&Form());
        gMenuChoice = nullptr;
        return seen;
    }

    // Runs an action with the boxes it opens answered in order; returns what was seen.
    std::vector<TSeenDialog> Run(TActionId id, std::initializer_list<int> buttons = {IDOK})
    {
        DialogScript script;
        for (int b : buttons)
            script.Answer({L"", b});
        Form().UpdateActions();
        Form().Execute(id);
        Pump(&Form());
        return script.Seen();
    }

    void Source(const std::wstring& source, const std::wstring& dest, int count)
    {
        Form().SetText(TCtl::edBSrc, source);
        Form().SetText(TCtl::edBDest, dest);
        SendMessageW(Form().Ctl(count ? TCtl::rbBCount : TCtl::rbBOne), BM_CLICK, 0, 0);
        if (count)
            Form().SetCountPosition(count);
    }

    TempFolder tmp_;
    std::wstring data_;
};

HICON Icon(LPCWSTR which)
{
    return LoadIconW(nullptr, which);
}

// ---- The message boxes, as one table ----

TEST_F(CommandTest, EveryBoxHasItsTextCaptionIconAndButtons)
{
    const std::wstring missing = tmp_.Path(L"missing.db");
    const std::wstring bak = data_ + L".bak";
    const std::wstring notLink = tmp_.Path(L"bad.exe");
    WriteFile(notLink, "not a program");

    struct Row {
        const wchar_t* what;
        std::function<std::vector<TSeenDialog>()> act;
        std::wstring text;
        LPCWSTR icon;
        std::vector<int> buttons;
        int defaultButton;
    };
    const std::wstring nl = L"\r\n";
    std::vector<Row> rows = {
        {L"backup succeeded",
         [&] {
             Source(data_, L"", 0);
             return Run(TActionId::acBackup);
         },
         L"Backup was successfully finished." + nl + nl + data_ + nl + L"->  " + bak, IDI_INFORMATION, {IDOK},
         IDOK},
        {L"backup failed: no such source",
         [&] {
             Source(missing, L"", 3);
             SetLastError(ERROR_SUCCESS);
             auto seen = Run(TActionId::acBackup);
             EXPECT_FALSE(Exists(tmp_.Path(L"__history"))) << "no folder is made for a missing source";
             return seen;
         },
         L"Backup failed." + nl + nl + missing + nl + L"->  ?" + nl + nl + SysErrorMessage(ERROR_FILE_NOT_FOUND),
         IDI_WARNING, {IDOK}, IDOK},
        {L"nothing to restore",
         [&] {
             Source(missing, L"", 0);
             return Run(TActionId::acRestore);
         },
         L"Nothing to restore.", IDI_INFORMATION, {IDOK}, IDOK},
        {L"restore without source",
         [&] {
             Source(data_, L"", 0);
             DropRestore(-1);
             Form().SetText(TCtl::edBSrc, L"");
             DialogScript script;
             script.Answer({L"", IDOK});
             Form().miRestoreClick(0);
             return script.Seen();
         },
         L"You have to specify \"Backup source\"!", IDI_WARNING, {IDOK}, IDOK},
        {L"stored copy gone",
         [&] {
             Source(data_, L"", 0);
             DropRestore(-1);
             DeleteFileW(bak.c_str());
             DialogScript script;
             script.Answer({L"", IDOK});
             Form().miRestoreClick(0);
             return script.Seen();
         },
         L"File not found!" + nl + nl + bak, IDI_WARNING, {IDOK}, IDOK},
        {L"the question, answered No",
         [&] {
             WriteFile(bak, "version 0");
             DialogScript script;
             script.Answer({L"", IDNO});
             DropRestore(0);
             return script.Seen();
         },
         L"Do you really want to restore selected file?" + nl + nl + bak + nl + L"-> " + data_, IDI_WARNING,
         {IDYES, IDNO}, IDYES},
        {L"restore succeeded",
         [&] {
             DialogScript script;
             script.Answer({L"", IDYES});
             script.Answer({L"", IDOK});
             DropRestore(0);
             return std::vector<TSeenDialog>{script.Seen().back()};
         },
         L"Restore was successfully finished." + nl + nl + bak + nl + L"->  " + data_ + nl + nl +
             L"The previous data file is in the Recycle Bin.",
         IDI_INFORMATION, {IDOK}, IDOK},
        {L"restore failed: read-only data file",
         [&] {
             WriteFile(data_, "read-only data");
             SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_READONLY);
             DialogScript script;
             script.Answer({L"", IDYES});
             script.Answer({L"", IDOK});
             DropRestore(0);
             EXPECT_TRUE(GetFileAttributesW(data_.c_str()) & FILE_ATTRIBUTE_READONLY);
             SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
             EXPECT_EQ(ReadAll(data_), "read-only data");
             EXPECT_EQ(FilesIn(tmp_.Path()), (std::vector<std::wstring>{L"bad.exe", L"books.db", L"books.db.bak"}));
             return std::vector<TSeenDialog>{script.Seen().back()};
         },
         L"Restore failed." + nl + nl + bak + nl + L"->  " + data_ + nl + nl + SysErrorMessage(ERROR_ACCESS_DENIED),
         IDI_WARNING, {IDOK}, IDOK},
        {L"run: nothing to start",
         [&] {
             Form().SetText(TCtl::edRTarget, L"no-such-program.exe -a");
             return Run(TActionId::acRun);
         },
         L"Cannot execute!" + nl + nl + L"no-such-program.exe -a", IDI_WARNING, {IDOK}, IDOK},
        {L"run: the shell refused",
         [&] {
             Form().SetText(TCtl::edRTarget, notLink);
             return Run(TActionId::acRun);
         },
         L"Cannot execute!" + nl + nl + notLink + L" " + nl + nl + SysErrorMessage(ERROR_BAD_EXE_FORMAT), IDI_WARNING,
         {IDOK}, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<TSeenDialog> seen = row.act();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, L"Quillet");
        EXPECT_EQ(seen[0].text, row.text);
        EXPECT_EQ(seen[0].icon, Icon(row.icon));
        EXPECT_EQ(seen[0].buttons, row.buttons);
        EXPECT_EQ(seen[0].defaultButton, row.defaultButton);
    }
    EXPECT_NE(SysErrorMessage(ERROR_FILE_NOT_FOUND), SysErrorMessage(ERROR_SUCCESS));
}

// ---- Backup then Restore ----

TEST_F(CommandTest, BackupThenRestoreInEveryMode)
{
    struct Case {
        const wchar_t* what;
        std::wstring dest; // relative to the temporary folder; empty: none
        int count;
        std::wstring first, second; // the copies the two backups write
    };
    const Case cases[] = {
        {L"simple, beside the data file", L"", 0, L"books.db.bak", L"books.db.bak"},
        {L"simple, into a destination", L"co&pies", 0, L"co&pies\\books.db.bak", L"co&pies\\books.db.bak"},
        {L"numbered, into __history", L"", 3, L"__history\\books.db.~1~", L"__history\\books.db.~2~"},
        {L"numbered, into a destination", L"n&copies", 3, L"n&copies\\books.db.~1~", L"n&copies\\books.db.~2~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(data_, "version 1");
        const std::wstring dest = c.dest.empty() ? L"" : tmp_.Path(c.dest);
        Source(data_, dest, c.count);

        auto seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].text.find(L"->  " + tmp_.Path(c.first)), std::wstring::npos) << seen[0].text;
        EXPECT_EQ(ReadAll(tmp_.Path(c.first)), "version 1");
        WriteFile(data_, "version 2");
        seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(ReadAll(tmp_.Path(c.second)), "version 2");
        WriteFile(data_, "version 3");

        // The list: what the store lists, each item standing for its path and captioned with the copy's
        // name, then after a tab its date and size (their text is tested with the Restore list's order).
        std::vector<std::wstring> expected;
        ListBackups(data_, expected, dest, c.count);
        const TMenuSeen menu = DropRestore(-1);
        ASSERT_TRUE(menu.shown);
        EXPECT_EQ(Form().RestoreItems(), expected);
        ASSERT_EQ(menu.captions.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::wstring name = expected[i].substr(expected[i].find_last_of(L'\\') + 1);
            EXPECT_EQ(menu.captions[i].substr(0, name.size() + 1), name + L"\t") << menu.captions[i];
        }
        EXPECT_TRUE(menu.buttonDown);
        RECT button{};
        GetWindowRect(Form().Ctl(TCtl::agbRestore), &button);
        EXPECT_EQ(menu.menuAt.x, button.left);
        EXPECT_EQ(menu.menuAt.y, button.bottom);

        // No changes nothing; Yes puts the chosen copy back.
        const auto first = std::find(expected.begin(), expected.end(), tmp_.Path(c.first)) - expected.begin();
        {
            DialogScript script;
            script.Answer({L"", IDNO});
            DropRestore(static_cast<int>(first));
            ASSERT_EQ(script.Seen().size(), 1u);
        }
        EXPECT_EQ(ReadAll(data_), "version 3");
        {
            DialogScript script;
            script.Answer({L"", IDYES});
            script.Answer({L"", IDOK});
            DropRestore(static_cast<int>(first));
            ASSERT_EQ(script.Seen().size(), 2u);
            EXPECT_EQ(script.Seen()[1].text.rfind(L"Restore was successfully finished.", 0), 0u)
                << script.Seen()[1].text;
        }
        EXPECT_EQ(ReadAll(data_), c.count ? "version 1" : "version 2");
        // Nothing of the restore's own is left beside the data file.
        for (const std::wstring& name : FilesIn(tmp_.Path()))
            EXPECT_TRUE(name == L"books.db" || name == L"books.db.bak") << std::string(name.begin(), name.end());
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(tmp_.Path(L"__history")), ec);
        DeleteFileW((data_ + L".bak").c_str());
    }
}

// A folder that holds the most copies the spinner allows, and a few more names that match, lists
// every one of them.
TEST_F(CommandTest, TheRestoreListHoldsEveryStoredCopy)
{
    const std::wstring history = tmp_.Path(L"__history\\");
    std::filesystem::create_directories(std::filesystem::path(history));
    const int stored = 1024 + 6;
    for (int n = 1; n <= stored; ++n)
        WriteFile(history + L"books.db.~" + std::to_wstring(n) + L"~", "");
    Source(data_, L"", 1024);
    const TMenuSeen menu = DropRestore(-1);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(Form().RestoreItems().size(), static_cast<std::size_t>(stored));
    EXPECT_EQ(menu.captions.size(), static_cast<std::size_t>(stored));
}

// The data file's previous version goes to the Recycle Bin (Wine's is the desktop's trash folder).
TEST_F(CommandTest, TheReplacedDataFileGoesToTheRecycleBin)
{
    const std::wstring trash = Env(L"QUILLET_TRASH");
    if (trash.empty())
        GTEST_SKIP() << "the test runner names no trash folder";
    const std::wstring name = L"bin-" + std::to_wstring(GetTickCount64()) + L".db";
    const std::wstring data = tmp_.Path(name);
    WriteFile(data, "the current data");
    WriteFile(data + L".bak", "the stored copy");
    Source(data, L"", 0);
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({L"", IDOK});
    DropRestore(0);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(ReadAll(data), "the stored copy");
    EXPECT_EQ(ReadAll(trash + L"\\files\\" + name), "the current data");
}

TEST_F(CommandTest, AFailedRestoreLeavesTheDataFileAndNoTemporaryFile)
{
    const std::wstring bak = data_ + L".bak";
    WriteFile(bak, "the stored copy");
    Source(data_, L"", 0);

    // A data file that another program holds open without sharing.
    const HANDLE lock = CreateFileW(data_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({L"", IDOK});
    DropRestore(0);
    CloseHandle(lock);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[1].text.rfind(L"Restore failed.", 0), 0u) << script.Seen()[1].text;
    EXPECT_EQ(ReadAll(data_), "version 1");
    EXPECT_EQ(FilesIn(tmp_.Path()), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));
}

TEST_F(CommandTest, ARestoreOntoAFullDiskLeavesTheDataFileWhole)
{
    const std::wstring tiny = Env(L"QUILLET_TINY_DISK");
    if (tiny.empty() || !Exists(tiny))
        GTEST_SKIP() << "no tiny disk mounted (the harness mounts a 64 KiB tmpfs when run as root)";
    const std::wstring folder = tiny + L"\\restore-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    std::filesystem::create_directories(std::filesystem::path(folder));
    const std::wstring data = folder + L"books.db";
    const std::string current(16 * 1024, 'c');
    WriteFile(data, current);
    // The stored copy lies on the large disk and does not fit beside the data file.
    const std::wstring copies = tmp_.Path(L"copies");
    std::filesystem::create_directories(std::filesystem::path(copies));
    WriteFile(copies + L"\\books.db.bak", std::string(96 * 1024, 's'));
    Source(data, copies, 0);

    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({L"", IDOK});
    DropRestore(0);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[1].text.rfind(L"Restore failed.", 0), 0u) << script.Seen()[1].text;
    EXPECT_NE(script.Seen()[1].text.find(SysErrorMessage(ERROR_DISK_FULL)), std::wstring::npos)
        << script.Seen()[1].text;
    EXPECT_TRUE(ReadAll(data) == current) << "the data file is as it was";
    EXPECT_EQ(FilesIn(folder), (std::vector<std::wstring>{L"books.db"}));
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
}

// ---- Mends ----

TEST_F(CommandTest, TextPutIntoAFieldByAnotherProgramUpdatesTheCommandsAtOnce)
{
    ASSERT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    // What an automation tool does: the text arrives by WM_SETTEXT, no input follows, and no
    // idle pass of the message loop runs.
    SendMessageW(Form().Ctl(TCtl::edBSrc), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\data.db"));
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbRestore)));
    EXPECT_TRUE(Form().Glow(TCtl::agbRestore)->ArrowVisible());
    SendMessageW(Form().Ctl(TCtl::edRTarget), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\x.exe"));
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::sbRun)));
    SendMessageW(Form().Ctl(TCtl::edBSrc), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    EXPECT_FALSE(Form().Glow(TCtl::agbRestore)->ArrowVisible());
}

// ---- Run ----

// The probe program records its command line and folder into the file QUILLET_PROBE_RECORD names.
class RunTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        const std::wstring probe = Env(L"QUILLET_PROBE");
        ASSERT_FALSE(probe.empty()) << "the test runner names the probe program";
        std::filesystem::create_directories(std::filesystem::path(tmp_.Path(L"my dir")));
        program_ = tmp_.Path(L"my dir\\probe.exe");
        ASSERT_TRUE(CopyFileW(probe.c_str(), program_.c_str(), FALSE));
        record_ = tmp_.Path(L"record.txt");
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record_.c_str());
        folderBefore_ = CurrentFolder();
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(folderBefore_.c_str());
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", nullptr);
        CommandTest::TearDown();
    }
    // The probe's record: process id, command line, current folder.
    std::vector<std::wstring> Record()
    {
        EXPECT_TRUE(PumpUntil(&Form(), [&] { return Exists(record_); }, 20000)) << "the probe never ran";
        const std::string bytes = ReadAll(record_);
        std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)),
                  reinterpret_cast<char*>(text.data()));
        std::vector<std::wstring> lines;
        std::wistringstream in(text);
        for (std::wstring line; std::getline(in, line);)
            lines.push_back(line);
        DeleteFileW(record_.c_str());
        return lines;
    }
    std::wstring program_, record_, folderBefore_;
};

TEST_F(RunTest, AQuotedProgramStartsWithItsParametersInItsOwnFolder)
{
    // Run never makes a backup, whatever the backup fields hold.
    Source(data_, L"", 3);
    Form().SetText(TCtl::edRTarget, L"\"" + program_ + L"\" -a \"b c\"");
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    const auto record = Record();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_NE(record[1].find(L" -a \"b c\""), std::wstring::npos) << record[1];
    EXPECT_EQ(record[1].substr(record[1].size() - 8), L"-a \"b c\"") << record[1];
    EXPECT_EQ(record[2], tmp_.Path(L"my dir"));
    EXPECT_EQ(CurrentFolder(), tmp_.Path(L"my dir")) << "the editor's current folder follows";
    EXPECT_FALSE(Exists(tmp_.Path(L"__history")));
    EXPECT_FALSE(Exists(data_ + L".bak"));
}

TEST_F(RunTest, TheStartupFolderWinsAndAMissingOneChangesNothing)
{
    const std::wstring start = tmp_.Path(L"start");
    std::filesystem::create_directories(std::filesystem::path(start));
    Form().SetText(TCtl::edRTarget, L"\"" + program_ + L"\"");
    Form().SetText(TCtl::edRWorkDir, start);
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_EQ(Record().at(2), start);
    EXPECT_EQ(CurrentFolder(), start);

    // A missing startup folder does not fall back to the program's folder: the start happens where
    // the editor stands.
    Form().SetText(TCtl::edRWorkDir, tmp_.Path(L"no such folder"));
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_EQ(Record().at(2), start);
    EXPECT_EQ(CurrentFolder(), start);
}

TEST_F(RunTest, ABareNameIsTakenFromTheCurrentFolderOnly)
{
    // From the program's own folder the bare name works ...
    SetCurrentDirectoryW(tmp_.Path(L"my dir").c_str());
    Form().SetText(TCtl::edRTarget, L"probe.exe /x");
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_NE(Record().at(1).find(L"/x"), std::wstring::npos);

    // ... from elsewhere it gives the short box, although the shell would search for it; so does a
    // Target of blanks only, and an environment reference.
    SetCurrentDirectoryW(tmp_.Path().c_str());
    const std::wstring nl = L"\r\n";
    for (const std::wstring& target : {std::wstring(L"probe.exe /x"), std::wstring(L"   "),
                                       std::wstring(L"%SystemRoot%\\notepad.exe")}) {
        SCOPED_TRACE(target);
        Form().SetText(TCtl::edRTarget, target);
        const auto seen = Run(TActionId::acRun);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.rfind(L"Cannot execute!" + nl + nl, 0), 0u);
        EXPECT_EQ(seen[0].text.find(nl, 19), std::wstring::npos) << "the short box";
        EXPECT_EQ(CurrentFolder(), tmp_.Path().substr(0, tmp_.Path().size() - 1));
    }
    EXPECT_FALSE(Exists(record_));
}

// A relative program is the file the existence test found in the editor's folder, also after the
// startup folder has become the current one.
TEST_F(RunTest, ARelativeProgramIsTheOneFoundBeforeTheFolderChanges)
{
    const std::wstring start = tmp_.Path(L"start");
    std::filesystem::create_directories(std::filesystem::path(start));
    const struct {
        const wchar_t* what;
        std::wstring from, target, workDir, folder; // folder: where the program runs
    } cases[] = {
        {L"its own folder, relative", tmp_.Path(), L"\"my dir\\probe.exe\" /r", L"", tmp_.Path(L"my dir")},
        {L"a startup folder elsewhere", tmp_.Path(L"my dir"), L"probe.exe /r", start, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentDirectoryW(c.from.c_str());
        Form().SetText(TCtl::edRTarget, c.target);
        Form().SetText(TCtl::edRWorkDir, c.workDir);
        const auto seen = Run(TActionId::acRun);
        EXPECT_TRUE(seen.empty()) << seen.at(0).text;
        if (!seen.empty())
            continue;
        const auto record = Record();
        ASSERT_EQ(record.size(), 3u);
        EXPECT_NE(record[1].find(L"/r"), std::wstring::npos) << record[1];
        EXPECT_EQ(record[2], c.folder);
        EXPECT_EQ(CurrentFolder(), c.folder);
    }
}

TEST_F(RunTest, ADocumentOpensWithTheProgramRegisteredForIt)
{
    // A file type of the test's own, opened by the probe (Wine reads associations from the classes
    // root only, not from the user's classes).
    const std::wstring ext = L".qprobe" + std::to_wstring(GetCurrentProcessId());
    const std::wstring type = L"QuilletProbe" + std::to_wstring(GetCurrentProcessId());
    const std::wstring command = L"\"" + program_ + L"\" \"%1\"";
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, ext.c_str(), REG_SZ, type.c_str(), 0),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, (type + L"\\shell\\open\\command").c_str(),
                           REG_SZ, command.c_str(), 0),
              ERROR_SUCCESS);
    const std::wstring doc = tmp_.Path(L"notes" + ext);
    WriteFile(doc, "notes");
    ASSERT_TRUE(Exists(doc));
    Form().SetText(TCtl::edRTarget, doc);
    ASSERT_EQ(Form().Text(TCtl::edRTarget), doc);
    const auto seen = Run(TActionId::acRun);
    EXPECT_TRUE(seen.empty()) << seen.at(0).text;
    const auto record = Record();
    RegDeleteTreeW(HKEY_CLASSES_ROOT, ext.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, type.c_str());
    ASSERT_EQ(record.size(), 3u);
    EXPECT_NE(record[1].find(doc), std::wstring::npos) << record[1];
    EXPECT_EQ(CurrentFolder(), tmp_.Path().substr(0, tmp_.Path().size() - 1)) << "the document's folder";
}

// ---- Properties ----

TEST_F(CommandTest, PropertiesNeedsAShortcutFileAndReloadsItOnTheNextActivation)
{
    const std::wstring link = tmp_.Path(L"Books.lnk");
    const std::wstring app = tmp_.Path(L"app.exe");
    WriteFile(app, "a program");
    ASSERT_TRUE(CreateLink(link, app, L"", L"", L"-first", L"", 0, 0, 0, nullptr));
    Form().UpdateActions();
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "a new shortcut";

    Form().LoadLink(link);
    Form().UpdateActions();
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "after a load";

    // The sheet (Wine has none) would change the shortcut; the next activation shows the change.
    EXPECT_TRUE(Run(TActionId::acSEdit, {}).empty()) << "a failure of the sheet is not reported";
    EXPECT_TRUE(Form().ReloadOnActivate());
    ASSERT_TRUE(CreateLink(link, app, L"", L"", L"-second", L"", 0, 0, 0, nullptr));
    SendMessageW(Form().Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(Form().Text(TCtl::edRTarget), app + L" -second");
    EXPECT_FALSE(Form().ReloadOnActivate());

    Form().Execute(TActionId::acNew);
    Form().UpdateActions();
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "after New";

    // A save makes it available again.
    Form().SetText(TCtl::edBSrc, data_);
    Form().SetText(TCtl::edRTarget, app);
    DialogScript script;
    script.Answer({tmp_.Path(L"Saved.lnk")});
    Form().UpdateActions();
    Form().Execute(TActionId::acSave);
    Form().UpdateActions();
    EXPECT_EQ(Form().LinkFile(), tmp_.Path(L"Saved.lnk"));
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "after a save";
}

// ---- The progress window ----

class ProgressTest : public CommandTest {
protected:
    void TearDown() override
    {
        TCopyProgress::SetShowDelay(500);
        CommandTest::TearDown();
    }
    static DWORD Chunk(TCopyProgress& progress, LONGLONG total, LONGLONG done)
    {
        LARGE_INTEGER t{}, d{};
        t.QuadPart = total;
        d.QuadPart = done;
        return TCopyProgress::Routine(t, d, t, d, 1, CALLBACK_CHUNK_FINISHED, nullptr, nullptr, &progress);
    }
};

TEST_F(ProgressTest, AShortCopyShowsNoWindow)
{
    TCopyProgress progress(Form().Handle(), kProgressBackupTitle, ProgressFromLine(data_),
                           ProgressToLine(data_ + L".bak"), kProgressCancel);
    EXPECT_EQ(Chunk(progress, 100, 50), static_cast<DWORD>(PROGRESS_CONTINUE));
    EXPECT_EQ(Chunk(progress, 100, 100), static_cast<DWORD>(PROGRESS_CONTINUE));
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Form().Handle()));
}

TEST_F(ProgressTest, ALongCopyShowsTheWindowAndCancelStopsIt)
{
    TCopyProgress::SetShowDelay(0);
    DialogScript script;
    script.Answer({L"", IDCANCEL});
    DWORD answer = PROGRESS_CONTINUE;
    HWND window = nullptr;
    {
        TCopyProgress progress(Form().Handle(), kProgressRestoreTitle, ProgressFromLine(L"C:\\copies\\a.db.~1~"),
                               ProgressToLine(L"C:\\data\\a.db"), kProgressCancel);
        // Chunks as the copy reports them, until the routine answers Cancel.
        for (LONGLONG done = 1; done < 1000 && answer == PROGRESS_CONTINUE; ++done) {
            answer = Chunk(progress, 1000, done);
            if (done == 1) {
                window = progress.Window();
                ASSERT_NE(window, nullptr);
                EXPECT_TRUE(IsWindowVisible(window));
                EXPECT_EQ(GetWindow(window, GW_OWNER), Form().Handle());
                EXPECT_FALSE(IsWindowEnabled(Form().Handle())) << "no command starts twice";
                EXPECT_EQ(WindowText(window), L"Restore");
                const HWND bar = FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr);
                ASSERT_NE(bar, nullptr);
                EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1);
            }
            Sleep(5);
        }
        EXPECT_EQ(answer, static_cast<DWORD>(PROGRESS_CANCEL));
        EXPECT_TRUE(progress.Cancelled());
    }
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Restore");
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsWindowEnabled(Form().Handle())) << "the window takes input again";
}

// The routine is called from inside the system's copy: an exception must not pass through it (a
// 32-bit build cannot unwind there and ends the process). A window that cannot be made leaves the
// copy running as a short one.
TEST_F(ProgressTest, TheRoutineLetsNoExceptionOut)
{
    TCopyProgress::SetShowDelay(0);
    TCopyProgress progress(Form().Handle(), kProgressBackupTitle, ProgressFromLine(data_),
                           ProgressToLine(data_ + L".bak"), kProgressCancel);
    DWORD answer = PROGRESS_STOP;
    bool thrown = false;
    tFailAllocations = true;
    try {
        answer = Chunk(progress, 100, 50);
    } catch (...) {
        thrown = true;
    }
    tFailAllocations = false;
    EXPECT_FALSE(thrown);
    EXPECT_EQ(answer, static_cast<DWORD>(PROGRESS_CONTINUE));
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Form().Handle()));
    // With memory again, the window comes at the next chunk.
    EXPECT_EQ(Chunk(progress, 100, 60), static_cast<DWORD>(PROGRESS_CONTINUE));
    EXPECT_NE(progress.Window(), nullptr);
}

// A copy that the progress routine cancels changes nothing (when the system's copy reports progress:
// Wine 8's CopyFileExW never calls the routine).
DWORD CALLBACK CancelAtOnce(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                            LPVOID called)
{
    *static_cast<bool*>(called) = true;
    return PROGRESS_CANCEL;
}

TEST_F(ProgressTest, ACancelledCopyChangesNothing)
{
    const std::wstring bak = data_ + L".bak";
    WriteFile(bak, "the stored copy");
    bool called = false;
    const TRestoreResult result = RestoreStoredCopy(bak, data_, nullptr, &CancelAtOnce, &called);
    if (!called)
        GTEST_SKIP() << "this system's CopyFileExW does not call the progress routine";
    EXPECT_EQ(result, TRestoreResult::Cancelled);
    EXPECT_EQ(ReadAll(data_), "version 1");
    EXPECT_EQ(FilesIn(tmp_.Path()), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));

    std::wstring copy;
    called = false;
    EXPECT_FALSE(BackupFileEx(data_, copy, 3, L"", nullptr, &CancelAtOnce, &called));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_TRUE(FilesIn(tmp_.Path(L"__history")).empty());
}

} // namespace
} // namespace quillet::test
