/*
 * Tests TStagedFile, which fills a temporary file beside the target by CopyFrom or WriteAll,
 * flushes it, then commits it over the target. When a step fails the target keeps its old bytes,
 * and an uncommitted temporary file goes when the object is destroyed. A temporary name carries
 * its owner's host tag, process id and start time, and RemoveLeftovers uses these to delete only
 * files whose process has ended. Import patches record each CreateFileW and CopyFileExW call in
 * the shared fileCalls list, to check how files are opened.
 */
#include "backup/staged_file.h"
#include "backup/temp_name.h"
#include "../file_fixture.h"
#include "../import_patch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {
namespace {

class StagedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Each test gets a fresh folder holding only source.db and target.db, which TearDown
        // removes with all it contains.
        root_ = std::wstring(temp) + UniqueName(L"quillet-stg-");
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        source_ = root_ + L"\\source.db";
        target_ = root_ + L"\\target.db";
        WriteAll(source_, "new data");
        WriteAll(target_, "old data");
    }
    void TearDown() override { RemoveTree(root_); }

    // Lists the folder's entry names, with a trailing backslash on directories; the expectations
    // are written in sorted order.
    std::vector<std::wstring> Folder() const { return Names(root_); }

    std::wstring root_, source_, target_;
};

TEST_F(StagedFile, CopyFlushCommitReplacesTheTargetAndLeavesNothingElse)
{
    TStagedFile staged(target_);
    // The temporary name is what follows the folder and its backslash, so the file sits directly
    // beside the target.
    const std::wstring name = staged.TemporaryPath().substr(root_.size() + 1);
    EXPECT_EQ(staged.TemporaryPath(), root_ + L"\\" + name);
    // The owner read back from the name is this host, this process and its start time.
    EXPECT_EQ(TemporaryFileOwner(name),
              (TTemporaryOwner{ThisHostTag(), static_cast<std::uint32_t>(GetCurrentProcessId()), ThisProcessStart()}));

    ASSERT_TRUE(staged.CopyFrom(source_));
    EXPECT_EQ(ReadAll(staged.TemporaryPath()), "new data");
    // The target keeps its old bytes until Commit.
    EXPECT_EQ(ReadAll(target_), "old data");
    ASSERT_TRUE(staged.Flush());
    ASSERT_TRUE(staged.Commit());
    EXPECT_EQ(ReadAll(target_), "new data");
    EXPECT_EQ(Folder(), (std::vector<std::wstring>{L"source.db", L"target.db"}));
}

TEST_F(StagedFile, WrittenBytesReplaceAHiddenTarget)
{
    // A hidden target must still be replaced.
    ASSERT_TRUE(SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_HIDDEN));
    TStagedFile staged(target_);
    const std::string bytes = "[Recent]\r\nC:\\a.lnk\r\n\r\n";
    ASSERT_TRUE(staged.WriteAll(bytes.data(), bytes.size()));
    ASSERT_TRUE(staged.Flush());
    ASSERT_TRUE(staged.Commit());
    EXPECT_EQ(ReadAll(target_), bytes);
    EXPECT_EQ(Folder(), (std::vector<std::wstring>{L"source.db", L"target.db"}));
}

TEST_F(StagedFile, UncommittedTemporaryFileGoesWithTheObject)
{
    {
        TStagedFile staged(target_);
        ASSERT_TRUE(staged.CopyFrom(source_));
        ASSERT_TRUE(Exists(staged.TemporaryPath()));
    }
    // Leaving the scope destroyed the uncommitted object, and its temporary file with it.
    EXPECT_EQ(Folder(), (std::vector<std::wstring>{L"source.db", L"target.db"}));
    EXPECT_EQ(ReadAll(target_), "old data");
}

TEST_F(StagedFile, FailedReplaceKeepsTheTargetAndItsError)
{
    const std::wstring folderTarget = root_ + L"\\folder";
    ASSERT_TRUE(CreateDirectoryW(folderTarget.c_str(), nullptr));
    TStagedFile staged(folderTarget);
    ASSERT_TRUE(staged.CopyFrom(source_));
    SetLastError(0);
    // A directory cannot be replaced by a file, so Commit fails with ERROR_ACCESS_DENIED and
    // leaves no temporary file, although the object still lives.
    EXPECT_FALSE(staged.Commit());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Folder(), (std::vector<std::wstring>{L"folder\\", L"source.db", L"target.db"}));
}

TEST_F(StagedFile, MissingSourceFailsWithItsError)
{
    TStagedFile staged(target_);
    SetLastError(0);
    EXPECT_FALSE(staged.CopyFrom(root_ + L"\\missing.db"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Commit with nothing staged fails and leaves the target alone.
    EXPECT_FALSE(staged.Commit());
    EXPECT_EQ(ReadAll(target_), "old data");
    EXPECT_EQ(Folder(), (std::vector<std::wstring>{L"source.db", L"target.db"}));
}

TEST_F(StagedFile, RelativeTargetIsMadeAbsoluteAtOnce)
{
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    // The relative name is resolved against the current directory at construction; restoring the
    // old directory before any file work shows the path was fixed then.
    TStagedFile staged(L"target.db");
    SetCurrentDirectoryW(before);
    EXPECT_EQ(staged.TargetPath(), root_ + L"\\target.db");
    ASSERT_TRUE(staged.CopyFrom(source_));
    ASSERT_TRUE(staged.Flush());
    ASSERT_TRUE(staged.Commit());
    EXPECT_EQ(ReadAll(target_), "new data");
}

TEST_F(StagedFile, FullDiskKeepsTheOldFileWhole)
{
    wchar_t tiny[MAX_PATH];
    // Runs only when QUILLET_TINY_DISK names a volume that exists and holds at most 1 MiB.
    if (!GetEnvironmentVariableW(L"QUILLET_TINY_DISK", tiny, MAX_PATH) ||
        GetDiskFreeSpaceExW(tiny, nullptr, nullptr, nullptr) == FALSE)
        GTEST_SKIP() << "no tiny disk mounted (the harness mounts a 64 KiB tmpfs when run as root)";
    ULARGE_INTEGER total{};
    GetDiskFreeSpaceExW(tiny, nullptr, &total, nullptr);
    if (total.QuadPart > 1024 * 1024)
        GTEST_SKIP() << "the tiny disk is not mounted";
    const std::wstring folder = std::wstring(tiny) + L"\\" + UniqueName(L"stg-");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring target = folder + L"\\Config.ini";
    WriteAll(target, "[Recent]\r\nold\r\n\r\n");
    const std::string big(256 * 1024, 'x');
    TStagedFile staged(target);
    SetLastError(0);
    // 256 KiB cannot fit, so WriteAll fails with ERROR_DISK_FULL, the target keeps its bytes, and
    // no partial temporary file is left.
    EXPECT_FALSE(staged.WriteAll(big.data(), big.size()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ReadAll(target), "[Recent]\r\nold\r\n\r\n");
    EXPECT_EQ(Names(folder), (std::vector<std::wstring>{L"Config.ini"}));
    RemoveTree(folder);
}

// A process that runs until the test ends it.
struct Sleeper {
    PROCESS_INFORMATION pi{};
    // Started suspended, the command never runs, so the process lives until the destructor
    // terminates it; a failed start leaves a zero process id for the tests to assert on.
    Sleeper()
    {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        wchar_t cmd[] = L"cmd.exe /c exit";
        if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
            pi = {};
    }
    ~Sleeper()
    {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
};

TEST_F(StagedFile, LeftoversOfEndedProcessesOnlyAreRemoved)
{
    Sleeper running;
    ASSERT_NE(running.pi.dwProcessId, 0u);
    // Used as the id of a process that has ended, for names that must count as leftovers.
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u);

    const std::wstring deadTemp = TemporaryFileName(ThisHostTag(), ended, 3);
    const std::wstring deadReadOnly = TemporaryFileName(ThisHostTag(), ended, 4);
    const std::wstring runningTemp = TemporaryFileName(ThisHostTag(), running.pi.dwProcessId, 0);
    const std::wstring ownTemp = TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), 0x7777);
    for (const auto& n : {deadTemp, deadReadOnly, runningTemp, ownTemp, std::wstring(L"~qtnotours.txt")})
        WriteAll(root_ + L"\\" + n, "partial");
    // A read-only leftover must be removed as well.
    ASSERT_TRUE(SetFileAttributesW((root_ + L"\\" + deadReadOnly).c_str(), FILE_ATTRIBUTE_READONLY));

    // RemoveLeftovers must leave the last error as it found it.
    SetLastError(1234);
    RemoveLeftovers(root_);
    EXPECT_EQ(GetLastError(), 1234u);

    // The files of the running process and of this process stay, as does a name not in the
    // temporary form; both files of the ended process go.
    std::vector<std::wstring> expected{runningTemp, ownTemp, L"~qtnotours.txt", L"source.db", L"target.db"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Folder(), expected);
}

// The file calls the staged file and the deletion make, as they are made.
struct TFileCall {
    std::wstring path;
    DWORD access, disposition, flags;
};
// Shared by both recorders; each test clears it just before the step it measures.
std::vector<TFileCall> fileCalls;

HANDLE WINAPI RecordedCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // The system function is looked up in kernel32 by name once, so each record passes on to it
    // and not back through the patched import.
    static const auto system = reinterpret_cast<decltype(&CreateFileW)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateFileW")));
    fileCalls.push_back({path, access, disposition, flags});
    return system(path, access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI RecordedCopyFile(LPCWSTR from, LPCWSTR to, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                             DWORD flags)
{
    static const auto system = reinterpret_cast<decltype(&CopyFileExW)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CopyFileExW")));
    // A copy is recorded as a write-access open of its destination, with CREATE_NEW when
    // COPY_FILE_FAIL_IF_EXISTS is set, so the create-new check below covers copies too.
    fileCalls.push_back(
        {to, GENERIC_WRITE, flags & COPY_FILE_FAIL_IF_EXISTS ? DWORD(CREATE_NEW) : DWORD(CREATE_ALWAYS), flags});
    return system(from, to, progress, data, cancel, flags);
}

// Clearing the attributes and deleting act on the entry itself, through one handle: a symbolic link is
// deleted, never what it points to (Wine follows Unix links whatever the flag; the flag is what
// Windows honours). Read-only, hidden and system files go; one that stays keeps its attributes.
TEST_F(StagedFile, ADeletionOpensTheEntryItselfOnce)
{
    TImportPatch patch("CreateFileW", reinterpret_cast<const void*>(&RecordedCreateFile));
    ASSERT_TRUE(patch.Active());
    const DWORD attributeCases[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY};
    for (const DWORD attributes : attributeCases) {
        SCOPED_TRACE(attributes);
        const std::wstring doomed = root_ + L"\\doomed.~1~";
        WriteAll(doomed, "a copy");
        ASSERT_TRUE(SetFileAttributesW(doomed.c_str(), attributes));
        fileCalls.clear();
        EXPECT_TRUE(DeleteFileForce(doomed));
        EXPECT_FALSE(Exists(doomed));
        // One CreateFileW call in all, on the file itself, with DELETE access and
        // FILE_FLAG_OPEN_REPARSE_POINT, whatever attributes the file had.
        ASSERT_EQ(fileCalls.size(), 1u);
        EXPECT_EQ(fileCalls[0].path, doomed);
        EXPECT_TRUE(fileCalls[0].access & DELETE);
        EXPECT_TRUE(fileCalls[0].flags & FILE_FLAG_OPEN_REPARSE_POINT);
    }
}

// A live temporary file held open without FILE_SHARE_DELETE is never deleted, and keeps its attributes.
TEST_F(StagedFile, AFileHeldWithoutDeleteSharingStays)
{
    const std::wstring held = root_ + L"\\held";
    WriteAll(held, "a capture in progress");
    ASSERT_TRUE(SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_READONLY));
    const HANDLE holder =
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // While a handle lacking FILE_SHARE_DELETE is open, the deletion fails with
    // ERROR_SHARING_VIOLATION and read-only stays set; once that handle closes, it succeeds.
    EXPECT_FALSE(DeleteFileForce(held, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);
    EXPECT_EQ(ReadAll(held), "a capture in progress");
    EXPECT_TRUE(GetFileAttributesW(held.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFileForce(held, 0));
    EXPECT_FALSE(Exists(held));
}

// A temporary file is only ever created new: a link or a file already under its name is never written
// through.
TEST_F(StagedFile, TemporaryFilesAreOnlyEverCreatedNew)
{
    TImportPatch create("CreateFileW", reinterpret_cast<const void*>(&RecordedCreateFile));
    TImportPatch copy("CopyFileExW", reinterpret_cast<const void*>(&RecordedCopyFile));
    ASSERT_TRUE(create.Active() && copy.Active());
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied);
        TStagedFile staged(target_);
        fileCalls.clear();
        ASSERT_TRUE(copied ? staged.CopyFrom(source_) : staged.WriteAll("new", 3));
        int writes = 0;
        for (const TFileCall& call : fileCalls) {
            // Every write-access open of the temporary path is counted; there must be exactly one,
            // and it must be CREATE_NEW.
            if (call.path == staged.TemporaryPath() && (call.access & GENERIC_WRITE)) {
                ++writes;
                EXPECT_EQ(call.disposition, static_cast<DWORD>(CREATE_NEW));
            }
        }
        EXPECT_EQ(writes, 1);
    }
}

TEST_F(StagedFile, ALeftoversLaunchIsToldByItsIdAndItsCreationTime)
{
    Sleeper running;
    ASSERT_NE(running.pi.dwProcessId, 0u);
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(running.pi.hProcess, &created, &exited, &kernel, &user));
    // The running process's creation time as one 64-bit FILETIME value, its high word shifted
    // above the low one.
    const std::uint64_t runningStart =
        (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    const DWORD ownId = GetCurrentProcessId();
    ASSERT_NE(ThisProcessStart(), 0u);

    // Ids are given again after a restart, creation times never: a file of this very id written by a
    // process created at another time is a leftover, as is one of a running process's id and another time.
    const std::wstring ownEarlier = TemporaryFileName(ThisHostTag(), ownId, ThisProcessStart() - 10000000, 1);
    const std::wstring runningEarlier = TemporaryFileName(ThisHostTag(), running.pi.dwProcessId, runningStart - 1, 2);
    const std::wstring own = TemporaryFileName(ThisHostTag(), ownId, ThisProcessStart(), 3);
    const std::wstring runningOwn = TemporaryFileName(ThisHostTag(), running.pi.dwProcessId, runningStart, 4);
    // The id of an ended process is a leftover even with a start time taken from a live process.
    const std::wstring ended = TemporaryFileName(ThisHostTag(), EndedProcessId(), runningStart, 5);
    // A launch's capture of an ended process stays for a backup of its data file.
    const std::wstring capture = CaptureFileName(TemporaryFileName(ThisHostTag(), ownId, ThisProcessStart() - 1, 6),
                                                 TCaptureSeal{TDigest{1, 2}, 3});
    for (const auto& n : {ownEarlier, runningEarlier, own, runningOwn, ended, capture})
        WriteAll(root_ + L"\\" + n, "partial");

    RemoveLeftovers(root_);

    // Only names whose id and start time both match a live process stay, besides the capture and
    // the fixture's two files.
    std::vector<std::wstring> expected{own, runningOwn, capture, L"source.db", L"target.db"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Folder(), expected);
}

} // namespace
} // namespace quillet
