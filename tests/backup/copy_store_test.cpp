// The copy store on real files under Wine: which entries are copies, a copy never replacing another,
// the unchanged data file, the listing, and temporary files of other machines.
#include "../file_fixture.h"
#include "backup/copy_store.h"
#include "backup/staged_file.h"
#include "backup/temp_name.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

class CopyStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-store-");
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        data_ = root_ + L"\\books.db";
        WriteAll(data_, "current data");
        history_ = root_ + L"\\__history";
    }
    void TearDown() override { RemoveTree(root_); }

    // Names of the copies listed, folder left out, in list order.
    static std::vector<std::wstring> ListedNames(const TCopyStore& store)
    {
        std::vector<std::wstring> names;
        for (const TStoredCopy& copy : store.List())
            names.push_back(copy.path.substr(copy.path.find_last_of(L'\\') + 1));
        return names;
    }

    std::wstring root_, data_, history_;
};

// Each case is a folder before one backup through the store; what it must hold after, which copy the
// backup writes and what the Restore list then shows.
TEST_F(CopyStore, HistoryFolderCases)
{
    struct Case {
        const char* what;
        std::wstring dataName; // in root_
        std::wstring dest;     // empty: __history; "." : root_ itself
        std::vector<std::wstring> before;
        int count;
        std::wstring written;
        std::vector<std::wstring> after;  // every name in the folder
        std::vector<std::wstring> listed; // newest first
    };
    const Case cases[] = {
        {"the data file inside the destination is no copy",
         L"books.db",
         L".",
         {L"books.db.~1~", L"books.db.~2~"},
         2,
         L"books.db.~3~",
         {L"books.db", L"books.db.~2~", L"books.db.~3~"},
         {L"books.db.~3~", L"books.db.~2~"}},
        {".bak, .~x~ and books.db.txt beside the copies are none",
         L"books.db",
         L"",
         {L"books.db.bak", L"books.db.~x~", L"books.db.txt", L"books.db.~1~", L"books.db.~2~"},
         2,
         L"books.db.~3~",
         {L"books.db.bak", L"books.db.txt", L"books.db.~2~", L"books.db.~3~", L"books.db.~x~"},
         {L"books.db.~3~", L"books.db.~2~"}},
        {"books and books.db in one folder keep their own copies",
         L"books",
         L"shared",
         {L"books.~1~", L"books.~2~", L"books.db.~7~", L"books.db.~8~", L"books.db"},
         2,
         L"books.~3~",
         {L"books.db", L"books.db.~7~", L"books.db.~8~", L"books.~2~", L"books.~3~"},
         {L"books.~3~", L"books.~2~"}},
        {"a count lowered from 8 to 3 removes one copy per backup",
         L"books.db",
         L"",
         {L"books.db.~1~", L"books.db.~2~", L"books.db.~3~", L"books.db.~4~", L"books.db.~5~", L"books.db.~6~",
          L"books.db.~7~", L"books.db.~8~"},
         3,
         L"books.db.~9~",
         {L"books.db.~2~", L"books.db.~3~", L"books.db.~4~", L"books.db.~5~", L"books.db.~6~", L"books.db.~7~",
          L"books.db.~8~", L"books.db.~9~"},
         {L"books.db.~9~", L"books.db.~8~", L"books.db.~7~", L"books.db.~6~", L"books.db.~5~", L"books.db.~4~",
          L"books.db.~3~", L"books.db.~2~"}},
        {"copies with a leading zero or number 0 are none",
         L"books.db",
         L"",
         {L"books.db.~0~", L"books.db.~01~", L"books.db.~5~"},
         1,
         L"books.db.~6~",
         {L"books.db.~01~", L"books.db.~0~", L"books.db.~6~"},
         {L"books.db.~6~"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring base = root_ + L"\\case" + std::to_wstring(n++);
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        const std::wstring data = base + L"\\" + c.dataName;
        const std::wstring dest = c.dest.empty() ? L"" : c.dest == L"." ? base : base + L"\\" + c.dest;
        const std::wstring folder = c.dest.empty() ? base + L"\\__history" : dest;
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const auto& name : c.before)
            WriteAll(folder + L"\\" + name, "old " + std::string(name.begin(), name.end()));
        const std::string state = "state of " + std::string(c.dataName.begin(), c.dataName.end());
        WriteAll(data, state);

        TCopyStore store(data, dest, c.count);
        EXPECT_EQ(store.Backup(), TBackupOutcome::Written);
        EXPECT_EQ(store.CopyPath(), folder + L"\\" + c.written);
        EXPECT_EQ(ReadAll(folder + L"\\" + c.written), state);
        EXPECT_EQ(Names(folder), c.after);
        EXPECT_EQ(ListedNames(store), c.listed);
    }
}

TEST_F(CopyStore, TwoCapturesThenTwoFinishesMakeTwoCopiesAndReplaceNone)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    WriteAll(history_ + L"\\books.db.~2~", "state 2");
    WriteAll(history_ + L"\\books.db.~3~", "state 3");
    // Two launches of one shortcut at once: both read the folder before either copy is in place, and
    // the first program changes the data file before the second launch captures it.
    TCopyStore first(data_, L"", 3), second(data_, L"", 3);
    WriteAll(data_, "state 4");
    ASSERT_TRUE(first.Capture());
    WriteAll(data_, "state 5, changed by the first session");
    ASSERT_TRUE(second.Capture());
    EXPECT_EQ(first.CopyPath(), second.CopyPath()) << "both chose the same number";

    ASSERT_TRUE(first.Finish());
    ASSERT_TRUE(second.Finish());
    EXPECT_EQ(first.CopyPath(), history_ + L"\\books.db.~4~");
    EXPECT_EQ(second.CopyPath(), history_ + L"\\books.db.~5~");
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~4~"), "state 4");
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~5~"), "state 5, changed by the first session");
    // Each rotated one copy out, counting what was there: three copies stay.
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~3~", L"books.db.~4~", L"books.db.~5~"}));
}

TEST_F(CopyStore, AnUnchangedDataFileMakesNoCopyAndRotatesNothing)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    WriteAll(history_ + L"\\books.db.~2~", "state 2");
    {
        TCopyStore store(data_, L"", 2);
        ASSERT_EQ(store.Backup(), TBackupOutcome::Written);
    }
    const auto before = Names(history_);
    ASSERT_EQ(before, (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~"}));
    for (int i = 0; i < 3; ++i) {
        TCopyStore store(data_, L"", 2);
        EXPECT_EQ(store.Backup(), TBackupOutcome::Unchanged) << i;
        EXPECT_EQ(store.CopyPath(), history_ + L"\\books.db.~3~");
        EXPECT_EQ(Names(history_), before);
        EXPECT_EQ(ReadAll(history_ + L"\\books.db.~2~"), "state 2");
    }
    // The launcher's two steps: nothing captured, nothing to finish.
    TCopyStore launch(data_, L"", 2);
    ASSERT_TRUE(launch.Capture());
    EXPECT_TRUE(launch.Unchanged());
    EXPECT_EQ(Names(history_), before);
    EXPECT_TRUE(launch.Finish());
    EXPECT_EQ(Names(history_), before);
}

// After a restore the data file holds an older copy's state: only the newest copy counts as "unchanged".
TEST_F(CopyStore, OnlyTheNewestCopyDecidesWhetherTheDataFileIsUnchanged)
{
    WriteAll(data_, "state A");
    ASSERT_EQ(TCopyStore(data_, L"", 5).Backup(), TBackupOutcome::Written);
    WriteAll(data_, "state B");
    ASSERT_EQ(TCopyStore(data_, L"", 5).Backup(), TBackupOutcome::Written);
    // The first copy put back, time and all, as a restore does.
    ASSERT_TRUE(CopyFileW((history_ + L"\\books.db.~1~").c_str(), data_.c_str(), FALSE));
    EXPECT_FALSE(TCopyStore(data_, L"", 5).HoldsDataFile());
    TCopyStore third(data_, L"", 5);
    EXPECT_EQ(third.Backup(), TBackupOutcome::Written);
    EXPECT_EQ(third.CopyPath(), history_ + L"\\books.db.~3~");
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~3~"), "state A");
    // Now the newest copy holds it.
    EXPECT_TRUE(TCopyStore(data_, L"", 5).HoldsDataFile());
    EXPECT_EQ(TCopyStore(data_, L"", 5).Backup(), TBackupOutcome::Unchanged);
}

// Some programs write their file and put its old time back: size and time alone do not decide.
TEST_F(CopyStore, ChangedBytesWithTheTimeKeptStillMakeACopy)
{
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        WriteAll(data_, "current data");
        TCopyStore first(data_, L"", count);
        ASSERT_EQ(first.Backup(), TBackupOutcome::Written);
        FILETIME written{};
        {
            const HANDLE h =
                CreateFileW(data_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            GetFileTime(h, nullptr, nullptr, &written);
            CloseHandle(h);
        }
        WriteAll(data_, "CURRENT DATA"); // same size
        const HANDLE h = CreateFileW(data_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
        CloseHandle(h);

        TCopyStore second(data_, L"", count);
        EXPECT_EQ(second.Backup(), TBackupOutcome::Written);
        EXPECT_EQ(ReadAll(second.CopyPath()), "CURRENT DATA");
        EXPECT_EQ(second.CopyPath(), count ? history_ + L"\\books.db.~2~" : data_ + L".bak");
    }
}

TEST_F(CopyStore, AnUnchangedSimpleCopyIsNotWrittenAgain)
{
    TCopyStore first(data_, L"", 0);
    ASSERT_EQ(first.Backup(), TBackupOutcome::Written);
    // A mark that a rewrite would take away: the new copy takes the data file's attributes.
    ASSERT_TRUE(SetFileAttributesW((data_ + L".bak").c_str(), FILE_ATTRIBUTE_HIDDEN));
    TCopyStore second(data_, L"", 0);
    EXPECT_EQ(second.Backup(), TBackupOutcome::Unchanged);
    EXPECT_EQ(second.CopyPath(), data_ + L".bak");
    EXPECT_EQ(GetFileAttributesW((data_ + L".bak").c_str()) & FILE_ATTRIBUTE_HIDDEN,
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    SetFileAttributesW((data_ + L".bak").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CopyStore, TheListComesNewestFirstWithTimesAndSizes)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    // Written in the order a directory search on NTFS returns them ("~10~" before "~1~").
    for (int n : {10, 11, 12, 5, 6, 7, 8, 9}) {
        const std::wstring path = history_ + L"\\books.db.~" + std::to_wstring(n) + L"~";
        WriteAll(path, std::string(static_cast<std::size_t>(n) * 100, 'x'));
        const HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ULARGE_INTEGER t;
        t.QuadPart = 132000000000000000ull + static_cast<unsigned long long>(n) * 36000000000ull; // n hours apart
        const FILETIME ft{t.LowPart, t.HighPart};
        ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
        CloseHandle(h);
    }
    WriteAll(history_ + L"\\books.db.bak", "no copy");
    const std::vector<TStoredCopy> list = TCopyStore(data_, L"", 8).List();
    const std::vector<std::int32_t> expectedOrder{12, 11, 10, 9, 8, 7, 6, 5};
    ASSERT_EQ(list.size(), expectedOrder.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t n = expectedOrder[i];
        EXPECT_EQ(list[i].number, n);
        EXPECT_EQ(list[i].path, history_ + L"\\books.db.~" + std::to_wstring(n) + L"~");
        EXPECT_EQ(list[i].size, static_cast<std::uint64_t>(n) * 100);
        ULARGE_INTEGER t;
        t.LowPart = list[i].lastWrite.dwLowDateTime;
        t.HighPart = list[i].lastWrite.dwHighDateTime;
        EXPECT_EQ(t.QuadPart, 132000000000000000ull + static_cast<unsigned long long>(n) * 36000000000ull);
    }
    // The simple mode's list holds the simple copy only; a missing data file lists nothing.
    WriteAll(data_ + L".bak", "simple");
    const auto simple = TCopyStore(data_, L"", 0).List();
    ASSERT_EQ(simple.size(), 1u);
    EXPECT_EQ(simple[0].path, data_ + L".bak");
    EXPECT_EQ(simple[0].size, 6u);
    DeleteFileW(data_.c_str());
    EXPECT_TRUE(TCopyStore(data_, L"", 8).List().empty());
    EXPECT_TRUE(TCopyStore(data_, L"", 0).List().empty());
}

// A history folder shared by two machines: the other machine's process ids mean nothing here.
TEST_F(CopyStore, AnotherMachinesTemporaryFileStays)
{
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u);
    CreateDirectoryW(history_.c_str(), nullptr);
    const std::wstring foreign = history_ + L"\\" + TemporaryFileName(ThisHostTag() ^ 0x5A5A5A5Au, ended, 1);
    const std::wstring ours = history_ + L"\\" + TemporaryFileName(ThisHostTag(), ended, 2);
    WriteAll(foreign, "another machine's copy in progress");
    WriteAll(ours, "left by a launch of this machine that was ended");
    TCopyStore store(data_, L"", 3);
    ASSERT_EQ(store.Backup(), TBackupOutcome::Written);
    EXPECT_EQ(ReadAll(foreign), "another machine's copy in progress");
    EXPECT_FALSE(Exists(ours));
}

} // namespace
} // namespace quillet
