// Run, Properties and the progress window in the editor window, on real files under Wine.
#include "command_fixture.h"

#include "shell/path_parts.h"

namespace quillet::test {
namespace {

// ---- Run ----

// The probe program records its command line and folder into the file QUILLET_PROBE_RECORD names.
class RunTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        const std::wstring probe = Env(L"QUILLET_PROBE");
        ASSERT_FALSE(probe.empty()) << "the test runner names the probe program";
        std::filesystem::create_directories(std::filesystem::path(folder_.Path(L"my dir")));
        program_ = folder_.Path(L"my dir\\probe.exe");
        ASSERT_TRUE(CopyFileW(probe.c_str(), program_.c_str(), FALSE));
        record_ = folder_.Path(L"record.txt");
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
    EXPECT_EQ(record[2], folder_.Path(L"my dir"));
    EXPECT_EQ(CurrentFolder(), folderBefore_) << "the editor's current folder stays as it was";
    EXPECT_FALSE(Exists(folder_.Path(L"__history")));
    EXPECT_FALSE(Exists(data_ + L".bak"));
}

TEST_F(RunTest, TheStartupFolderWinsAndAMissingOneChangesNothing)
{
    const std::wstring start = folder_.Path(L"start");
    std::filesystem::create_directories(std::filesystem::path(start));
    Form().SetText(TCtl::edRTarget, L"\"" + program_ + L"\"");
    Form().SetText(TCtl::edRWorkDir, start);
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_EQ(Record().at(2), start);
    EXPECT_EQ(CurrentFolder(), folderBefore_);

    // A missing startup folder does not fall back to the program's folder: the start happens where
    // the editor stands.
    Form().SetText(TCtl::edRWorkDir, folder_.Path(L"no such folder"));
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_EQ(Record().at(2), folderBefore_);
    EXPECT_EQ(CurrentFolder(), folderBefore_);
}

TEST_F(RunTest, ABareNameIsTakenFromTheCurrentFolderOnly)
{
    // From the program's own folder the bare name works ...
    SetCurrentDirectoryW(folder_.Path(L"my dir").c_str());
    Form().SetText(TCtl::edRTarget, L"probe.exe /x");
    EXPECT_TRUE(Run(TActionId::acRun).empty());
    EXPECT_NE(Record().at(1).find(L"/x"), std::wstring::npos);

    // ... from elsewhere it gives the short box with the system's reason, although the shell would
    // search for it; so does an environment reference. A Target of blanks only names no program: the
    // short box without a reason.
    SetCurrentDirectoryW(folder_.Path().c_str());
    const std::wstring nl = L"\r\n";
    const std::wstring fileNotFound = nl + nl + SysErrorMessage(ERROR_FILE_NOT_FOUND);
    // The reference stays unexpanded: a folder "%SystemRoot%" that is not there.
    const std::wstring pathNotFound = nl + nl + SysErrorMessage(ERROR_PATH_NOT_FOUND);
    const struct {
        std::wstring target, reason;
    } cases[] = {{L"probe.exe /x", fileNotFound}, {L"   ", L""}, {L"%SystemRoot%\\notepad.exe", pathNotFound}};
    for (const auto& c : cases) {
        const std::wstring& target = c.target;
        SCOPED_TRACE(target);
        Form().SetText(TCtl::edRTarget, target);
        const auto seen = Run(TActionId::acRun);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.rfind(L"Cannot execute!" + nl + nl, 0), 0u);
        const std::size_t reasonAt = seen[0].text.find(nl, 19);
        EXPECT_EQ(reasonAt == std::wstring::npos ? std::wstring() : seen[0].text.substr(reasonAt), c.reason)
            << "the short box";
        EXPECT_EQ(CurrentFolder(), folder_.Path().substr(0, folder_.Path().size() - 1));
    }
    EXPECT_FALSE(Exists(record_));
}

// A relative program is the file the existence test found in the editor's folder, also after the
// startup folder has become the current one.
TEST_F(RunTest, ARelativeProgramIsTheOneFoundBeforeTheFolderChanges)
{
    const std::wstring start = folder_.Path(L"start");
    std::filesystem::create_directories(std::filesystem::path(start));
    const struct {
        const wchar_t* what;
        std::wstring from, target, workDir, folder; // folder: where the program runs
    } cases[] = {
        {L"its own folder, relative", folder_.Path(), L"\"my dir\\probe.exe\" /r", L"", folder_.Path(L"my dir")},
        {L"a startup folder elsewhere", folder_.Path(L"my dir"), L"probe.exe /r", start, start},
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
        EXPECT_EQ(WithFinalBackslash(CurrentFolder()), WithFinalBackslash(c.from)) << "the editor's stays";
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
    const std::wstring doc = folder_.Path(L"notes" + ext);
    WriteTextFile(doc, "notes");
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
    EXPECT_EQ(record[2], folder_.Path().substr(0, folder_.Path().size() - 1)) << "the document's folder";
    EXPECT_EQ(CurrentFolder(), folderBefore_);
}

// ---- Properties ----

TEST_F(CommandTest, PropertiesNeedsAShortcutFileAndReloadsItOnTheNextActivation)
{
    const std::wstring link = folder_.Path(L"Books.lnk");
    const std::wstring app = folder_.Path(L"app.exe");
    WriteTextFile(app, "a program");
    ASSERT_TRUE(CreateLink(link, app, L"", L"", L"-first", L"", 0, 0, 0, nullptr));
    Form().UpdateActions();
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "a new shortcut";

    Form().LoadLink(link);
    Form().UpdateActions();
    EXPECT_TRUE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "after a load";

    // The sheet (Wine has none) would change the shortcut; the next activation shows the change.
    EXPECT_TRUE(Run(TActionId::acSEdit, {}).empty()) << "a failure of the sheet is not reported";
    ASSERT_TRUE(CreateLink(link, app, L"", L"", L"-second", L"", 0, 0, 0, nullptr));
    SendMessageW(Form().Handle(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(Form().Text(TCtl::edRTarget), app + L" -second");

    Form().Execute(TActionId::acNew);
    Form().UpdateActions();
    EXPECT_FALSE(IsWindowEnabled(Form().Ctl(TCtl::sbProps))) << "after New";

    // A save makes it available again.
    Form().SetText(TCtl::edBSrc, data_);
    Form().SetText(TCtl::edRTarget, app);
    DialogScript script;
    script.Answer({folder_.Path(L"Saved.lnk")});
    Form().UpdateActions();
    Form().Execute(TActionId::acSave);
    Form().UpdateActions();
    EXPECT_EQ(Form().LinkFile(), folder_.Path(L"Saved.lnk"));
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
        return TCopyProgress::Routine(t, d, t, d, 1, CALLBACK_CHUNK_FINISHED, nullptr, nullptr,
                                      static_cast<TCopySteps*>(&progress));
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
    WriteTextFile(bak, "the stored copy");
    bool called = false;
    const TRestoreResult result = RestoreStoredCopy(bak, data_, nullptr, &CancelAtOnce, &called);
    if (!called)
        GTEST_SKIP() << "this system's CopyFileExW does not call the progress routine";
    EXPECT_EQ(result, TRestoreResult::Cancelled);
    EXPECT_EQ(ReadAll(data_), "version 1");
    EXPECT_EQ(FilesIn(folder_.Path()), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));

    std::wstring copy;
    called = false;
    EXPECT_FALSE(BackupFileEx(data_, copy, 3, L"", nullptr, &CancelAtOnce, &called));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_TRUE(FilesIn(folder_.Path(L"__history")).empty());
}

} // namespace
} // namespace quillet::test
