#include "shell/cmdline.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillet {
namespace {

// Under Wine the Linux file system is drive Z:.
std::wstring WinePath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteAll(const std::wstring& path, const std::string& data)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
}

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW f;
    const HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = f.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(h, &f));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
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
    // must end by itself, so a box left open fails here.
    std::optional<DWORD> RunQuillet(const std::wstring& launchLine, const std::wstring& record)
    {
        SetEnvironmentVariableW(L"QUILLET_PROBE_RECORD", record.c_str());
        std::wstring commandLine = L"\"" + WinePath(QUILLET_EXE_PATH) + L"\" " + launchLine;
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

    std::wstring root_, apps_, data_, probe_;
};

TEST_F(Launch, NumberedBackupThenTheProgramInItsStartupFolder)
{
    const std::wstring record = root_ + L"\\numbered.rec";
    const std::wstring line = L"/OC3 \"/BS" + data_ + L"\" /BD /AD" + root_ + L"\\work \"" + probe_ + L"\" \"p 1\" -x";
    EXPECT_EQ(RunQuillet(line, record), std::optional<DWORD>(0));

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
        EXPECT_EQ(RunQuillet(line, record), std::optional<DWORD>(0));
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
    EXPECT_EQ(RunQuillet(L"/OC2 \"/BS" + data_ + L"\" /BD \"" + apps_ + L"\\gone.exe\"", record),
              std::optional<DWORD>(0));
    // The backup still ran before the start was tried.
    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~1~"));
    EXPECT_EQ(RunQuillet(L"/OC2 \"/BS" + data_ + L"\" /BD", record), std::optional<DWORD>(0));
    EXPECT_TRUE(Exists(root_ + L"\\Data Dir\\__history\\books.db.~2~"));
    EXPECT_FALSE(Exists(record));
}

} // namespace
} // namespace quillet
