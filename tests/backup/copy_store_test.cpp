// The copy store on real files under Wine: which entries are copies, a copy never replacing another,
// the unchanged data file, the listing, and temporary files of other machines.
#include "../file_fixture.h"
#include "../import_patch.h"
#include "../link_seam.h"
#include "backup/copy_store.h"
#include "backup/fingerprint_win.h"
#include "backup/staged_file.h"
#include "backup/temp_name.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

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

// A file opened for a look at its times.
struct UniqueFileForTest {
    explicit UniqueFileForTest(const std::wstring& path, DWORD access = FILE_READ_ATTRIBUTES)
        : h(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr))
    {
    }
    ~UniqueFileForTest() { CloseHandle(h); }
    UniqueFileForTest(const UniqueFileForTest&) = delete;
    UniqueFileForTest& operator=(const UniqueFileForTest&) = delete;
    HANDLE h;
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

// What a history folder shared with others may hold under a copy's name, as Windows reports it: a file
// symbolic link, an online-only file of a sync client, a folder. Only the link is new here: it must
// never be listed, compared, counted or rotated, and the next copy never takes its name.
TEST_F(CopyStore, OnlyFilesThatAreNoSymbolicLinksAreCopies)
{
    enum TKind { Plain, Link, Cloud, FolderBit };
    struct TEntry {
        std::wstring name;
        TKind kind;
        bool holdsData = false; // the data file's bytes and time: the newest copy would be "unchanged"
    };
    struct Case {
        const char* what;
        std::vector<TEntry> before;
        int count;
        std::wstring written; // chosen by the capture already
        std::vector<std::wstring> after;
        std::vector<std::wstring> listed;
    };
    const Case cases[] = {
        {"a link named like copy 1 is neither listed nor rotated, and its number is skipped",
         {{L"books.db.~1~", Link}},
         1,
         L"books.db.~2~",
         {L"books.db.~1~", L"books.db.~2~"},
         {L"books.db.~2~"}},
        {"a link holding the data file's state is never the newest copy",
         {{L"books.db.~1~", Plain}, {L"books.db.~2~", Link, true}},
         5,
         L"books.db.~3~",
         {L"books.db.~1~", L"books.db.~2~", L"books.db.~3~"},
         {L"books.db.~3~", L"books.db.~1~"}},
        {"links above the copies take their numbers",
         {{L"books.db.~1~", Plain}, {L"books.db.~2~", Link}, {L"books.db.~3~", Link}},
         1,
         L"books.db.~4~",
         {L"books.db.~2~", L"books.db.~3~", L"books.db.~4~"},
         {L"books.db.~4~"}},
        {"an online-only copy is a copy: listed and rotated",
         {{L"books.db.~1~", Cloud}, {L"books.db.~2~", Plain}},
         2,
         L"books.db.~3~",
         {L"books.db.~2~", L"books.db.~3~"},
         {L"books.db.~3~", L"books.db.~2~"}},
        // Its bytes are elsewhere: it is never read before the start, so the data file is copied beside it
        // and, the comparison not made, no older copy is given up.
        {"an online-only copy holding the data file's state is listed, never read, and rotates nothing",
         {{L"books.db.~1~", Plain}, {L"books.db.~2~", Cloud, true}},
         2,
         L"books.db.~3~",
         {L"books.db.~1~", L"books.db.~2~", L"books.db.~3~"},
         {L"books.db.~3~", L"books.db.~2~", L"books.db.~1~"}},
        {"an entry with the folder bit is skipped",
         {{L"books.db.~1~", FolderBit}, {L"books.db.~2~", Plain}},
         1,
         L"books.db.~3~",
         {L"books.db.~1~", L"books.db.~3~"},
         {L"books.db.~3~"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLinkSeam seam;
        ASSERT_TRUE(seam.Active() && seam.SearchActive());
        const std::wstring base = root_ + L"\\links" + std::to_wstring(n++);
        const std::wstring data = base + L"\\books.db", history = base + L"\\__history";
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
        WriteAll(data, "the data file's state");
        FILETIME dataTime{};
        {
            const UniqueFileForTest file(data);
            GetFileTime(file.h, nullptr, nullptr, &dataTime);
        }
        for (const TEntry& e : c.before) {
            const std::wstring path = history + L"\\" + e.name;
            WriteAll(path, e.holdsData ? "the data file's state" : "another state");
            if (e.holdsData) {
                const UniqueFileForTest file(path, FILE_WRITE_ATTRIBUTES);
                SetFileTime(file.h, nullptr, nullptr, &dataTime);
            }
            if (e.kind == Link)
                seam.Mark(path, FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK);
            else if (e.kind == Cloud)
                seam.Mark(path, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_OFFLINE, kCloudTag);
            else if (e.kind == FolderBit)
                seam.Mark(path, FILE_ATTRIBUTE_DIRECTORY, 0);
        }
        TCopyStore store(data, L"", c.count);
        ASSERT_TRUE(store.Capture());
        if (c.written.empty()) {
            EXPECT_TRUE(store.Unchanged());
            EXPECT_EQ(store.CopyPath(), history + L"\\" + c.listed.front());
        } else {
            EXPECT_FALSE(store.Unchanged());
            EXPECT_EQ(store.CopyPath(), history + L"\\" + c.written);
        }
        ASSERT_TRUE(store.Finish());
        if (!c.written.empty())
            EXPECT_EQ(ReadAll(history + L"\\" + c.written), "the data file's state");
        EXPECT_EQ(Names(history), c.after);
        EXPECT_EQ(ListedNames(store), c.listed);
    }
}

// The .bak is looked up by its path: one that is a link is no copy, and the next backup replaces the
// entry instead of reading it.
TEST_F(CopyStore, ABakThatIsALinkIsNeitherListedNorReadButReplaced)
{
    TLinkSeam seam;
    ASSERT_TRUE(seam.Active());
    const std::wstring bak = data_ + L".bak";
    WriteAll(bak, "current data");
    FILETIME dataTime{};
    {
        const UniqueFileForTest file(data_);
        GetFileTime(file.h, nullptr, nullptr, &dataTime);
    }
    {
        const UniqueFileForTest file(bak, FILE_WRITE_ATTRIBUTES);
        SetFileTime(file.h, nullptr, nullptr, &dataTime);
    }
    seam.Mark(bak, FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK);
    TCopyStore store(data_, L"", 0);
    EXPECT_EQ(ListedNames(store), std::vector<std::wstring>{});
    EXPECT_FALSE(store.HoldsDataFile());
    WriteAll(data_, "a new state");
    EXPECT_EQ(store.Backup(), TBackupOutcome::Written);
    EXPECT_EQ(ReadAll(bak), "a new state");
}

// A link put in a listed copy's place after the listing: the handle that would read it says so, and
// nothing is read through it. The data file then counts as changed, as when the copy cannot be read.
TEST_F(CopyStore, ACopyIsNeverReadThroughAHandleThatIsALink)
{
    const std::wstring prints = root_ + L"\\fingerprints.txt";
    const struct {
        const char* what;
        DWORD attributes, tag;
        TBackupOutcome outcome;
        bool recorded;
    } cases[] = {
        {"a plain copy is read", 0, 0, TBackupOutcome::Unchanged, true},
        {"a link is not", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, TBackupOutcome::Written, false},
        {"an online-only copy is", FILE_ATTRIBUTE_REPARSE_POINT, kCloudTag, TBackupOutcome::Unchanged, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        DeleteFileW(prints.c_str());
        ASSERT_TRUE(CreateDirectoryW(history_.c_str(), nullptr));
        const std::wstring copy = history_ + L"\\books.db.~1~";
        ASSERT_TRUE(CopyFileW(data_.c_str(), copy.c_str(), FALSE));
        TLinkSeam seam;
        ASSERT_TRUE(seam.Active());
        // Fingerprinted as the plain file it was when listed.
        ASSERT_TRUE(TFingerprintFile(prints).Record(copy));
        if (c.attributes)
            seam.Mark(copy, c.attributes, c.tag, false);
        EXPECT_EQ(TFingerprintFile(prints).Record(copy), c.recorded);
        for (const bool withPrints : {false, true}) {
            TCopyStore store(data_, L"", 3);
            if (withPrints)
                store.KeepFingerprintsIn(prints);
            EXPECT_EQ(store.HoldsDataFile(), c.outcome == TBackupOutcome::Unchanged);
        }
        TCopyStore store(data_, L"", 3);
        EXPECT_EQ(store.Backup(), c.outcome);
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
}

// A data file that is gone (deleted, or lost by a program while saving) is the moment its copies are
// needed: they are found by its name alone.
TEST_F(CopyStore, TheCopiesOfADataFileThatIsGoneAreListed)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    WriteAll(history_ + L"\\books.db.~2~", "state 2");
    WriteAll(data_ + L".bak", "simple");
    ASSERT_TRUE(DeleteFileW(data_.c_str()));
    EXPECT_EQ(ListedNames(TCopyStore(data_, L"", 8)), (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~1~"}));
    EXPECT_EQ(ListedNames(TCopyStore(data_, L"", 0)), std::vector<std::wstring>{L"books.db.bak"});
    // Nothing is written for a data file that is not there.
    TCopyStore store(data_, L"", 8);
    EXPECT_EQ(store.Backup(), TBackupOutcome::Failed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~"}));
    EXPECT_FALSE(store.HoldsDataFile());
}

// The current folder for one test, given back at its end.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::wstring& folder)
    {
        GetCurrentDirectoryW(MAX_PATH, old_);
        SetCurrentDirectoryW(folder.c_str());
    }
    ~TCurrentFolder() { SetCurrentDirectoryW(old_); }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;

private:
    wchar_t old_[MAX_PATH] = {};
};

std::wstring WithForwardSlashes(std::wstring path)
{
    for (auto& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

// However the data file and destination are spelled, the copies go to one folder and every name the
// store reports is a file that exists: forward slashes (the folder part of "Z:/a/b.db" would be "Z:",
// the current folder of the drive), a pasted final blank, a final dot.
TEST_F(CopyStore, EverySpellingOfAPathGivesOneHistoryAndNamesThatExist)
{
    const std::wstring elsewhere = root_ + L"\\elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    const std::wstring copies = root_ + L"\\copies";
    const struct {
        const char* what;
        std::wstring dataFile, dest;
        std::wstring folder; // where the copy must be
    } cases[] = {
        {"forward slashes", WithForwardSlashes(data_), L"", history_},
        {"a final blank", data_ + L" ", L"", history_},
        {"final blanks and a dot", data_ + L". ", L"", history_},
        {"a final dot", data_ + L".", L"", history_},
        {"a destination with forward slashes and a final blank", data_, WithForwardSlashes(copies) + L"/ ", copies},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        RemoveTree(copies);
        WriteAll(data_, std::string("state for ") + c.what);
        // Launched from another folder, which other shortcuts may share.
        TCurrentFolder from(elsewhere);
        TCopyStore store(c.dataFile, c.dest, 3);
        EXPECT_EQ(store.Backup(), TBackupOutcome::Written);
        EXPECT_EQ(store.CopyPath(), c.folder + L"\\books.db.~1~");
        EXPECT_EQ(ReadAll(store.CopyPath()), std::string("state for ") + c.what);
        EXPECT_EQ(Names(c.folder), std::vector<std::wstring>{L"books.db.~1~"});
        EXPECT_TRUE(Names(elsewhere).empty());
        EXPECT_EQ(ListedNames(store), std::vector<std::wstring>{L"books.db.~1~"});
        const auto listed = store.List();
        EXPECT_EQ(listed.empty() ? L"" : listed[0].path, store.CopyPath());
        // The simple copy too.
        TCopyStore simple(c.dataFile, c.dest, 0);
        EXPECT_EQ(simple.Backup(), TBackupOutcome::Written);
        const std::wstring bak = c.dest.empty() ? data_ + L".bak" : c.folder + L"\\books.db.bak";
        EXPECT_EQ(simple.CopyPath(), bak);
        EXPECT_TRUE(Exists(bak));
        DeleteFileW(bak.c_str());
    }
}

// A double click: two launches capture one state before either copy is in place. The second finds its
// number taken by the very same bytes: it writes nothing and rotates nothing, so no older state goes.
TEST_F(CopyStore, TwoCapturesOfOneStateMakeOneCopyAndRotateOnce)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    WriteAll(history_ + L"\\books.db.~2~", "state 2");
    WriteAll(history_ + L"\\books.db.~3~", "state 3");
    WriteAll(data_, "state 4");
    TCopyStore first(data_, L"", 3), second(data_, L"", 3);
    ASSERT_TRUE(first.Capture());
    ASSERT_TRUE(second.Capture());
    // The program of the first launch changes the data file meanwhile: the captured copy decides.
    WriteAll(data_, "state 5, changed by the first session");
    ASSERT_TRUE(first.Finish());
    EXPECT_FALSE(first.Unchanged());
    ASSERT_TRUE(second.Finish());
    EXPECT_TRUE(second.Unchanged());
    EXPECT_EQ(second.CopyPath(), history_ + L"\\books.db.~4~");
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~", L"books.db.~4~"}));
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~2~"), "state 2");
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~4~"), "state 4");
}

// Holds a file without sharing, as a scanner may, until holdMs have passed or it goes out of scope.
class THeldFile {
public:
    THeldFile(const std::wstring& path, DWORD holdMs)
        : file_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), releaser_([this, holdMs] {
              WaitForSingleObject(stop_, holdMs);
              CloseHandle(file_);
          })
    {
    }
    ~THeldFile()
    {
        SetEvent(stop_);
        releaser_.join();
        CloseHandle(stop_);
    }
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;
    bool Held() const { return file_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE file_;
    HANDLE stop_;
    std::thread releaser_;
};

// A double click while a scanner holds the copy the first launch has just placed: the comparison waits
// the scanner out. Held past all patience, the comparison cannot be made: the second copy goes in place,
// but no older state is rotated out for what may be a duplicate.
TEST_F(CopyStore, ADoubleClickWhoseOtherCopyIsHeldGivesNoOlderStateUp)
{
    const struct {
        const char* what;
        DWORD holdMs;
        bool unchanged;
        std::vector<std::wstring> after;
    } cases[] = {
        {"held for a moment", 300, true, {L"books.db.~2~", L"books.db.~3~", L"books.db.~4~"}},
        {"held past all patience", 60000, false, {L"books.db.~2~", L"books.db.~3~", L"books.db.~4~", L"books.db.~5~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        CreateDirectoryW(history_.c_str(), nullptr);
        WriteAll(history_ + L"\\books.db.~1~", "state 1");
        WriteAll(history_ + L"\\books.db.~2~", "state 2");
        WriteAll(history_ + L"\\books.db.~3~", "state 3");
        WriteAll(data_, "state 4");
        TCopyStore first(data_, L"", 3), second(data_, L"", 3);
        ASSERT_TRUE(first.Capture());
        ASSERT_TRUE(second.Capture());
        ASSERT_TRUE(first.Finish());
        {
            THeldFile scanner(first.CopyPath(), c.holdMs);
            ASSERT_TRUE(scanner.Held());
            ASSERT_TRUE(second.Finish()) << GetLastError();
        }
        EXPECT_EQ(second.Unchanged(), c.unchanged);
        EXPECT_EQ(Names(history_), c.after);
        EXPECT_EQ(ReadAll(history_ + L"\\books.db.~2~"), "state 2");
        EXPECT_EQ(ReadAll(second.CopyPath()), "state 4");
    }
}

// A scanner or sync client reads the new copy as it appears, sharing read only; the copy waits it out.
TEST_F(CopyStore, ANewCopyHeldByAReaderForAMomentIsStillPlaced)
{
    TCopyStore store(data_, L"", 3);
    ASSERT_TRUE(store.Capture());
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((history_ + L"\\" + kTemporaryFilePattern).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const HANDLE reader = CreateFileW((history_ + L"\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const HANDLE closer = CreateThread(
        nullptr, 0,
        [](void* h) -> DWORD {
            Sleep(300);
            CloseHandle(static_cast<HANDLE>(h));
            return 0;
        },
        reader, 0, nullptr);
    ASSERT_NE(closer, nullptr);
    EXPECT_TRUE(store.Finish()) << GetLastError();
    WaitForSingleObject(closer, INFINITE);
    CloseHandle(closer);
    EXPECT_EQ(Names(history_), std::vector<std::wstring>{L"books.db.~1~"});
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~1~"), "current data");
}

// After the start the capture may be the only copy of the state the program started from: a Finish that
// cannot put it in place (here a reader that lets others delete but not write holds it past all patience,
// so it cannot be flushed) says so and leaves the sealed capture for the next backup of its data file.
TEST_F(CopyStore, ACaptureThatCannotBePutInPlaceStaysSealed)
{
    TCopyStore store(data_, L"", 3);
    ASSERT_TRUE(store.Capture());
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((history_ + L"\\" + kTemporaryFilePattern).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const std::wstring capture = history_ + L"\\" + found.cFileName;
    ASSERT_TRUE(CaptureSealOf(found.cFileName).has_value());
    WriteAll(data_, "changed by the program");
    const HANDLE reader = CreateFileW(capture.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(store.Finish());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(reader);
    EXPECT_EQ(Names(history_), std::vector<std::wstring>{found.cFileName});
    EXPECT_EQ(ReadAll(capture), "current data");
}

void ShiftLastWrite(const std::wstring& path, std::int64_t ticks)
{
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &ft));
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    t.QuadPart = static_cast<ULONGLONG>(static_cast<std::int64_t>(t.QuadPart) + ticks);
    ft = {t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

// FAT keeps local time: after a daylight-saving switch a copy on a stick reads an hour (or half an hour)
// off its data file. The bytes decide then; a change of the bytes still makes its copy.
TEST_F(CopyStore, ACopyOffByAShiftOfLocalTimeWithTheSameBytesIsUnchanged)
{
    constexpr std::int64_t kMinute = 600'000'000;
    const struct {
        const char* what;
        std::int64_t shift;
        bool changeBytes;
        TBackupOutcome outcome;
    } cases[] = {
        {"an hour later", 60 * kMinute, false, TBackupOutcome::Unchanged},
        {"an hour earlier", -60 * kMinute, false, TBackupOutcome::Unchanged},
        {"half an hour", 30 * kMinute, false, TBackupOutcome::Unchanged},
        {"an hour with other bytes", 60 * kMinute, true, TBackupOutcome::Written},
        {"seven minutes", 7 * kMinute, false, TBackupOutcome::Written},
    };
    for (int count : {0, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(count);
            RemoveTree(history_);
            DeleteFileW((data_ + L".bak").c_str());
            WriteAll(data_, "current data");
            TCopyStore first(data_, L"", count);
            ASSERT_EQ(first.Backup(), TBackupOutcome::Written);
            if (c.changeBytes)
                WriteAll(data_, "CURRENT DATA"); // same size
            ShiftLastWrite(first.CopyPath(), c.shift);
            TCopyStore second(data_, L"", count);
            EXPECT_EQ(second.Backup(), c.outcome);
            EXPECT_EQ(ReadAll(second.CopyPath()), c.changeBytes ? "CURRENT DATA" : "current data");
        }
    }
}

// A share that does not answer, stood in for by a local folder: every look at a path under it fails
// with the network's error.
std::wstring offlineShare;

DWORD WINAPI OfflineShareAttributes(LPCWSTR path)
{
    if (std::wstring(path).rfind(offlineShare, 0) == 0) {
        SetLastError(ERROR_BAD_NETPATH);
        return INVALID_FILE_ATTRIBUTES;
    }
    static const auto system = reinterpret_cast<DWORD(WINAPI*)(LPCWSTR)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileAttributesW")));
    return system(path);
}

// A numbered copy into a destination that does not answer is asked nothing more, but still names the
// copy it was to write (the failure box shows it): number 1, since the folder could not be listed.
TEST_F(CopyStore, ACopyIntoADestinationThatDoesNotAnswerNamesItsCopy)
{
    offlineShare = root_ + L"\\share";
    ASSERT_TRUE(CreateDirectoryW(offlineShare.c_str(), nullptr));
    TImportPatch patch("GetFileAttributesW", reinterpret_cast<const void*>(&OfflineShareAttributes));
    ASSERT_TRUE(patch.Active());
    TCopyStore store(data_, offlineShare + L"\\History", 3);
    EXPECT_FALSE(store.Capture());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
    EXPECT_EQ(store.CopyPath(), offlineShare + L"\\History\\books.db.~1~");
    EXPECT_EQ(Names(offlineShare), std::vector<std::wstring>{});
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

// A destination written as a drive is taken from that drive's root, whatever folder is current on it:
// one shortcut gives one history, whether started from a folder on that drive or from elsewhere.
TEST_F(CopyStore, ADestinationWrittenAsADriveIsTakenFromItsRoot)
{
    const std::wstring drive = root_.substr(0, 2); // the temporary folder's drive, "C:" say
    const std::wstring name = UniqueName(L"copies-");
    for (const std::wstring& current : {root_, std::wstring(L"Z:\\")}) {
        SCOPED_TRACE(Narrow(current));
        TCurrentFolder from(current);
        EXPECT_EQ(TCopyStore(data_, drive, 3).Dest(), drive + L"\\");
        EXPECT_EQ(TCopyStore(data_, drive + name, 3).Dest(), drive + L"\\" + name);
        EXPECT_EQ(TCopyStore(data_, drive + name + L"\\sub", 0).Dest(), drive + L"\\" + name + L"\\sub");
        // A drive-relative data file keeps the system's own reading, as the program started reads it.
        if (current == root_) {
            EXPECT_EQ(TCopyStore(drive + L"books.db", L"", 3).DataFile(), root_ + L"\\books.db");
        }
    }
}

// A data file emptied (a program that found it gone made a new one) never takes a copy's place: no copy,
// nothing rotated, and the copy path names the newest copy. With no copy yet, or over an empty copy, it is
// copied as any other state; and when the person at the editor says so.
TEST_F(CopyStore, AnEmptyDataFileNeverTakesTheNewestCopysPlace)
{
    const struct {
        const char* what;
        int count;
        std::vector<std::pair<std::wstring, std::string>> before; // in the receiving folder
        bool allowed;
        TBackupOutcome outcome;
        std::vector<std::wstring> after;
        std::wstring copy;
    } cases[] = {
        {"over numbered copies",
         2,
         {{L"books.db.~1~", "state 1"}, {L"books.db.~2~", "state 2"}},
         false,
         TBackupOutcome::EmptyKept,
         {L"books.db.~1~", L"books.db.~2~"},
         L"books.db.~2~"},
        {"over numbered copies, said yes to",
         2,
         {{L"books.db.~1~", "state 1"}, {L"books.db.~2~", "state 2"}},
         true,
         TBackupOutcome::Written,
         {L"books.db.~2~", L"books.db.~3~"},
         L"books.db.~3~"},
        {"no copy yet", 2, {}, false, TBackupOutcome::Written, {L"books.db.~1~"}, L"books.db.~1~"},
        // An empty copy holds nothing to lose: the empty data file is simply unchanged since it.
        {"over an empty newest copy",
         2,
         {{L"books.db.~1~", "state 1"}, {L"books.db.~2~", ""}},
         false,
         TBackupOutcome::Unchanged,
         {L"books.db.~1~", L"books.db.~2~"},
         L"books.db.~2~"},
        {"over the .bak",
         0,
         {{L"books.db.bak", "state 1"}},
         false,
         TBackupOutcome::EmptyKept,
         {L"books.db", L"books.db.bak"},
         L"books.db.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        DeleteFileW((data_ + L".bak").c_str());
        const std::wstring folder = c.count > 0 ? history_ : root_;
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const auto& [name, bytes] : c.before)
            WriteAll(folder + L"\\" + name, bytes);
        // Later than the copies: no copy holds this state.
        Sleep(20);
        WriteAll(data_, "");
        TCopyStore store(data_, L"", c.count);
        if (c.allowed)
            store.AllowEmptyCopy();
        EXPECT_EQ(store.Backup(), c.outcome);
        EXPECT_EQ(store.CopyPath(), folder + L"\\" + c.copy);
        EXPECT_EQ(Names(folder), c.after);
        for (const auto& [name, bytes] : c.before) {
            if (Exists(folder + L"\\" + name)) {
                EXPECT_EQ(ReadAll(folder + L"\\" + name), bytes) << Narrow(name);
            }
        }
    }
    // The launcher's two steps: nothing captured, nothing to finish.
    RemoveTree(history_);
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    TCopyStore launch(data_, L"", 1);
    ASSERT_TRUE(launch.Capture());
    EXPECT_TRUE(launch.EmptyKept());
    EXPECT_FALSE(launch.Unchanged());
    EXPECT_TRUE(launch.Finish());
    EXPECT_EQ(Names(history_), std::vector<std::wstring>{L"books.db.~1~"});
}

// The newest copy looks like the data file (size and time) but cannot be read to prove it: the data file
// is copied all the same, and no older state is rotated out for what may be a second copy of one state.
TEST_F(CopyStore, ANewestCopyThatCannotBeReadGetsACopyAndNoRotation)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    // The data file's state with its time, as a copy holds it.
    ASSERT_TRUE(CopyFileW(data_.c_str(), (history_ + L"\\books.db.~2~").c_str(), FALSE));
    TCopyStore store(data_, L"", 2);
    {
        // Held without read sharing longer than the comparison waits.
        THeldFile locker(history_ + L"\\books.db.~2~", 10000);
        ASSERT_TRUE(locker.Held());
        EXPECT_EQ(store.Backup(), TBackupOutcome::Written);
    }
    ASSERT_TRUE(store.NewestUnread().has_value());
    EXPECT_EQ(store.NewestUnread()->error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(store.NewestUnread()->onlineOnly);
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~", L"books.db.~3~"}));
    EXPECT_EQ(ReadAll(history_ + L"\\books.db.~3~"), "current data");
    // Once it can be read again, the next backup knows the state is there: nothing to do.
    TCopyStore next(data_, L"", 2);
    EXPECT_EQ(next.Backup(), TBackupOutcome::Unchanged);
    EXPECT_FALSE(next.NewestUnread().has_value());
}

// A copy marked online-only (Files On-Demand) is never read before the program starts: reading would
// download it, or fail while offline. It counts as unknown: a copy, no rotation. (Wine keeps no such
// attribute: the listing is given it.)
std::wstring onlineOnlyName;
void MarkOnlineOnly(WIN32_FIND_DATAW* data)
{
    if (lstrcmpiW(data->cFileName, onlineOnlyName.c_str()) == 0)
        data->dwFileAttributes |= 0x400000; // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
}
// The system's own functions: a call by name from here would go through the patched import again.
template <class F> F SystemFunction(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
HANDLE WINAPI FindFirstMarked(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op, LPVOID filter,
                              DWORD flags)
{
    static const auto system = SystemFunction<decltype(&FindFirstFileExW)>("FindFirstFileExW");
    const HANDLE found = system(name, level, data, op, filter, flags);
    if (found != INVALID_HANDLE_VALUE)
        MarkOnlineOnly(static_cast<WIN32_FIND_DATAW*>(data));
    return found;
}
BOOL WINAPI FindNextMarked(HANDLE search, LPWIN32_FIND_DATAW data)
{
    static const auto system = SystemFunction<decltype(&FindNextFileW)>("FindNextFileW");
    const BOOL more = system(search, data);
    if (more)
        MarkOnlineOnly(data);
    return more;
}

TEST_F(CopyStore, AnOnlineOnlyNewestCopyIsNotReadAndGivesNoOlderStateUp)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    ASSERT_TRUE(CopyFileW(data_.c_str(), (history_ + L"\\books.db.~2~").c_str(), FALSE));
    onlineOnlyName = L"books.db.~2~";
    std::vector<std::wstring> reads;
    ObserveContentReads([&reads](const std::wstring& path) { reads.push_back(path); });
    TCopyStore store(data_, L"", 2);
    {
        const TImportPatch first("FindFirstFileExW", reinterpret_cast<const void*>(&FindFirstMarked));
        const TImportPatch next("FindNextFileW", reinterpret_cast<const void*>(&FindNextMarked));
        ASSERT_TRUE(first.Active() && next.Active());
        ASSERT_TRUE(store.Capture());
    }
    ObserveContentReads(nullptr);
    for (const std::wstring& read : reads)
        EXPECT_EQ(read.find(L"books.db.~2~"), std::wstring::npos) << Narrow(read);
    ASSERT_TRUE(store.NewestUnread().has_value());
    EXPECT_TRUE(store.NewestUnread()->onlineOnly);
    ASSERT_TRUE(store.Finish());
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~", L"books.db.~3~"}));
}

// A folder that stands under the next copy's name holds no copy: the copy takes the next free number and
// the rotation goes on as ever.
TEST_F(CopyStore, AFolderInTheWayOfANumberIsNoCopy)
{
    CreateDirectoryW(history_.c_str(), nullptr);
    WriteAll(history_ + L"\\books.db.~1~", "state 1");
    WriteAll(history_ + L"\\books.db.~2~", "state 2");
    ASSERT_TRUE(CreateDirectoryW((history_ + L"\\books.db.~3~").c_str(), nullptr));
    TCopyStore store(data_, L"", 2);
    EXPECT_EQ(store.Backup(), TBackupOutcome::Written) << GetLastError();
    EXPECT_EQ(store.CopyPath(), history_ + L"\\books.db.~4~");
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~\\", L"books.db.~4~"}));
}

// A capture that a launch ended after its start left is judged as a new copy of the data file is: an
// empty one never takes a copy's place, one of the newest copy's own state is no second copy, one
// placed beside a newest copy that could not be read gives no older state up, a number held by a folder
// is skipped, a link under a capture's name is no capture, and bytes that are not the ones sealed are
// removed. The data file then gets its own copy as ever.
TEST_F(CopyStore, ACaptureLeftByAnEndedLaunchGoesByTheRulesOfANewCopy)
{
    enum TMake { Whole, Link, NotSealedBytes };
    const struct {
        const char* what;
        std::string capture; // its bytes
        bool newestTime;     // it carries the newest copy's last-write time (it may be that state)
        TMake make;
        bool newestOnlineOnly;           // the newest copy, books.db.~2~, is online-only: never read
        bool folderAt3;                  // a folder stands under books.db.~3~
        std::vector<std::wstring> after; // the copies and folders, temporary files left out
        std::wstring recovered;          // the copy the capture became, if any
        std::string recoveredBytes;
        bool captureStays;
        bool removedAsNotWhole;
    } cases[] = {
        {"a new state takes the next number and rotates",
         "state 3",
         false,
         Whole,
         false,
         false,
         {L"books.db.~3~", L"books.db.~4~"},
         L"books.db.~3~",
         "state 3",
         false,
         false},
        {"an empty capture never takes a copy's place",
         "",
         false,
         Whole,
         false,
         false,
         {L"books.db.~2~", L"books.db.~3~"},
         L"",
         "",
         false,
         false},
        {"the newest copy's own state is no second copy",
         "state 2",
         true,
         Whole,
         false,
         false,
         {L"books.db.~2~", L"books.db.~3~"},
         L"",
         "",
         false,
         false},
        {"beside a newest copy that is not read nothing is rotated for it",
         "state 9",
         true,
         Whole,
         true,
         false,
         {L"books.db.~2~", L"books.db.~3~", L"books.db.~4~"},
         L"books.db.~3~",
         "state 9",
         false,
         false},
        {"a number held by a folder is skipped",
         "state 4",
         false,
         Whole,
         false,
         true,
         {L"books.db.~3~\\", L"books.db.~4~", L"books.db.~5~"},
         L"books.db.~4~",
         "state 4",
         false,
         false},
        {"a link under a capture's name is never placed",
         "state 3",
         false,
         Link,
         false,
         false,
         {L"books.db.~2~", L"books.db.~3~"},
         L"",
         "",
         true,
         false},
        {"bytes that are not the ones sealed are removed",
         "state 3",
         false,
         NotSealedBytes,
         false,
         false,
         {L"books.db.~2~", L"books.db.~3~"},
         L"",
         "",
         false,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLinkSeam seam;
        ASSERT_TRUE(seam.Active() && seam.SearchActive());
        const std::wstring base = root_ + L"\\recover" + std::to_wstring(n);
        const std::wstring data = base + L"\\books.db", history = base + L"\\__history";
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
        WriteAll(history + L"\\books.db.~1~", "state 1");
        WriteAll(history + L"\\books.db.~2~", "state 2");
        if (c.folderAt3)
            ASSERT_TRUE(CreateDirectoryW((history + L"\\books.db.~3~").c_str(), nullptr));
        Sleep(20);
        WriteAll(data, "the data file's state, later than every copy");

        // Left by a launch of this data file whose process has ended (this id, another creation time).
        TContentHasher hasher;
        const std::string sealed = c.make == NotSealedBytes ? std::string("state 0") : c.capture;
        hasher.Add(sealed.data(), sealed.size());
        const std::wstring captureName =
            CaptureFileName(TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), ThisProcessStart() - 1 - n, 1),
                            TCaptureSeal{hasher.Digest(), DataFileKey(AbsolutePath(data))});
        const std::wstring capture = history + L"\\" + captureName;
        WriteAll(capture, c.capture);
        if (c.newestTime) {
            FILETIME newest{};
            {
                const UniqueFileForTest file(history + L"\\books.db.~2~");
                ASSERT_TRUE(GetFileTime(file.h, nullptr, nullptr, &newest));
            }
            const UniqueFileForTest file(capture, FILE_WRITE_ATTRIBUTES);
            ASSERT_TRUE(SetFileTime(file.h, nullptr, nullptr, &newest));
        }
        if (c.make == Link)
            seam.Mark(capture, FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK);
        if (c.newestOnlineOnly)
            seam.Mark(history + L"\\books.db.~2~", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_OFFLINE, kCloudTag);
        ++n;

        TCopyStore store(data, L"", 2);
        ASSERT_EQ(store.Backup(), TBackupOutcome::Written) << GetLastError();
        std::vector<std::wstring> names = Names(history);
        const bool captureStays = std::find(names.begin(), names.end(), captureName) != names.end();
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::wstring& name) { return name.rfind(L"~qt", 0) == 0; }),
                    names.end());
        EXPECT_EQ(names, c.after);
        EXPECT_EQ(captureStays, c.captureStays);
        EXPECT_EQ(ReadAll(store.CopyPath()), "the data file's state, later than every copy");
        if (c.recovered.empty()) {
            EXPECT_TRUE(store.Recovered().empty());
        } else {
            EXPECT_EQ(store.Recovered(), std::vector<std::wstring>{history + L"\\" + c.recovered});
            EXPECT_EQ(ReadAll(history + L"\\" + c.recovered), c.recoveredBytes);
        }
        EXPECT_EQ(store.Unprovable(),
                  c.removedAsNotWhole ? std::vector<std::wstring>{capture} : std::vector<std::wstring>{});
    }
}

} // namespace
} // namespace quillet
