// Backup now and Restore in the editor window, on real files under Wine (Run, Properties and the
// progress window: editor_run_test.cpp).
#include "command_fixture.h"

#include "shell/locale_text.h"

#include <new>

// Allocations on this thread fail while set: the progress routine meets a full heap.
thread_local bool tFailAllocations = false;

// Replaces the global operator new for the whole test program: memory comes straight from the
// process heap, and a request for zero bytes asks for one so each call still returns its own
// pointer. While tFailAllocations is set on the calling thread, every allocation made there fails,
// and other threads keep allocating as usual.
void* operator new(std::size_t size)
{
    // The nested ifs let a refused HeapAlloc fall through to the same throw as a forced failure,
    // so new never returns null.
    if (!tFailAllocations)
        if (void* p = HeapAlloc(GetProcessHeap(), 0, size ? size : 1))
            return p;
    throw std::bad_alloc();
}
// Pairs with the replaced new above: everything was taken from the process heap, so it goes back
// there; a null pointer is skipped, as delete must allow.
void operator delete(void* p) noexcept
{
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
// The sized form ignores the size and forwards, so both delete forms free the same way.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace quillet::test {
namespace {

// Builds a FILETIME from UTC calendar fields, with milliseconds left at zero; the result of
// SystemTimeToFileTime is not checked, so callers pass only valid dates.
FILETIME UtcTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// Opens with FILE_WRITE_ATTRIBUTES alone, which is enough for SetFileTime; the null creation and
// access times are left unchanged. A failed ASSERT here returns from this helper only, not from
// the calling test.
void SetWriteTime(const std::wstring& path, const FILETIME& when)
{
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
}

// ---- The message boxes, as one table ----

TEST_F(CommandTest, EveryBoxHasItsTextCaptionIconAndButtons)
{
    const std::wstring missing = folder_.Path(L"missing.db");
    const std::wstring bak = data_ + L".bak";
    const std::wstring notLink = folder_.Path(L"bad.exe");
    WriteTextFile(notLink, "not a program");
    // Two distinct times so the restore question shows a different date for the stored copy and
    // for the data file.
    const FILETIME copyTime = UtcTime(2026, 3, 1, 10, 15, 20), dataTime = UtcTime(2026, 11, 30, 18, 5, 7);

    // One expected message box: act runs the command and returns the boxes it saw, and the other
    // fields are what the single box must show.
    struct Row {
        const wchar_t* what;
        std::function<std::vector<TSeenDialog>()> act;
        std::wstring text;
        LPCWSTR icon;
        std::vector<int> buttons;
        int defaultButton;
    };
    // Box texts join their lines with CRLF, so the expected texts are built the same way.
    const std::wstring nl = L"\r\n";
    // The rows run in order on shared files: "the question, answered No" writes the .bak that
    // "restore succeeded" then puts back, and each row leaves the source set for the next.
    std::vector<Row> rows = {
        {L"backup succeeded",
         [&] {
             // A count of 0 is the simple mode, so the copy lands beside the data file as data_
             // plus ".bak".
             Source(data_, L"", 0);
             return Run(TActionId::acBackup);
         },
         L"Backup was successfully finished." + nl + nl + data_ + nl + L"->  " + bak, IDI_INFORMATION, {IDOK},
         IDOK},
        {L"backup failed: no such source",
         [&] {
             Source(missing, L"", 3);
             // Clears the last error first, so the system text in the box must come from the
             // failed backup itself; the check after the loop makes sure that text differs from
             // the success message.
             SetLastError(ERROR_SUCCESS);
             auto seen = Run(TActionId::acBackup);
             // The source is numbered (count 3), which would write into __history; the missing
             // source must stop before any folder is made.
             EXPECT_FALSE(Exists(folder_.Path(L"__history"))) << "no folder is made for a missing source";
             return seen;
         },
         L"Backup failed." + nl + nl + missing + nl + L"->  ?" + nl + nl + SysErrorMessage(ERROR_FILE_NOT_FOUND),
         IDI_WARNING, {IDOK}, IDOK},
        {L"restore without source",
         [&] {
             Source(data_, L"", 0);
             DropRestore(-1);
             // The field is emptied after the Restore menu has been dropped, so choosing its first
             // item finds no source named.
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
             // The copy is deleted after the menu was dropped, so item 0 now names a file that is
             // gone.
             DeleteFileW(bak.c_str());
             DialogScript script;
             script.Answer({L"", IDOK});
             Form().miRestoreClick(0);
             return script.Seen();
         },
         L"File not found!" + nl + nl + bak, IDI_WARNING, {IDOK}, IDOK},
        {L"the question, answered No",
         [&] {
             // "version 0" is 9 bytes, the same size as the fixture's data file, which is why both
             // sizes in the question read ByteSizeText(9).
             WriteTextFile(bak, "version 0");
             SetWriteTime(bak, copyTime);
             SetWriteTime(data_, dataTime);
             DialogScript script;
             script.Answer({L"", IDNO});
             DropRestore(0);
             return script.Seen();
         },
         L"Do you really want to restore selected file?" + nl + nl + bak + nl + L"-> " + data_ + nl +
             L"Stored copy: " + LocalDateTimeText(copyTime, true) + L", " + ByteSizeText(9) + nl + L"Data file: " +
             LocalDateTimeText(dataTime, true) + L", " + ByteSizeText(9) + L", goes to the Recycle Bin",
         IDI_WARNING, {IDYES, IDNO}, IDYES},
        {L"restore succeeded",
         [&] {
             DialogScript script;
             script.Answer({L"", IDYES});
             script.Answer({L"", IDOK});
             DropRestore(0);
             // The first box is the question; only the result box after it is checked against the
             // row.
             return std::vector<TSeenDialog>{script.Seen().back()};
         },
         L"Restore was successfully finished." + nl + nl + bak + nl + L"->  " + data_ + nl + nl +
             L"The previous data file is in the Recycle Bin.",
         IDI_INFORMATION, {IDOK}, IDOK},
        {L"restore failed: read-only data file",
         [&] {
             WriteTextFile(data_, "read-only data");
             // A read-only data file makes the restore fail with access denied; the checks after
             // it show the attribute, the content and the folder's file list are all left as they
             // were, with no temporary file.
             SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_READONLY);
             DialogScript script;
             script.Answer({L"", IDYES});
             script.Answer({L"", IDOK});
             DropRestore(0);
             EXPECT_TRUE(GetFileAttributesW(data_.c_str()) & FILE_ATTRIBUTE_READONLY);
             SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
             EXPECT_EQ(ReadAll(data_), "read-only data");
             EXPECT_EQ(FilesIn(folder_.Path()), (std::vector<std::wstring>{L"bad.exe", L"books.db", L"books.db.bak"}));
             return std::vector<TSeenDialog>{script.Seen().back()};
         },
         L"Restore failed." + nl + nl + bak + nl + L"->  " + data_ + nl + nl + SysErrorMessage(ERROR_ACCESS_DENIED),
         IDI_WARNING, {IDOK}, IDOK},
        {L"run: nothing to start",
         [&] {
             // The target text carries an argument, and the box repeats the whole text as typed.
             Form().SetText(TCtl::edRTarget, L"no-such-program.exe -a");
             return Run(TActionId::acRun);
         },
         L"Cannot execute!" + nl + nl + L"no-such-program.exe -a" + nl + nl + SysErrorMessage(ERROR_FILE_NOT_FOUND),
         IDI_WARNING, {IDOK}, IDOK},
        {L"run: the shell refused",
         [&] {
             // A text file named .exe, so the shell refuses it as a bad program format; the
             // expected text has a space after the path.
             Form().SetText(TCtl::edRTarget, notLink);
             return Run(TActionId::acRun);
         },
         L"Cannot execute!" + nl + nl + notLink + L" " + nl + nl + SysErrorMessage(ERROR_BAD_EXE_FORMAT), IDI_WARNING,
         {IDOK}, IDOK},
    };
    // Every box, whatever the command, has the program's caption.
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

// With nothing to restore the menu says so, greyed, and still offers the journal.
TEST_F(CommandTest, NothingToRestoreIsSaidByTheMenuWhichKeepsTheJournal)
{
    // A missing data file has no copies, so no box comes and the menu shows only the greyed item,
    // a separator (empty caption) and the journal.
    Source(folder_.Path(L"missing.db"), L"", 0);
    DialogScript script; // no box comes
    const TMenuSeen menu = DropRestore(-1);
    ASSERT_TRUE(menu.shown);
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_EQ(menu.captions, (std::vector<std::wstring>{kMenuNothingToRestore, L"", kMenuLaunchJournal}));
    EXPECT_TRUE(GetMenuState(Form().RestoreMenu(), 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(Form().RestoreMenu(), 2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(Form().RestoreItems().empty());
}

// The journal command opens the journal with the program for text files; one not written yet is told.
TEST_F(CommandTest, TheJournalCommandOpensTheJournal)
{
    const std::wstring journal = folder_.Path(L"launches.log");
    // The journal file and the opener are set before any menu is dropped, so the menu's journal
    // item uses this path and the lambda instead of starting a real program.
    Form().SetJournalFile(journal);
    std::vector<std::wstring> opened;
    Form().SetTextOpener([&](const std::wstring& file) {
        opened.push_back(file);
        return true;
    });
    Source(data_, L"", 0);
    {
        DialogScript script;
        script.Answer({L"", IDOK});
        const TMenuSeen menu = DropRestore(1); // no copy: the greyed item, then (past the separator) the journal
        ASSERT_TRUE(menu.shown);
        ASSERT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(script.Seen()[0].text, JournalMissingBox(journal).text);
        EXPECT_TRUE(opened.empty());
    }
    // Once the journal exists, choosing the item calls the opener with its path and no box shows.
    WriteTextFile(journal, "2026-12-17 10:00:00 started\r\n");
    DialogScript script;
    DropRestore(1);
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_EQ(opened, std::vector<std::wstring>{journal});

    // A program that cannot open it: the system's reason.
    Form().SetTextOpener([](const std::wstring&) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return false;
    });
    DialogScript failed;
    failed.Answer({L"", IDOK});
    DropRestore(1);
    ASSERT_EQ(failed.Seen().size(), 1u);
    EXPECT_EQ(failed.Seen()[0].text, JournalFailedBox(journal, SysErrorMessage(ERROR_NO_ASSOCIATION)).text);
}

// The journal is one click away also when nothing can be restored: with no data file named, and when
// the copies' folder does not answer (after the box that says so). Restoring stays unavailable there.
TEST_F(CommandTest, TheRestoreButtonOffersTheJournalWithNothingToRestore)
{
    const std::wstring journal = folder_.Path(L"launches.log");
    WriteTextFile(journal, "2026-12-17 10:00:00 started\r\n");
    Form().SetJournalFile(journal);
    std::vector<std::wstring> opened;
    Form().SetTextOpener([&](const std::wstring& file) {
        opened.push_back(file);
        return true;
    });
    // Looks for a drive letter with no drive, from Z down to D; if Z is free the folder is
    // "Z:\\Ledger\\History", which answers path-not-found.
    std::wstring unplugged;
    for (int i = 25; i >= 3 && unplugged.empty(); --i)
        if (!(GetLogicalDrives() & (1u << i)))
            unplugged = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\Ledger\\History";
    ASSERT_FALSE(unplugged.empty());
    struct Case {
        const wchar_t* what;
        std::wstring source, dest;
        int count;
        std::vector<std::wstring> boxes; // told before the menu
    };
    const Case cases[] = {
        {L"no data file named", L"", L"", 0, {}},
        {L"the copies' folder does not answer",
         data_,
         unplugged,
         3,
         {CopiesOutOfReachBox(unplugged + L"\\", SysErrorMessage(ERROR_PATH_NOT_FOUND)).text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source(c.source, c.dest, c.count);
        opened.clear();
        DialogScript script;
        // One OK per box the case expects, so each box is answered before the menu comes.
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            script.Answer({L"", IDOK});
        const TMenuSeen menu = ClickRestore(1); // past the greyed item and the separator: the journal
        ASSERT_TRUE(menu.shown) << "the Restore button drops its menu";
        EXPECT_EQ(menu.captions, (std::vector<std::wstring>{kMenuNothingToRestore, L"", kMenuLaunchJournal}));
        EXPECT_TRUE(GetMenuState(Form().RestoreMenu(), 0, MF_BYPOSITION) & MF_GRAYED);
        EXPECT_TRUE(Form().RestoreItems().empty());
        std::vector<std::wstring> told;
        for (const TSeenDialog& box : script.Seen())
            told.push_back(box.text);
        EXPECT_EQ(told, c.boxes);
        EXPECT_EQ(opened, std::vector<std::wstring>{journal});
    }
    // The Restore action itself stays unavailable without a data file.
    Source(L"", L"", 0);
    EXPECT_FALSE(ActionAvailable(TActionId::acRestore, {L"", L"", false}));
    const TMenuSeen none = DropRestore(-1);
    EXPECT_FALSE(none.shown);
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
        WriteTextFile(data_, "version 1");
        // The destination names hold an ampersand so the menu captions below test its doubling; an
        // empty destination stays empty and means no destination.
        const std::wstring dest = c.dest.empty() ? L"" : folder_.Path(c.dest);
        Source(data_, dest, c.count);

        auto seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        // The success text shows the written copy after "->" and two spaces.
        EXPECT_NE(seen[0].text.find(L"->  " + folder_.Path(c.first)), std::wstring::npos) << seen[0].text;
        EXPECT_EQ(ReadAll(folder_.Path(c.first)), "version 1");
        WriteTextFile(data_, "version 2");
        seen = Run(TActionId::acBackup);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(ReadAll(folder_.Path(c.second)), "version 2");
        WriteTextFile(data_, "version 3");

        // The list: what the store lists, each item standing for its path and captioned with the copy's
        // name, then after a tab its date and size (their text is tested with the Restore list's order).
        std::vector<std::wstring> expected;
        // The store's own listing for the same source, destination and count is what the menu must
        // offer, in the same order.
        ListBackups(data_, expected, dest, c.count);
        const TMenuSeen menu = DropRestore(-1);
        ASSERT_TRUE(menu.shown);
        EXPECT_EQ(Form().RestoreItems(), expected);
        // After the copies: a separator and the journal command.
        ASSERT_EQ(menu.captions.size(), expected.size() + 2);
        EXPECT_EQ(menu.captions.back(), kMenuLaunchJournal);
        // A menu shows "&&" as one ampersand; a single one would underline the next letter instead.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::wstring shown;
            for (wchar_t ch : expected[i].substr(expected[i].find_last_of(L'\\') + 1))
                shown += ch == L'&' ? std::wstring(L"&&") : std::wstring(1, ch);
            // The simple copy is marked as such.
            if (expected[i].size() > 4 && expected[i].substr(expected[i].size() - 4) == L".bak")
                shown += L"  (simple copy)";
            EXPECT_EQ(menu.captions[i].substr(0, shown.size() + 1), shown + L"\t") << "an ampersand shows as itself";
        }
        // The menu opens with the button held down, at the button's bottom-left corner.
        EXPECT_TRUE(menu.buttonDown);
        RECT button{};
        GetWindowRect(Form().Ctl(TCtl::agbRestore), &button);
        EXPECT_EQ(menu.menuAt.x, button.left);
        EXPECT_EQ(menu.menuAt.y, button.bottom);

        // No changes nothing; Yes puts the chosen copy back.
        const auto first = std::find(expected.begin(), expected.end(), folder_.Path(c.first)) - expected.begin();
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
        // Numbered mode kept the first backup apart and restores "version 1"; simple mode
        // overwrote it and restores "version 2".
        EXPECT_EQ(ReadAll(data_), c.count ? "version 1" : "version 2");
        // Nothing of the restore's own is left beside the data file.
        for (const std::wstring& name : FilesIn(folder_.Path()))
            EXPECT_TRUE(name == L"books.db" || name == L"books.db.bak") << std::string(name.begin(), name.end());
        // Clears both kinds of copy so the next case starts with none; the error_code overload
        // keeps a missing folder from throwing.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(folder_.Path(L"__history")), ec);
        DeleteFileW((data_ + L".bak").c_str());
    }
}

// A folder that holds the most copies the spinner allows, and a few more names that match, lists
// every one of them.
TEST_F(CommandTest, TheRestoreListHoldsEveryStoredCopy)
{
    const std::wstring history = folder_.Path(L"__history\\");
    std::filesystem::create_directories(std::filesystem::path(history));
    // 1024 is the largest count the spinner allows (its description says 1 to 1024), and six more
    // matching names must also show, so the list is not capped by the count.
    const int stored = 1024 + 6;
    for (int n = 1; n <= stored; ++n)
        WriteTextFile(history + L"books.db.~" + std::to_wstring(n) + L"~", "");
    Source(data_, L"", 1024);
    const TMenuSeen menu = DropRestore(-1);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(Form().RestoreItems().size(), static_cast<std::size_t>(stored));
    EXPECT_EQ(menu.captions.size(), static_cast<std::size_t>(stored) + 2); // and the separator and the journal
}

// The data file's previous version goes to the Recycle Bin (Wine's is the desktop's trash folder).
TEST_F(CommandTest, TheReplacedDataFileGoesToTheRecycleBin)
{
    const std::wstring trash = Env(L"QUILLET_TRASH");
    if (trash.empty())
        GTEST_SKIP() << "the test runner names no trash folder";
    // The tick count makes the name unique, so a file left in the trash by an earlier run cannot
    // answer for this one.
    const std::wstring name = L"bin-" + std::to_wstring(GetTickCount64()) + L".db";
    const std::wstring data = folder_.Path(name);
    WriteTextFile(data, "the current data");
    WriteTextFile(data + L".bak", "the stored copy");
    Source(data, L"", 0);
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({L"", IDOK});
    DropRestore(0);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(ReadAll(data), "the stored copy");
    // The trash folder keeps the file under its own name in a "files" subfolder.
    EXPECT_EQ(ReadAll(trash + L"\\files\\" + name), "the current data");
}

TEST_F(CommandTest, AFailedRestoreLeavesTheDataFileAndNoTemporaryFile)
{
    const std::wstring bak = data_ + L".bak";
    WriteTextFile(bak, "the stored copy");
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
    // Only the data file and its copy remain: the failed restore left no temporary file.
    EXPECT_EQ(FilesIn(folder_.Path()), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));
}

TEST_F(CommandTest, ARestoreOntoAFullDiskLeavesTheDataFileWhole)
{
    const std::wstring tiny = Env(L"QUILLET_TINY_DISK");
    if (tiny.empty() || !Exists(tiny))
        GTEST_SKIP() << "no tiny disk mounted (the harness mounts a 64 KiB tmpfs when run as root)";
    // A folder per process id on the tiny disk, so parallel runs do not meet.
    const std::wstring folder = tiny + L"\\restore-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    std::filesystem::create_directories(std::filesystem::path(folder));
    const std::wstring data = folder + L"books.db";
    const std::string current(16 * 1024, 'c');
    WriteTextFile(data, current);
    // The stored copy lies on the large disk and does not fit beside the data file.
    const std::wstring copies = folder_.Path(L"copies");
    std::filesystem::create_directories(std::filesystem::path(copies));
    // 96 KiB of copy cannot fit on the 64 KiB disk beside 16 KiB of data, so writing it runs out
    // of space.
    WriteTextFile(copies + L"\\books.db.bak", std::string(96 * 1024, 's'));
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
    // Nothing but the original data file is left in the folder after the failure.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::wstring>{L"books.db"}));
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
}

// ---- Mends ----

TEST_F(CommandTest, TextPutIntoAFieldByAnotherProgramUpdatesTheCommandsAtOnce)
{
    // With every field empty, Backup starts unavailable.
    ASSERT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    // What an automation tool does: the text arrives by WM_SETTEXT, no input follows, and no
    // idle pass of the message loop runs.
    SendMessageW(Form().Ctl(TCtl::edBSrc), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\data.db"));
    // The commands follow at once from the WM_SETTEXT alone: Backup and Restore become available
    // and Restore shows its menu arrow.
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbRestore)));
    EXPECT_TRUE(Form().Glow(TCtl::agbRestore)->ArrowVisible());
    SendMessageW(Form().Ctl(TCtl::edRTarget), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\x.exe"));
    // A target alone is enough for Run.
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::sbRun)));
    SendMessageW(Form().Ctl(TCtl::edBSrc), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // Clearing the source makes Backup unavailable again.
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::agbBackup)));
    // The Restore button keeps its menu, which holds the journal.
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::agbRestore)));
    EXPECT_TRUE(Form().Glow(TCtl::agbRestore)->ArrowVisible());
}

} // namespace
} // namespace quillet::test
