#include "../file_fixture.h"
#include "backup/file_bck_utils.h"
#include "backup/fingerprint_win.h"
#include "backup/staged_file.h"
#include "backup/temp_name.h"
#include "shell/cmdline.h"
#include "shell/path_parts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet {
namespace {

// The names in a folder, sorted.
std::vector<std::wstring> FileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW f;
    const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(f.cFileName);
        } while (FindNextFileW(h, &f));
        FindClose(h);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsTemporaryName(const std::wstring& name)
{
    return name.rfind(L"~qt", 0) == 0;
}

struct ProbeRecord {
    std::wstring commandLine;
    std::wstring folder;
};

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"quillet-launch-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
        apps_ = root_ + L"\\My Apps";
        data_ = root_ + L"\\Data Dir\\books.db";
        for (const auto& folder : {root_, apps_, root_ + L"\\Data Dir", root_ + L"\\work"})
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        probe_ = apps_ + L"\\probe.exe";
        ASSERT_TRUE(CopyFileW(WinePath(PROBE_EXE_PATH).c_str(), probe_.c_str(), FALSE));
        WriteAll(data_, "ledger data");
    }
    void TearDown() override { RemoveTree(root_); }

    // Starts quillet.exe with the launch line from root_ and returns its exit code; the launcher
    // must end by itself, so a box left open fails here. A launch that fails raises a notice, which
    // keeps the shipped program for a few seconds: such launches run the build that records notices.
    std::optional<DWORD> RunQuillet(const std::wstring& launchLine, const std::wstring& record,
                                    bool recordNotices = false)
    {
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());
        SetEnvironmentVariableW(L"QUILLET_NOTICE_RECORD", (root_ + L"\\notices.txt").c_str());
        const char* exe = recordNotices ? QUILLET_RECORDED_EXE : QUILLET_EXE_PATH;
        std::wstring commandLine = L"\"" + WinePath(exe) + L"\" " + launchLine;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, root_.c_str(), &si, &pi))
            return std::nullopt;
        CloseHandle(pi.hThread);
        std::optional<DWORD> code;
        if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
            DWORD exitCode = 0;
            GetExitCodeProcess(pi.hProcess, &exitCode);
            code = exitCode;
        } else {
            TerminateProcess(pi.hProcess, 99);
        }
        CloseHandle(pi.hProcess);
        return code;
    }

    // Starts quillet.exe as a debugger would, so that at the moment the launcher creates the program's
    // process every thread of the launcher stands still until the event is continued: atStart sees the
    // files exactly as they were when the program was handed over. Returns the launcher's exit code.
    std::optional<DWORD> RunQuilletHeldAtStart(const std::wstring& launchLine, const std::wstring& record,
                                               const std::function<void()>& atStart)
    {
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());
        std::wstring commandLine = L"\"" + WinePath(QUILLET_EXE_PATH) + L"\" " + launchLine;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DEBUG_PROCESS, nullptr,
                            root_.c_str(), &si, &pi))
            return std::nullopt;
        CloseHandle(pi.hThread);
        std::optional<DWORD> code;
        int running = 0;
        const ULONGLONG deadline = GetTickCount64() + 60000;
        DEBUG_EVENT event{};
        for (bool ended = false; !ended && GetTickCount64() < deadline;) {
            if (!WaitForDebugEvent(&event, 1000))
                continue;
            DWORD status = DBG_CONTINUE;
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                ++running;
                if (event.dwProcessId != pi.dwProcessId)
                    atStart();
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile)
                    CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                --running;
                if (event.dwProcessId == pi.dwProcessId)
                    code = event.u.ExitProcess.dwExitCode;
                break;
            default:
                break;
            }
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
            ended = running == 0;
        }
        if (running != 0) {
            TerminateProcess(pi.hProcess, 99);
            code.reset();
        }
        CloseHandle(pi.hProcess);
        return code;
    }

    // The launcher does not wait for the program it starts: poll for the probe's record, then
    // wait for the probe to end so that its folder can be removed.
    std::optional<ProbeRecord> AwaitRecord(const std::wstring& record)
    {
        for (int i = 0; i < 600 && !Exists(record); ++i)
            Sleep(50);
        const HANDLE h = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return std::nullopt;
        std::wstring text(4096, L'\0');
        DWORD got = 0;
        ReadFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got, nullptr);
        CloseHandle(h);
        text.resize(got / sizeof(wchar_t));
        std::vector<std::wstring> lines;
        for (std::size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        if (lines.size() != 3)
            return std::nullopt;
        if (const HANDLE probe = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(lines[0]))) {
            WaitForSingleObject(probe, 30000);
            CloseHandle(probe);
        }
        return ProbeRecord{lines[1], lines[2]};
    }

    // Runs the build that records notices with the launch ended right after the program's start, as a
    // logoff or a crash would end it; waits for the program.
    std::optional<DWORD> RunQuilletEndedAfterStart(const std::wstring& launchLine, const std::wstring& record)
    {
        SetEnvironmentVariableW(L"QUILLET_END_AFTER_START", L"1");
        const auto code = RunQuillet(launchLine, record, true);
        SetEnvironmentVariableW(L"QUILLET_END_AFTER_START", nullptr);
        EXPECT_TRUE(AwaitRecord(record)) << "the program was not started";
        return code;
    }

    std::vector<std::wstring> Temporaries(const std::wstring& folder)
    {
        std::vector<std::wstring> names;
        for (const auto& name : FileNames(folder))
            if (IsTemporaryName(name))
                names.push_back(name);
        return names;
    }

    static std::string LastLine(const std::string& text)
    {
        const std::size_t end = text.size() >= 2 ? text.rfind("\r\n", text.size() - 3) : std::string::npos;
        return end == std::string::npos ? text : text.substr(end + 2);
    }

    std::wstring root_, apps_, data_, probe_;
};

std::string Utf8(const std::wstring& text)
{
    std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

std::uint64_t LastWriteOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

TEST_F(Launch, NumberedBackupThenTheProgramInItsStartupFolder)
{
    const std::wstring record = root_ + L"\\numbered.rec";
    const std::wstring line = L"/OC3 \"/BS" + data_ + L"\" /BD /AD" + root_ + L"\\work \"" + probe_ + L"\" \"p 1\" -x";
    EXPECT_EQ(RunQuillet(line, record), std::optional<DWORD>(0));
    // The launcher flushes its copy only once the program is up (the probe has no message queue, so
    // its end ends the wait): by the launcher's end the probe has written its record.
    EXPECT_TRUE(Exists(record)) << "the launcher finished its copy before the program was up";

    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~1~"));
    const auto got = AwaitRecord(record);
    ASSERT_TRUE(got) << "the program was not started";
    EXPECT_EQ(CmdParamStr(got->commandLine, 0), probe_);
    EXPECT_EQ(CmdParamsText(got->commandLine), L"\"p 1\" -x");
    EXPECT_EQ(lstrcmpiW(got->folder.c_str(), (root_ + L"\\work").c_str()), 0) << got->folder;
}

TEST_F(Launch, ParametersThatLookLikeSwitchesReachTheProgramAfterTheMarker)
{
    const std::wstring record = root_ + L"\\marker.rec";
    const std::wstring line =
        L"/OC2 \"/BS" + data_ + L"\" /BD -- \"" + probe_ + L"\" -o /open -bdir \"-AD x\" /OS --";
    EXPECT_EQ(RunQuillet(line, record), std::optional<DWORD>(0));

    // The count and destination stayed as the switches before the marker set them.
    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~1~"));
    EXPECT_FALSE(Exists(data_ + L".bak"));
    const auto got = AwaitRecord(record);
    ASSERT_TRUE(got) << "the program was not started";
    EXPECT_EQ(CmdParamsText(got->commandLine), L"-o /open -bdir \"-AD x\" /OS --");
}

TEST_F(Launch, ProgramStartsOnceTheCopyIsCapturedThenTheCopyGoesInPlaceAndRotates)
{
    // Relative data file and destination: both are taken from the folder the launcher started in,
    // although the startup folder is made current before the copy is put in place.
    const std::wstring copies = root_ + L"\\copies";
    ASSERT_TRUE(CreateDirectoryW(copies.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\data").c_str(), nullptr));
    WriteAll(root_ + L"\\data\\books.db", "state 3");
    WriteAll(copies + L"\\books.db.~1~", "state 1");
    WriteAll(copies + L"\\books.db.~2~", "state 2");

    std::vector<std::wstring> atStart;
    std::string capturedBytes;
    const std::wstring record = root_ + L"\\order.rec";
    const auto code = RunQuilletHeldAtStart(L"/OC2 /BSdata\\books.db /BDcopies /ADwork \"" + probe_ + L"\" -p", record,
                                            [&] {
                                                atStart = FileNames(copies);
                                                for (const auto& name : atStart)
                                                    if (IsTemporaryName(name))
                                                        capturedBytes = ReadAll(copies + L"\\" + name);
                                            });
    EXPECT_EQ(code, std::optional<DWORD>(0));

    // At the start the copy is whole under its temporary name; nothing older has been given up yet.
    ASSERT_EQ(atStart.size(), 3u);
    EXPECT_EQ(atStart[0], L"books.db.~1~");
    EXPECT_EQ(atStart[1], L"books.db.~2~");
    EXPECT_TRUE(IsTemporaryName(atStart[2])) << atStart[2];
    EXPECT_EQ(capturedBytes, "state 3");

    // Then the copy went in place and the lowest copy was rotated out, in the folder named from where
    // the launcher started: the history folder ends as if the start had come last.
    EXPECT_EQ(FileNames(copies), (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~"}));
    EXPECT_EQ(ReadAll(copies + L"\\books.db.~3~"), "state 3");
    EXPECT_EQ(ReadAll(copies + L"\\books.db.~2~"), "state 2");
    EXPECT_TRUE(FileNames(root_ + L"\\work").empty());
    const auto got = AwaitRecord(record);
    ASSERT_TRUE(got) << "the program was not started";
    EXPECT_EQ(lstrcmpiW(got->folder.c_str(), (root_ + L"\\work").c_str()), 0) << got->folder;
    EXPECT_EQ(CmdParamsText(got->commandLine), L"-p");
}

TEST_F(Launch, TheJournalNamesTheCopyReallyWrittenWhenAnotherLaunchTookItsNumber)
{
    const std::wstring copies = root_ + L"\\copies", local = root_ + L"\\local";
    ASSERT_TRUE(CreateDirectoryW(copies.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr));
    WriteAll(copies + L"\\books.db.~1~", "state 1");
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    // While the program starts, another launch puts its copy in place under the number this one chose.
    const auto code = RunQuilletHeldAtStart(L"/OC5 \"/BS" + data_ + L"\" \"/BD" + copies + L"\" \"" + probe_ + L"\"",
                                            root_ + L"\\order.rec",
                                            [&] { WriteAll(copies + L"\\books.db.~2~", "another launch"); });
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(code, std::optional<DWORD>(0));
    EXPECT_EQ(ReadAll(copies + L"\\books.db.~2~"), "another launch");
    EXPECT_EQ(ReadAll(copies + L"\\books.db.~3~"), "ledger data");
    const std::string journal = ReadAll(local + L"\\Quillet\\launches.log");
    EXPECT_NE(journal.find("\\books.db.~3~ |"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("\\books.db.~2~ |"), std::string::npos) << journal;
}

TEST_F(Launch, TheCopysFingerprintIsKeptOnlyAfterTheProgramStarted)
{
    const std::wstring local = root_ + L"\\local", history = root_ + L"\\Data Dir\\__history";
    const std::wstring prints = local + L"\\Quillet\\fingerprints.txt";
    ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    // A copy that holds the data file already: the launch proves it by comparing the bytes.
    ASSERT_TRUE(CopyFileW(data_.c_str(), (history + L"\\books.db.~1~").c_str(), FALSE));
    const auto keptNames = [&prints] {
        std::vector<std::wstring> names;
        for (const TFingerprint& print : TFingerprintFile(prints).Load())
            names.push_back(ExtractFileName(print.path));
        return names;
    };
    const std::wstring line = L"/OC3 \"/BS" + data_ + L"\" /BD \"" + probe_ + L"\"";
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());

    std::vector<std::wstring> atStart{L"<not started>"};
    auto code = RunQuilletHeldAtStart(line, root_ + L"\\same.rec", [&] { atStart = keptNames(); });
    EXPECT_EQ(code, std::optional<DWORD>(0));
    EXPECT_TRUE(atStart.empty()) << "a fingerprint was kept before the program started";
    EXPECT_EQ(keptNames(), std::vector<std::wstring>{L"books.db.~1~"});
    EXPECT_EQ(FileNames(history), std::vector<std::wstring>{L"books.db.~1~"});
    EXPECT_TRUE(AwaitRecord(root_ + L"\\same.rec"));

    // A changed data file: its new copy's fingerprint follows the start too.
    WriteAll(data_, "changed ledger data");
    atStart = {L"<not started>"};
    code = RunQuilletHeldAtStart(line, root_ + L"\\changed.rec", [&] { atStart = keptNames(); });
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(code, std::optional<DWORD>(0));
    EXPECT_EQ(atStart, std::vector<std::wstring>{L"books.db.~1~"});
    EXPECT_EQ(keptNames(), std::vector<std::wstring>{L"books.db.~2~"});
    EXPECT_TRUE(AwaitRecord(root_ + L"\\changed.rec"));
}

TEST_F(Launch, ALaunchEndedInTheMiddleOfACopyLeavesNothingBehindForTheNext)
{
    // A data file large enough that the copy and its flush take a while.
    const std::wstring big = root_ + L"\\big.db";
    {
        const HANDLE h = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::string chunk(1 << 20, 'b');
        for (int i = 0; i < 256; ++i) {
            chunk[0] = static_cast<char>(i);
            DWORD written = 0;
            WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr);
        }
        CloseHandle(h);
    }
    const std::wstring history = root_ + L"\\__history";
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    // Temporary files that are not leftovers: one whose owner still runs (this test), one that only
    // looks like ours.
    const std::wstring running = TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), 7);
    WriteAll(history + L"\\" + running, "in progress");
    WriteAll(history + L"\\~qt-not-ours", "someone else's");

    SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", (root_ + L"\\killed.rec").c_str());
    std::wstring commandLine = L"\"" + WinePath(QUILLET_EXE_PATH) + L"\" /OC3 /BS" + big + L" /BD \"" + probe_ + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, root_.c_str(), &si,
                               &pi));
    CloseHandle(pi.hThread);
    // End the launch as soon as its copy has begun under a temporary name.
    std::wstring leftover;
    for (const ULONGLONG deadline = GetTickCount64() + 30000; leftover.empty() && GetTickCount64() < deadline;) {
        for (const auto& name : FileNames(history))
            if (IsTemporaryName(name) && name != running && name != L"~qt-not-ours")
                leftover = name;
        if (leftover.empty())
            Sleep(1);
    }
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    ASSERT_FALSE(leftover.empty()) << "the copy was never seen under a temporary name";
    ASSERT_TRUE(Exists(history + L"\\" + leftover)) << "the launch was not ended before its copy went in place";
    EXPECT_FALSE(Exists(history + L"\\big.db.~1~"));

    // The next launch into that folder removes the leftover of the process that is gone, and only that.
    const std::wstring record = root_ + L"\\again.rec";
    EXPECT_EQ(RunQuillet(L"/OC3 /BS" + big + L" /BD \"" + probe_ + L"\"", record), std::optional<DWORD>(0));
    std::vector<std::wstring> kept{L"big.db.~1~", running, L"~qt-not-ours"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FileNames(history), kept);
    EXPECT_EQ(ReadAll(history + L"\\" + running), "in progress");
    EXPECT_TRUE(AwaitRecord(record));
}

TEST_F(Launch, DefaultStartupFolderIsTheTargetsFolder)
{
    const std::wstring record = root_ + L"\\default.rec";
    EXPECT_EQ(RunQuillet(L"/OS /BS\"" + data_ + L"\" /BD \"" + probe_ + L"\"", record), std::optional<DWORD>(0));
    EXPECT_TRUE(Exists(data_ + L".bak"));
    const auto got = AwaitRecord(record);
    ASSERT_TRUE(got) << "the program was not started";
    EXPECT_EQ(CmdParamCount(got->commandLine), 0);
    EXPECT_EQ(lstrcmpiW(got->folder.c_str(), apps_.c_str()), 0) << got->folder;
}

// Started from drive Z:, Wine reads "C:" as "C:\" anyway; the launch must start in another folder of
// drive C for "C:" alone to keep that folder.
TEST_F(Launch, AProgramInADrivesRootStartsInThatRoot)
{
    const std::wstring program = L"C:\\quillet-root-probe-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(CopyFileW(probe_.c_str(), program.c_str(), FALSE));
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_EQ(windows[0], L'C');
    const std::wstring record = root_ + L"\\root.rec";
    SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());
    std::wstring commandLine = L"\"" + WinePath(QUILLET_EXE_PATH) + L"\" /OS " + program;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, windows, &si, &pi));
    CloseHandle(pi.hThread);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    const auto got = AwaitRecord(record);
    for (int i = 0; i < 100 && !DeleteFileW(program.c_str()); ++i)
        Sleep(50);
    ASSERT_TRUE(got) << "the program was not started";
    EXPECT_EQ(got->folder, L"C:\\");
}

TEST_F(Launch, ProgramStartsWithoutBackupWhenTheDataFileIsMissingOrTheCopyFails)
{
    const struct {
        const char* what;
        std::wstring source, dest;
    } cases[] = {
        {"missing data file", root_ + L"\\Data Dir\\none.db", L""},
        {"data file is a folder", root_ + L"\\work", L""},
        {"destination is a file", data_, data_},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring record = root_ + L"\\missing" + std::to_wstring(n++) + L".rec";
        const std::wstring line = L"/OC2 \"/BS" + c.source + L"\" \"/BD" + c.dest + L"\" \"" + probe_ + L"\" -q";
        EXPECT_EQ(RunQuillet(line, record, true), std::optional<DWORD>(0));
        const auto got = AwaitRecord(record);
        ASSERT_TRUE(got) << "the program was not started";
        EXPECT_EQ(CmdParamsText(got->commandLine), L"-q");
    }
    EXPECT_FALSE(Exists(root_ + L"\\Data Dir\\__history"));
    EXPECT_FALSE(Exists(root_ + L"\\__history"));
}

TEST_F(Launch, MissingTargetEndsQuietly)
{
    const std::wstring record = root_ + L"\\none.rec";
    EXPECT_EQ(RunQuillet(L"/OC2 \"/BS" + data_ + L"\" /BD \"" + apps_ + L"\\gone.exe\"", record, true),
              std::optional<DWORD>(0));
    // The backup still ran before the start was tried.
    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~1~"));
    WriteAll(data_, "ledger data, changed"); // an unchanged data file makes no copy
    EXPECT_EQ(RunQuillet(L"/OC2 \"/BS" + data_ + L"\" /BD", record, true), std::optional<DWORD>(0));
    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~2~"));
    EXPECT_FALSE(Exists(record));
}

TEST_F(Launch, ACaptureLeftByALaunchEndedAfterItsStartBecomesTheCopyItIsOnlyForItsDataFile)
{
    const std::wstring copies = root_ + L"\\copies", local = root_ + L"\\local";
    const std::wstring other = root_ + L"\\Other Dir\\books.db";
    for (const auto& folder : {copies, local, root_ + L"\\Other Dir"})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WriteAll(copies + L"\\books.db.~1~", "state 1");
    WriteAll(copies + L"\\books.db.~2~", "state 2");
    WriteAll(other, "other data");
    const auto lineFor = [&](const std::wstring& dataFile) {
        return L"/OC3 \"/BS" + dataFile + L"\" \"/BD" + copies + L"\" \"" + probe_ + L"\"";
    };
    const auto copy = [&](int n) { return copies + L"\\books.db.~" + std::to_wstring(n) + L"~"; };
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());

    // The launch ends right after the start: the state the program started from is only in the capture.
    const std::uint64_t capturedTime = LastWriteOf(data_);
    EXPECT_EQ(RunQuilletEndedAfterStart(lineFor(data_), root_ + L"\\ended.rec"), std::optional<DWORD>(0));
    const std::vector<std::wstring> left = Temporaries(copies);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadAll(copies + L"\\" + left[0]), "ledger data");
    WriteAll(data_, "state 4"); // what the program does

    // A launch of another data file (of the same name) whose copies share the folder leaves it alone.
    EXPECT_EQ(RunQuillet(lineFor(other), root_ + L"\\other.rec"), std::optional<DWORD>(0));
    EXPECT_TRUE(AwaitRecord(root_ + L"\\other.rec"));
    std::vector<std::wstring> expected{L"books.db.~1~", L"books.db.~2~", L"books.db.~3~", left[0]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(copies), expected);
    EXPECT_EQ(ReadAll(copy(3)), "other data");

    // The next launch of its data file puts it in place as the copy it is, dated as the state it holds,
    // before its own copy; each rotates, so that the count holds.
    EXPECT_EQ(RunQuillet(lineFor(data_), root_ + L"\\next.rec"), std::optional<DWORD>(0));
    EXPECT_TRUE(AwaitRecord(root_ + L"\\next.rec"));
    EXPECT_EQ(FileNames(copies), (std::vector<std::wstring>{L"books.db.~3~", L"books.db.~4~", L"books.db.~5~"}));
    EXPECT_EQ(ReadAll(copy(4)), "ledger data");
    EXPECT_EQ(LastWriteOf(copy(4)), capturedTime);
    EXPECT_EQ(ReadAll(copy(5)), "state 4");
    const std::string line = LastLine(ReadAll(local + L"\\Quillet\\launches.log"));
    EXPECT_EQ(line.find(" | ok | "), 19u) << line;
    EXPECT_NE(line.find(" | copy " + Utf8(copy(5)) + ", recovered " + Utf8(copy(4)) + " | "), std::string::npos)
        << line;

    // Backup now of that data file does the same.
    WriteAll(data_, "state 5");
    EXPECT_EQ(RunQuilletEndedAfterStart(lineFor(data_), root_ + L"\\ended2.rec"), std::optional<DWORD>(0));
    ASSERT_EQ(Temporaries(copies).size(), 1u);
    WriteAll(data_, "state 6");
    std::wstring copyPath;
    EXPECT_TRUE(BackupFileEx(data_, copyPath, 3, copies, nullptr));
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(copyPath, copy(7));
    EXPECT_EQ(FileNames(copies), (std::vector<std::wstring>{L"books.db.~5~", L"books.db.~6~", L"books.db.~7~"}));
    EXPECT_EQ(ReadAll(copy(6)), "state 5");
    EXPECT_EQ(ReadAll(copy(7)), "state 6");
}

TEST_F(Launch, ACaptureWhoseBytesAreNotTheOnesHashedIsRemovedAndTheJournalSaysSo)
{
    const std::wstring copies = root_ + L"\\copies", local = root_ + L"\\local";
    for (const auto& folder : {copies, local})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WriteAll(copies + L"\\books.db.~1~", "state 1");
    const std::wstring line = L"/OC3 \"/BS" + data_ + L"\" \"/BD" + copies + L"\" \"" + probe_ + L"\"";
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());

    EXPECT_EQ(RunQuilletEndedAfterStart(line, root_ + L"\\ended.rec"), std::optional<DWORD>(0));
    const std::vector<std::wstring> left = Temporaries(copies);
    ASSERT_EQ(left.size(), 1u);
    // A power cut before its data reached the disk: the length is there, the bytes read as zeros.
    WriteAll(copies + L"\\" + left[0], std::string(11, '\0'));

    EXPECT_EQ(RunQuillet(line, root_ + L"\\next.rec"), std::optional<DWORD>(0));
    EXPECT_TRUE(AwaitRecord(root_ + L"\\next.rec"));
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(FileNames(copies), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~"}));
    EXPECT_EQ(ReadAll(copies + L"\\books.db.~2~"), "ledger data");
    const std::string journal = LastLine(ReadAll(local + L"\\Quillet\\launches.log"));
    EXPECT_EQ(journal.find(" | ok | "), 19u) << journal;
    EXPECT_NE(journal.find("\\books.db.~2~, capture removed, not whole: " + Utf8(copies + L"\\" + left[0]) + " | "),
              std::string::npos)
        << journal;
}

} // namespace
} // namespace quillet
