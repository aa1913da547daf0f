// The launch's journal and notices, with the program built to record its notices (QUILLET_RECORDED_EXE)
// and once with the shipped program against a notification area of the test's own.
#include "../file_fixture.h"
#include "shell/shell_execute.h"
#include "shortcuts/shell_linker.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

struct TRun {
    std::optional<DWORD> exitCode; // none when the launcher did not end in time
    ULONGLONG ms = 0;
};

// The launcher's exit code and run time; it must end by itself within timeoutMs. While it runs, the
// test thread's messages are handled (the notification area test receives the shell's messages).
// The STARTUPINFO is the one Windows would hand the launch (a shortcut's show command, its name).
TRun RunLauncher(const std::wstring& exe, const std::wstring& launchLine, const std::wstring& folder,
                 DWORD timeoutMs = 30000, STARTUPINFOW si = {})
{
    std::wstring commandLine = L"\"" + exe + L"\" " + launchLine;
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    TRun run;
    const ULONGLONG start = GetTickCount64();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return run;
    CloseHandle(pi.hThread);
    for (;;) {
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent >= timeoutMs)
            break;
        const DWORD wait =
            MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, static_cast<DWORD>(timeoutMs - spent), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(pi.hProcess, &code);
            run.exitCode = code;
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    run.ms = GetTickCount64() - start;
    if (!run.exitCode)
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hProcess);
    return run;
}

std::wstring ReadUtf16(const std::wstring& path)
{
    const std::string bytes = ReadAll(path);
    if (bytes == "<missing>")
        return L"<missing>";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Narrow(const std::wstring& text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Holds a file open without sharing for holdMs, or until it goes out of scope.
class THeldFile {
public:
    THeldFile(const std::wstring& path, DWORD holdMs)
        : file_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), releaser_([this, holdMs] {
              WaitForSingleObject(stop_, holdMs);
              Release();
          })
    {
    }
    ~THeldFile()
    {
        SetEvent(stop_);
        releaser_.join();
        CloseHandle(stop_);
    }
    bool Held() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    void Release()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    HANDLE file_;
    HANDLE stop_;
    std::thread releaser_;
};

class LaunchReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-report-");
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((root_ + L"\\local").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((root_ + L"\\Data").c_str(), nullptr));
        probe_ = root_ + L"\\probe.exe";
        ASSERT_TRUE(CopyFileW(WinePath(PROBE_EXE_PATH).c_str(), probe_.c_str(), FALSE));
        data_ = root_ + L"\\Data\\books.db";
        WriteAll(data_, "ledger data");
        // The journal of the launches this test starts, and where the recording build puts notices.
        SetEnvironmentVariableW(L"LOCALAPPDATA", (root_ + L"\\local").c_str());
        SetEnvironmentVariableW(L"QUILLET_NOTICE_RECORD", notices().c_str());
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record().c_str());
    }
    void TearDown() override
    {
        // The probe may still be writing its record.
        for (int i = 0; i < 100 && Exists(record()) == false && Exists(record() + L".part"); ++i)
            Sleep(50);
        Sleep(100);
        RemoveTree(root_);
    }

    // The 64 KiB tmpfs the harness mounts for full-disk cases; empty when there is none.
    static std::wstring TinyDisk()
    {
        wchar_t tiny[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"QUILLET_TINY_DISK", tiny, MAX_PATH))
            return {};
        ULARGE_INTEGER freeBytes, total;
        if (!GetDiskFreeSpaceExW((std::wstring(tiny) + L"\\").c_str(), &freeBytes, &total, nullptr)) {
            ADD_FAILURE() << "the tiny disk's folder cannot be measured";
            return {};
        }
        if (total.QuadPart > (1u << 20))
            return {}; // an ordinary folder: the harness could not mount the tmpfs
        return tiny;
    }
    std::wstring journal() const { return root_ + L"\\local\\Quillet\\launches.log"; }
    std::wstring notices() const { return root_ + L"\\notices.txt"; }
    std::wstring record() const { return root_ + L"\\probe.rec"; }

    TRun Launch(const std::wstring& launchLine)
    {
        return RunLauncher(WinePath(QUILLET_RECORDED_EXE), launchLine, root_);
    }

    bool ProbeStarted()
    {
        for (int i = 0; i < 200 && !Exists(record()); ++i)
            Sleep(50);
        return Exists(record());
    }

    // The one journal line of a launch, split into its fields.
    std::vector<std::string> JournalFields()
    {
        const auto lines = Lines(ReadAll(journal()));
        EXPECT_EQ(lines.size(), 1u) << ReadAll(journal());
        std::vector<std::string> fields;
        if (lines.empty())
            return fields;
        const std::string& line = lines.back();
        for (std::size_t start = 0;;) {
            const std::size_t end = line.find(" | ", start);
            fields.push_back(line.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 3;
        }
        return fields;
    }

    std::wstring root_, probe_, data_;
};

TEST_F(LaunchReport, ASuccessfulLaunchWritesItsLineAndShowsNothing)
{
    const TRun run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"/AD" + root_ + L"\" \"" + probe_ + L"\" -secret");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].size(), 19u) << f[0]; // yyyy-mm-dd hh:mm:ss
    EXPECT_EQ(f[0][4], '-');
    EXPECT_EQ(f[0][13], ':');
    EXPECT_EQ(f[1], "ok");
    EXPECT_EQ(f[2], "data " + Narrow(data_));
    EXPECT_EQ(f[3], "copy " + Narrow(root_ + L"\\Data\\__history\\books.db.~1~"));
    EXPECT_EQ(f[4], "folder " + Narrow(root_));
    // The program's parameters are not kept.
    EXPECT_EQ(f[5], "started " + Narrow(probe_));
}

// A named data file that is not there (a typo in the Source) protects nothing: said every time, with the
// folder Quillet looked in. A launch line that names no data file is quiet.
TEST_F(LaunchReport, ANamedDataFileThatIsNotThereIsSaid)
{
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\Data\\folder.db").c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring source; // the /BS switch
        std::string outcome, copy;
        std::wstring notice;
    } cases[] = {
        {"not there", L"\"/BS" + root_ + L"\\Data\\none.db\"", "no data file", "no copy: no data file",
         L"Quillet: none.db\nNo copy of none.db was made: it does not exist\nQuillet looked for it in " + root_ +
             L"\\Data\n.\n"},
        {"a folder", L"\"/BS" + root_ + L"\\Data\\folder.db\"", "no data file", "no copy: data file is a folder",
         L"Quillet: folder.db\nNo copy of folder.db was made: it is a folder\nQuillet looked for it in " + root_ +
             L"\\Data\n.\n"},
        {"none named", L"/BS", "ok", "no copy: no data file", L"<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(journal().c_str());
        DeleteFileW(notices().c_str());
        DeleteFileW(record().c_str());
        const TRun run = Launch(L"/OC3 " + c.source + L" /BD \"" + probe_ + L"\"");
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        EXPECT_TRUE(ProbeStarted());
        EXPECT_EQ(ReadUtf16(notices()), c.notice);
        const auto f = JournalFields();
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], c.outcome);
        EXPECT_EQ(f[3], c.copy);
    }
    // Nothing was made for a file that is not there.
    EXPECT_FALSE(Exists(root_ + L"\\Data\\__history"));
}

// An emptied data file (a program that found it gone made a new, empty one) never takes a copy's place:
// no copy, none removed, and a notice naming the copy to restore. With no copy yet it is copied.
TEST_F(LaunchReport, AnEmptyDataFileKeepsItsCopies)
{
    const std::wstring history = root_ + L"\\Data\\__history";
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    WriteAll(history + L"\\books.db.~1~", "state 1");
    WriteAll(history + L"\\books.db.~2~", "state 2");
    Sleep(20);
    WriteAll(data_, "");
    const std::wstring line = L"/OC2 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        DeleteFileW(journal().c_str());
        DeleteFileW(notices().c_str());
        DeleteFileW(record().c_str());
        const TRun run = Launch(line);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        EXPECT_TRUE(ProbeStarted());
        EXPECT_EQ(Names(history), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~"}));
        EXPECT_EQ(ReadAll(history + L"\\books.db.~1~"), "state 1");
        const auto f = JournalFields();
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], "data file empty");
        EXPECT_EQ(f[3], "no copy: data file empty, newest books.db.~2~");
        const std::wstring notice = ReadUtf16(notices());
        EXPECT_EQ(notice.rfind(L"Quillet: books.db\nbooks.db is empty: its copies are kept\n"
                               L"The newest copy is books.db.~2~ of ",
                               0),
                  0u)
            << Narrow(notice);
        EXPECT_NE(notice.find(L"\nOpen this shortcut in Quillet and choose Restore\n.\n"), std::wstring::npos)
            << Narrow(notice);
    }
    // No copy yet: the empty file is copied as any other state.
    RemoveTree(history);
    DeleteFileW(journal().c_str());
    DeleteFileW(notices().c_str());
    const TRun run = Launch(line);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_EQ(Names(history), std::vector<std::wstring>{L"books.db.~1~"});
    EXPECT_EQ(JournalFields()[1], "ok");
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
}

// The newest copy looks like the data file but cannot be read to tell (held past all patience): the
// data file is copied, nothing is rotated out, the journal says why, and no notice comes (the data is safe).
TEST_F(LaunchReport, ANewestCopyThatCannotBeReadGivesACopyAndNoRotation)
{
    const std::wstring history = root_ + L"\\Data\\__history";
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    WriteAll(history + L"\\books.db.~1~", "state 1");
    ASSERT_TRUE(CopyFileW(data_.c_str(), (history + L"\\books.db.~2~").c_str(), FALSE));
    TRun run;
    {
        THeldFile held(history + L"\\books.db.~2~", 10000);
        ASSERT_TRUE(held.Held());
        run = Launch(L"/OC2 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
    }
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_EQ(Names(history), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~", L"books.db.~3~"}));
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "newest copy not read");
    EXPECT_EQ(f[3], "copy " + Narrow(history + L"\\books.db.~3~") +
                        "; newest copy not read: " + Narrow(SysErrorMessage(ERROR_SHARING_VIOLATION)));
}

// A destination written as a drive ("C:", "C:Copies") is that drive's root, whether the launch starts in a
// folder on that drive or elsewhere: one history, never the program's folder.
TEST_F(LaunchReport, ADestinationWrittenAsADriveGivesOneHistoryInItsRoot)
{
    const std::wstring drive = root_.substr(0, 2);
    const std::wstring name = UniqueName(L"books-") + L".db";
    const std::wstring data = root_ + L"\\Data\\" + name;
    const std::wstring copies = UniqueName(L"Copies-");
    const struct {
        const char* what;
        std::wstring dest;
        std::wstring folder; // where the copies must be
    } cases[] = {
        {"a bare drive", drive, drive + L"\\"},
        {"a folder relative to a drive", drive + copies, drive + L"\\" + copies + L"\\"},
    };
    for (const auto& c : cases) {
        int n = 0;
        for (const std::wstring& from : {root_, std::wstring(L"Z:\\")}) {
            SCOPED_TRACE(std::string(c.what) + " from " + Narrow(from));
            DeleteFileW(journal().c_str());
            WriteAll(data, "state " + std::to_string(++n));
            const TRun run = RunLauncher(WinePath(QUILLET_RECORDED_EXE),
                                         L"/OC5 \"/BS" + data + L"\" \"/BD" + c.dest + L"\" \"" + probe_ + L"\"", from);
            EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
            const std::wstring copy = c.folder + name + L".~" + std::to_wstring(n) + L"~";
            EXPECT_EQ(ReadAll(copy), "state " + std::to_string(n));
            const auto f = JournalFields();
            ASSERT_EQ(f.size(), 6u);
            EXPECT_EQ(f[3], "copy " + Narrow(copy));
        }
        // Nothing went to the folder the launch started in.
        EXPECT_FALSE(Exists(root_ + L"\\" + name + L".~1~"));
        EXPECT_FALSE(Exists(root_ + L"\\" + copies));
        DeleteFileW((c.folder + name + L".~1~").c_str());
        DeleteFileW((c.folder + name + L".~2~").c_str());
    }
    RemoveDirectoryW((drive + L"\\" + copies).c_str());
}

// The shortcut's "Run: Minimized" or "Maximized" reaches the program: the show command Windows hands
// the launch, else SW_SHOW.
TEST_F(LaunchReport, TheShortcutsShowCommandReachesTheProgram)
{
    const std::wstring shown = root_ + L"\\show.rec";
    SetEnvironmentVariableW(L"QUILLET_PROBE_SHOW_RECORD", shown.c_str());
    const struct {
        const char* what;
        bool given;
        WORD show;
        std::wstring seen;
    } cases[] = {
        {"minimized", true, SW_SHOWMINNOACTIVE, L"7"},
        {"maximized", true, SW_SHOWMAXIMIZED, L"3"},
        {"none given", false, 0, L"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(record().c_str());
        DeleteFileW(shown.c_str());
        STARTUPINFOW si{};
        si.dwFlags = c.given ? STARTF_USESHOWWINDOW : 0;
        si.wShowWindow = c.show;
        const TRun run = RunLauncher(WinePath(QUILLET_RECORDED_EXE),
                                     L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"", root_, 30000, si);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        ASSERT_TRUE(ProbeStarted());
        EXPECT_EQ(ReadUtf16(shown), c.seen);
    }
    SetEnvironmentVariableW(L"QUILLET_PROBE_SHOW_RECORD", nullptr);
}

// A data file that is missing while copies of it exist was there and is gone: one notice with the copy
// that can bring it back, and the journal says so. One that never had a copy stays silent (above).
TEST_F(LaunchReport, ADataFileThatIsGoneIsSaidOnceWithItsNewestCopy)
{
    const struct {
        const char* what;
        std::wstring switches;
        std::wstring copy; // in Data
    } cases[] = {
        {"numbered", L"/OC3", L"__history\\books.db.~2~"},
        {"simple", L"/OS", L"books.db.bak"},
    };
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\Data\\__history").c_str(), nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(journal().c_str());
        DeleteFileW(notices().c_str());
        DeleteFileW(record().c_str());
        WriteAll(root_ + L"\\Data\\" + c.copy, "an older state");
        DeleteFileW(data_.c_str());
        const TRun run = Launch(c.switches + L" \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        EXPECT_TRUE(ProbeStarted());
        const auto f = JournalFields();
        ASSERT_EQ(f.size(), 6u);
        const std::wstring name = c.copy.substr(c.copy.find_last_of(L'\\') + 1);
        EXPECT_EQ(f[1], "data file missing");
        EXPECT_EQ(f[3], "no copy: data file missing, newest " + Narrow(name));
        const std::wstring notice = ReadUtf16(notices());
        EXPECT_EQ(notice.rfind(L"Quillet: books.db\nbooks.db is missing\nThe newest copy is " + name + L" of ", 0), 0u)
            << Narrow(notice);
        // The way back is named.
        EXPECT_NE(notice.find(L"\nOpen this shortcut in Quillet and choose Restore\n.\n"), std::wstring::npos)
            << Narrow(notice);
        // Nothing was written for a file that is not there.
        EXPECT_FALSE(Exists(data_));
    }
}

// Out of reach is not missing: a data file on an unplugged stick (a drive letter no volume answers to)
// or on a share that does not answer is a failed copy with the system's reason, and the notice says so.
TEST_F(LaunchReport, ADataFileOutOfReachIsAFailedCopyNotANormalOne)
{
    const DWORD drives = GetLogicalDrives();
    std::wstring unplugged;
    for (int i = 25; i >= 3 && unplugged.empty(); --i)
        if (!(drives & (1u << i)))
            unplugged = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\Ledger\\books.db";
    ASSERT_FALSE(unplugged.empty());
    // Right in the root of that drive too (Wine answers "file not found" there).
    const std::wstring inRoot = unplugged.substr(0, 3) + L"books.db";
    for (const std::wstring& gone : {unplugged, inRoot, std::wstring(L"\\\\nosuchhost\\share\\books.db")}) {
        SCOPED_TRACE(Narrow(gone));
        DeleteFileW(journal().c_str());
        DeleteFileW(notices().c_str());
        DeleteFileW(record().c_str());
        const TRun run = Launch(L"/OC3 \"/BS" + gone + L"\" /BD \"" + probe_ + L"\"");
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        EXPECT_TRUE(ProbeStarted());
        const auto f = JournalFields();
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], "no copy");
        ASSERT_EQ(f[3].rfind("no copy: ", 0), 0u) << f[3];
        const std::string reason = f[3].substr(9);
        EXPECT_NE(reason, "no data file");
        EXPECT_FALSE(reason.empty());
        // The copies beside it are out of reach with it: nothing is said of them, and they are not
        // asked for again after the start.
        EXPECT_EQ(ReadUtf16(notices()), L"Quillet: books.db\nNo copy of books.db was made: " +
                                            std::wstring(reason.begin(), reason.end()) + L"\n.\n");
    }
}

// A folder of copies out of reach is never said to hold no copy: the notice says that its copies cannot
// be read. A missing data file whose copies cannot be read is not the silent "no data file" either: it may
// have been there. (Under Wine a share that does not answer gives an error of its own, which leaves the
// place answering; the skipped look at an offline place is shown through a seam in the launcher's test.)
TEST_F(LaunchReport, CopiesOutOfReachAreNotSaidToBeNone)
{
    const DWORD drives = GetLogicalDrives();
    std::wstring unplugged;
    for (int i = 25; i >= 3 && unplugged.empty(); --i)
        if (!(drives & (1u << i)))
            unplugged = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\Ledger\\History";
    ASSERT_FALSE(unplugged.empty());
    const std::wstring missing = root_ + L"\\Data\\none.db";
    for (const std::wstring& dest : {unplugged, std::wstring(L"\\\\nosuchhost\\share\\History")}) {
        // The reason the launch's look at the folder gets.
        GetFileAttributesW(dest.c_str());
        const std::wstring unread = SysErrorMessage(GetLastError());
        ASSERT_FALSE(unread.empty());
        for (const bool dataThere : {true, false}) {
            SCOPED_TRACE(Narrow(dest) + (dataThere ? " with the data file" : " with the data file missing"));
            DeleteFileW(journal().c_str());
            DeleteFileW(notices().c_str());
            DeleteFileW(record().c_str());
            const std::wstring data = dataThere ? data_ : missing;
            const TRun run = Launch(L"/OC3 \"/BS" + data + L"\" \"/BD" + dest + L"\" \"" + probe_ + L"\"");
            EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
            EXPECT_TRUE(ProbeStarted());
            const auto f = JournalFields();
            ASSERT_EQ(f.size(), 6u);
            const std::wstring copiesLine = L"The copies in " + dest + L" cannot be read: " + unread + L"\n.\n";
            if (dataThere) {
                EXPECT_EQ(f[1], "no copy, copies not read");
                ASSERT_EQ(f[3].rfind("no copy: ", 0), 0u) << f[3];
                const std::string reason = f[3].substr(9);
                EXPECT_EQ(ReadUtf16(notices()), L"Quillet: books.db\nNo copy of books.db was made: " +
                                                    std::wstring(reason.begin(), reason.end()) + L"\n" + copiesLine);
            } else {
                EXPECT_EQ(f[1], "copies not read");
                EXPECT_EQ(f[3], "no copy: data file missing, copies not read: " + Narrow(unread));
                EXPECT_EQ(ReadUtf16(notices()), L"Quillet: none.db\nnone.db is missing\n" + copiesLine);
            }
        }
    }
}

// However the launch line spells the data file (forward slashes, a pasted final blank), its copies go
// beside it and the journal names a file that exists, also when the launch starts in another folder.
TEST_F(LaunchReport, EverySpellingOfTheDataFileGivesOneHistoryAndAJournalThatNamesIt)
{
    std::wstring slashes = data_;
    for (auto& ch : slashes)
        if (ch == L'\\')
            ch = L'/';
    const std::wstring history = root_ + L"\\Data\\__history";
    int n = 0;
    for (const std::wstring& spelled : {slashes, data_ + L" ", data_ + L"."}) {
        SCOPED_TRACE(Narrow(spelled));
        DeleteFileW(journal().c_str());
        DeleteFileW(record().c_str());
        WriteAll(data_, "state " + std::to_string(++n));
        const TRun run = Launch(L"/OC3 \"/BS" + spelled + L"\" /BD \"" + probe_ + L"\"");
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
        EXPECT_TRUE(ProbeStarted());
        const std::wstring copy = history + L"\\books.db.~" + std::to_wstring(n) + L"~";
        EXPECT_EQ(ReadAll(copy), "state " + std::to_string(n));
        const auto f = JournalFields();
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[1], "ok");
        EXPECT_EQ(f[2], "data " + Narrow(data_));
        EXPECT_EQ(f[3], "copy " + Narrow(copy));
    }
    // Nothing went to the folder the launch started in.
    EXPECT_FALSE(Exists(root_ + L"\\__history"));
    EXPECT_EQ(Names(history).size(), 3u);
}

TEST_F(LaunchReport, AFailedCopyIsJournalledAndNoticedAndTheProgramStillStarts)
{
    // The destination is a file: its history folder cannot be made.
    const TRun run = Launch(L"/OC3 \"/BS" + data_ + L"\" \"/BD" + data_ + L"\" \"" + probe_ + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());

    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "no copy");
    ASSERT_EQ(f[3].rfind("no copy: ", 0), 0u) << f[3];
    const std::string reason = f[3].substr(9);
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.back(), '.');

    // The destination holds no copy at all: the notice names the folder it could not use, since copies
    // beside the data file may well exist.
    const std::wstring notice = ReadUtf16(notices());
    EXPECT_EQ(notice, L"Quillet: books.db\nNo copy of books.db was made: " +
                          std::wstring(reason.begin(), reason.end()) + L"\nThere is no copy of books.db in " + data_ +
                          L" yet\n.\n");
}

TEST_F(LaunchReport, ANotFullDiskButTooFullForTheReserveGetsNoCopyAndKeepsItsOldOnes)
{
    const std::wstring tiny = TinyDisk();
    if (tiny.empty())
        GTEST_SKIP() << "no tiny disk (mounting one needs root)";
    ULARGE_INTEGER freeBytes, total;
    const std::wstring history = tiny + L"\\" + UniqueName(L"h");
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    WriteAll(history + L"\\books.db.~1~", std::string(8000, '1'));
    WriteAll(history + L"\\books.db.~2~", std::string(8000, '2'));
    // The copy would fit, but would leave less than the reserve (5 % of 64 KiB).
    ASSERT_TRUE(GetDiskFreeSpaceExW((history + L"\\").c_str(), &freeBytes, &total, nullptr));
    const std::size_t size = static_cast<std::size_t>(freeBytes.QuadPart) - 1024;
    WriteAll(data_, std::string(size, 'n'));

    const TRun run = Launch(L"/OC2 \"/BS" + data_ + L"\" \"/BD" + history + L"\" \"" + probe_ + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_EQ(Names(history), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~"}));
    EXPECT_EQ(ReadAll(history + L"\\books.db.~1~"), std::string(8000, '1'));
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "no copy");
    EXPECT_EQ(f[3], "no copy: not enough free space");
    const std::wstring notice = ReadUtf16(notices());
    EXPECT_EQ(notice.rfind(L"Quillet: books.db\nNo copy of books.db was made: not enough free space\n"
                           L"The newest copy is books.db.~2~ of ",
                           0),
              0u)
        << Narrow(notice);
    RemoveTree(history);
}

TEST_F(LaunchReport, AnUnchangedDataFileNeedsNoCopyAndNoNoticeEvenOnANearlyFullDisk)
{
    const std::wstring tiny = TinyDisk();
    if (tiny.empty())
        GTEST_SKIP() << "no tiny disk (mounting one needs root)";
    ULARGE_INTEGER freeBytes, total;
    const std::wstring history = tiny + L"\\" + UniqueName(L"u");
    const std::wstring filler = tiny + L"\\" + UniqueName(L"filler");
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    WriteAll(data_, std::string(8000, 'd'));
    const std::wstring line = L"/OC2 \"/BS" + data_ + L"\" \"/BD" + history + L"\" \"" + probe_ + L"\"";
    Launch(line);
    ASSERT_EQ(Names(history), (std::vector<std::wstring>{L"books.db.~1~"}));

    // Something else fills the disk: a new copy would no longer leave the reserve, but none is due.
    ASSERT_TRUE(GetDiskFreeSpaceExW((history + L"\\").c_str(), &freeBytes, &total, nullptr));
    WriteAll(filler, std::string(static_cast<std::size_t>(freeBytes.QuadPart) - 6000, 'f'));
    DeleteFileW(journal().c_str());
    const TRun run = Launch(line);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_EQ(Names(history), (std::vector<std::wstring>{L"books.db.~1~"}));
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "ok");
    EXPECT_EQ(f[3], "no copy: unchanged");
    DeleteFileW(filler.c_str());
    RemoveTree(history);
}

TEST_F(LaunchReport, ABakHeldOpenForAMomentIsStillReplaced)
{
    // A sync client reads the .bak for a moment, sharing everything: replacing a file that is open
    // fails with "access denied" until it lets go.
    const std::wstring bak = data_ + L".bak";
    WriteAll(bak, "old state");
    const HANDLE held = CreateFileW(bak.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread releaser([held] {
        Sleep(500);
        CloseHandle(held);
    });
    const TRun run = Launch(L"/OS \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
    releaser.join();
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_EQ(ReadAll(bak), "ledger data");
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
}

TEST_F(LaunchReport, AMissingProgramIsNamedWithTheShellsReason)
{
    const std::wstring gone = root_ + L"\\gone.exe";
    const TRun run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"" + gone + L"\" -x");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    // The shell's reason as the test itself gets it for the same request.
    ASSERT_FALSE(ShellExecuteFile(gone, L"-x", L"", SW_SHOW));
    const std::wstring why = SysErrorMessage(GetLastError());
    ASSERT_FALSE(why.empty());
    EXPECT_EQ(ReadUtf16(notices()), L"Quillet: gone.exe\ngone.exe could not be started: " + why + L"\n.\n");
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "not started");
    EXPECT_EQ(f[3], "copy " + Narrow(root_ + L"\\Data\\__history\\books.db.~1~"));
    EXPECT_EQ(f[5], "not started " + Narrow(gone) + ": " + Narrow(why));
}

TEST_F(LaunchReport, ADataFileHeldForAMomentStillGetsItsCopy)
{
    TRun run;
    {
        THeldFile held(data_, 500);
        ASSERT_TRUE(held.Held());
        run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
    }
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_EQ(ReadAll(root_ + L"\\Data\\__history\\books.db.~1~"), "ledger data");
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
    EXPECT_TRUE(ProbeStarted());
}

TEST_F(LaunchReport, ADataFileThatStaysHeldGetsNoCopyAndANotice)
{
    TRun run;
    {
        THeldFile held(data_, 10000);
        ASSERT_TRUE(held.Held());
        run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
        // The launch gave up long before the file was released.
        EXPECT_LT(run.ms, 9000u);
    }
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_TRUE(Names(root_ + L"\\Data\\__history").empty());
    EXPECT_EQ(ReadUtf16(notices()), L"Quillet: books.db\nNo copy of books.db was made: " +
                                        SysErrorMessage(ERROR_SHARING_VIOLATION) +
                                        L"\nThere is no copy of books.db in " + root_ + L"\\Data\\__history yet\n.\n");
}

TEST_F(LaunchReport, AJournalPastItsLimitLosesItsOldestHalf)
{
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\local\\Quillet").c_str(), nullptr));
    std::string old;
    for (int i = 0; old.size() <= (1u << 20); ++i)
        old += "2000-01-01 00:00:00 | ok | data old " + std::to_string(100000 + i) + " | no copy: no data file\r\n";
    WriteAll(journal(), old);

    const TRun run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    const std::string now = ReadAll(journal());
    EXPECT_LE(now.size(), old.size() / 2 + 1000);
    EXPECT_GT(now.size(), old.size() / 2 - 1000);
    const auto lines = Lines(now);
    ASSERT_GT(lines.size(), 2u);
    // Whole lines: the first kept is one of the old ones, the last is this launch's.
    EXPECT_EQ(lines.front().rfind("2000-01-01 00:00:00 | ok | data old ", 0), 0u) << lines.front();
    EXPECT_NE(old.find(lines.front() + "\r\n"), std::string::npos);
    EXPECT_EQ(lines.back().find("| ok | data " + Narrow(data_)), 20u) << lines.back();
    // Through the staged-file discipline: no temporary file stays (beside the journal, the fingerprint
    // of the copy this launch made).
    EXPECT_EQ(Names(root_ + L"\\local\\Quillet"), (std::vector<std::wstring>{L"fingerprints.txt", L"launches.log"}));
    EXPECT_TRUE(ProbeStarted());
}

TEST_F(LaunchReport, AJournalThatCannotBeWrittenNeverStopsTheLaunch)
{
    // The journal's folder is taken by a file.
    WriteAll(root_ + L"\\local\\Quillet", "not a folder");
    const TRun run = Launch(L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_TRUE(Exists(root_ + L"\\Data\\__history\\books.db.~1~"));
    EXPECT_FALSE(Exists(notices()));
}

TEST_F(LaunchReport, ADataFileDeepInAFolderTreeGetsItsCopyAndIsShownInItsOrdinaryForm)
{
    // Wine has no length limit, so this only shows that the long form breaks nothing on the way.
    std::wstring folder = root_ + L"\\Data";
    while (folder.size() < 300) {
        folder += L"\\" + std::wstring(50, L'f');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    const std::wstring data = folder + L"\\books.db";
    WriteAll(data, "deep data");
    const TRun run = Launch(L"/OC1 \"/BS" + data + L"\" /BD \"" + probe_ + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_TRUE(ProbeStarted());
    EXPECT_EQ(ReadAll(folder + L"\\__history\\books.db.~1~"), "deep data");
    EXPECT_FALSE(Exists(notices())) << Narrow(ReadUtf16(notices()));
    const auto f = JournalFields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[2], "data " + Narrow(data));
    EXPECT_EQ(f[3], "copy " + Narrow(folder + L"\\__history\\books.db.~1~"));
}

// The shell's side of Shell_NotifyIconW as Wine's shell32 hands it over: a WM_COPYDATA to the top-level
// window of class "Shell_TrayWnd", dwData the command, the data in this layout (Wine's notify_data).
struct TTrayData {
    LONG hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};

struct TTraySeen {
    std::wstring probeRecord; // when set, the program's start is awaited while the notice is being raised
    bool click = false;       // the balloon is clicked instead of timing out
    bool startedFirst = false;
    std::vector<DWORD> commands;
    UINT flags = 0;
    DWORD infoFlags = 0;
    std::wstring title, text;
    HWND owner = nullptr;
    UINT callback = 0;
    bool messageOnly = false;
};
TTraySeen traySeen;

LRESULT CALLBACK TrayProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        traySeen.commands.push_back(static_cast<DWORD>(copy->dwData));
        if (copy->dwData == NIM_ADD && copy->cbData >= sizeof(TTrayData)) {
            const auto* data = static_cast<const TTrayData*>(copy->lpData);
            traySeen.flags = data->uFlags;
            traySeen.infoFlags = data->dwInfoFlags;
            traySeen.title = data->szInfoTitle;
            traySeen.text = data->szInfo;
            traySeen.owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(data->hWnd));
            traySeen.callback = data->uCallbackMessage;
            // A top-level window's parent is the desktop; a message-only window's is the message root.
            const HWND parent = GetAncestor(traySeen.owner, GA_PARENT);
            traySeen.messageOnly = parent && parent != GetDesktopWindow() && !IsWindowVisible(traySeen.owner);
            // The launcher waits in Shell_NotifyIconW while this runs: a program started only after the
            // notice would never come.
            for (int i = 0; !traySeen.probeRecord.empty() && i < 100 && !traySeen.startedFirst; ++i) {
                traySeen.startedFirst = Exists(traySeen.probeRecord);
                Sleep(50);
            }
            // As the shell does once the balloon has shown its time, or on a click.
            PostMessageW(traySeen.owner, traySeen.callback, data->uID,
                         traySeen.click ? NIN_BALLOONUSERCLICK : NIN_BALLOONTIMEOUT);
        }
        return TRUE;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

class ShellNotice : public LaunchReport {
protected:
    void SetUp() override
    {
        LaunchReport::SetUp();
        WNDCLASSW cls{};
        cls.lpfnWndProc = TrayProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"Shell_TrayWnd";
        ASSERT_TRUE(RegisterClassW(&cls));
        tray_ = CreateWindowExW(0, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(tray_, nullptr);
        ASSERT_EQ(FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr), tray_)
            << "another notification area answers first";
        traySeen = {};
    }
    void TearDown() override
    {
        if (tray_)
            DestroyWindow(tray_);
        UnregisterClassW(L"Shell_TrayWnd", GetModuleHandleW(nullptr));
        LaunchReport::TearDown();
    }
    HWND tray_ = nullptr;
};

TEST_F(ShellNotice, TheProgramIsStartedBeforeTheNoticeIsRaised)
{
    traySeen.probeRecord = record();
    // The copy fails (the destination is a file); the program is there.
    const TRun run = RunLauncher(WinePath(QUILLET_EXE_PATH),
                                 L"/OC3 \"/BS" + data_ + L"\" \"/BD" + data_ + L"\" \"" + probe_ + L"\"", root_, 30000);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    ASSERT_FALSE(traySeen.commands.empty());
    EXPECT_EQ(traySeen.commands.front(), static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(traySeen.title, L"Quillet: books.db");
    EXPECT_TRUE(traySeen.startedFirst) << "the program was not running while the notice was raised";
}

struct TEditorFound {
    std::wstring label;
    bool labelSeen = false;
    HWND window = nullptr;
};

BOOL CALLBACK NoteLabel(HWND child, LPARAM param)
{
    auto* found = reinterpret_cast<TEditorFound*>(param);
    // WM_GETTEXT: GetWindowText does not read another process's edit fields.
    wchar_t text[512] = {};
    SendMessageTimeoutW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    found->labelSeen = found->labelSeen || found->label == text;
    return TRUE;
}

BOOL CALLBACK FindEditorWith(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<TEditorFound*>(param);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (!IsWindowVisible(window) || std::wstring(title) != L"Quillet")
        return TRUE;
    found->labelSeen = false;
    EnumChildWindows(window, NoteLabel, param);
    if (!found->labelSeen)
        return TRUE;
    found->window = window;
    return FALSE;
}

// A click on the notice about a gone data file opens the shortcut that started the launch in the editor,
// where Restore is. Windows names that shortcut in the STARTUPINFO (Wine's shell may not: the test sets it).
TEST_F(ShellNotice, AClickOnAGoneDataFilesNoticeOpensItsShortcutInTheEditor)
{
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\Data\\__history").c_str(), nullptr));
    WriteAll(root_ + L"\\Data\\__history\\books.db.~1~", "an older state");
    DeleteFileW(data_.c_str());
    const std::wstring link = root_ + L"\\Ledger Books.lnk";
    const std::wstring line = L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"";
    CoInitialize(nullptr);
    ASSERT_TRUE(CreateLink(link, WinePath(QUILLET_EXE_PATH), L"", root_, line, L"", 0, 0, 0, nullptr));
    CoUninitialize();
    traySeen.click = true;
    STARTUPINFOW si{};
    si.dwFlags = STARTF_TITLEISLINKNAME;
    std::wstring title = link;
    si.lpTitle = title.data();
    const TRun run = RunLauncher(WinePath(QUILLET_EXE_PATH), line, root_, 30000, si);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    EXPECT_EQ(traySeen.title, L"Quillet: books.db");

    TEditorFound found{L"Ledger Books"};
    for (int i = 0; i < 300 && !found.window; ++i) {
        Sleep(50);
        EnumWindows(FindEditorWith, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found.window, nullptr) << "no editor with the shortcut";
    DWORD pid = 0;
    GetWindowThreadProcessId(found.window, &pid);
    const HANDLE editor = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(found.window, WM_CLOSE, 0, 0);
    if (editor) {
        EXPECT_EQ(WaitForSingleObject(editor, 30000), WAIT_OBJECT_0);
        CloseHandle(editor);
    }
}

TEST_F(ShellNotice, TheShippedProgramRaisesTheNoticeThroughTheShellAndEnds)
{
    const std::wstring gone = root_ + L"\\gone.exe";
    const TRun run = RunLauncher(WinePath(QUILLET_EXE_PATH), L"\"" + gone + L"\"", root_, 30000);

    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0));
    // It ended on the shell's word, well before its own limit.
    EXPECT_LT(run.ms, 8000u);
    ASSERT_GE(traySeen.commands.size(), 2u);
    EXPECT_EQ(traySeen.commands.front(), static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(traySeen.commands.back(), static_cast<DWORD>(NIM_DELETE));
    EXPECT_TRUE(traySeen.flags & NIF_INFO);
    EXPECT_EQ(traySeen.infoFlags & NIIF_ICON_MASK, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_EQ(traySeen.title, L"Quillet: gone.exe");
    EXPECT_EQ(traySeen.text.rfind(L"gone.exe could not be started: ", 0), 0u) << Narrow(traySeen.text);
    // A message-only window: nothing of the launcher is seen.
    EXPECT_TRUE(traySeen.messageOnly);
    EXPECT_FALSE(Exists(notices()));
}

} // namespace
} // namespace quillet
