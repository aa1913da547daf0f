#include "../file_fixture.h"
#include "backup/file_bck_utils.h"
#include "backup/staged_file.h"
#include "backup/temp_name.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {
namespace {

class BackupStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-bck-");
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        data_ = root_ + L"\\books.db";
        WriteAll(data_, "current data");
        history_ = root_ + L"\\__history";
    }
    void TearDown() override { RemoveTree(root_); }

    // A copy in the history folder: suffix ".~3~" gives "books.db.~3~".
    std::wstring Copy(const std::wstring& suffix) const { return history_ + L"\\books.db" + suffix; }
    void MakeCopies(const std::vector<std::wstring>& suffixes)
    {
        CreateDirectoryW(history_.c_str(), nullptr);
        for (const auto& s : suffixes)
            WriteAll(Copy(s), "old " + std::string(s.begin(), s.end()));
    }
    std::vector<std::wstring> HistoryNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& n : Names(history_))
            names.push_back(n.substr(0, 8) == L"books.db" ? n.substr(8) : n);
        return names;
    }

    std::wstring root_, data_, history_;
};

TEST_F(BackupStore, FirstNumberedCopyCreatesTheHistoryFolder)
{
    std::wstring copyPath;
    ASSERT_TRUE(BackupFileEx(data_, copyPath, 8, L"", nullptr));
    EXPECT_EQ(copyPath, history_ + L"\\books.db.~1~");
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~1~"}));
    EXPECT_EQ(ReadAll(copyPath), "current data");
}

struct RotationCase {
    const char* what;
    std::vector<std::wstring> before;
    DWORD attributesOfFirst; // given to the first copy listed in before
    int backupCount;
    std::vector<std::wstring> after;
};

TEST_F(BackupStore, NumberingAndRotation)
{
    const RotationCase cases[] = {
        {"full folder rotates", {L".~1~", L".~2~", L".~3~"}, 0, 3, {L".~2~", L".~3~", L".~4~"}},
        {"lowered count deletes one per backup",
         {L".~1~", L".~2~", L".~3~", L".~4~", L".~5~", L".~6~", L".~7~", L".~8~"},
         0,
         3,
         {L".~2~", L".~3~", L".~4~", L".~5~", L".~6~", L".~7~", L".~8~", L".~9~"}},
        {"gaps", {L".~2~", L".~7~"}, 0, 2, {L".~7~", L".~8~"}},
        {"room left", {L".~1~", L".~2~"}, 0, 3, {L".~1~", L".~2~", L".~3~"}},
        {"a .bak is no copy: it neither counts nor blocks the rotation",
         {L".bak", L".~1~", L".~2~"},
         0,
         2,
         {L".bak", L".~2~", L".~3~"}},
        {"read-only lowest copy is rotated", {L".~1~", L".~2~"}, FILE_ATTRIBUTE_READONLY, 2, {L".~2~", L".~3~"}},
        {"hidden and system copies count",
         {L".~4~", L".~5~"},
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
         2,
         {L".~5~", L".~6~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        MakeCopies(c.before);
        if (c.attributesOfFirst) {
            ASSERT_TRUE(SetFileAttributesW(Copy(c.before.front()).c_str(), c.attributesOfFirst));
        }
        std::wstring copyPath;
        EXPECT_TRUE(BackupFileEx(data_, copyPath, c.backupCount, L"", nullptr));
        EXPECT_EQ(copyPath, Copy(c.after.back()));
        EXPECT_EQ(ReadAll(copyPath), "current data");
        EXPECT_EQ(HistoryNames(), c.after);
    }
}

TEST_F(BackupStore, SubFolderMatchingThePatternDoesNotCount)
{
    MakeCopies({L".~1~", L".~2~"});
    ASSERT_TRUE(CreateDirectoryW(Copy(L".~9~").c_str(), nullptr));
    EXPECT_TRUE(BackupFile(data_, 3, L""));
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~1~", L".~2~", L".~3~", L".~9~\\"}));

    // The list is not cleared, and every copy found goes in at the top.
    std::vector<std::wstring> list{L"kept"};
    ListBackups(data_, list, L"", 3);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.back(), L"kept");
    std::sort(list.begin(), list.end() - 1);
    const std::wstring h = history_ + L"\\";
    EXPECT_EQ(list,
              (std::vector<std::wstring>{h + L"books.db.~1~", h + L"books.db.~2~", h + L"books.db.~3~", L"kept"}));
}

TEST_F(BackupStore, ListingShowsHiddenAndReadOnlyCopiesAndTouchesNothing)
{
    MakeCopies({L".~1~", L".~2~", L".bak"});
    SetFileAttributesW(Copy(L".~1~").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(Copy(L".~2~").c_str(), FILE_ATTRIBUTE_READONLY);
    std::wstring copyPath = L"stale";
    std::vector<std::wstring> list;
    EXPECT_TRUE(BackupFileEx(data_, copyPath, 1, L"", &list));
    EXPECT_EQ(copyPath, L"");
    std::sort(list.begin(), list.end());
    // The numbered list holds numbered copies only.
    EXPECT_EQ(list, (std::vector<std::wstring>{Copy(L".~1~"), Copy(L".~2~")}));
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".bak", L".~1~", L".~2~"}));

    // Without copies: nothing listed, false, and no history folder is created.
    RemoveTree(history_);
    list.clear();
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 1, L"", &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(Exists(history_));
}

// A data file that is gone (deleted, or lost by a program while saving) still has its copies: they are
// listed, so that it can be restored; nothing is written.
TEST_F(BackupStore, MissingDataFileListsItsCopiesAndWritesNothing)
{
    MakeCopies({L".~1~"});
    WriteAll(data_ + L".bak", "old");
    ASSERT_TRUE(DeleteFileW(data_.c_str()));
    for (int count : {0, 3}) {
        std::vector<std::wstring> list;
        ListBackups(data_, list, L"", count);
        EXPECT_EQ(list, std::vector<std::wstring>{count ? Copy(L".~1~") : data_ + L".bak"}) << count;
        std::wstring copyPath = L"stale";
        EXPECT_FALSE(BackupFileEx(data_, copyPath, count, root_ + L"\\dest", nullptr)) << count;
        EXPECT_EQ(copyPath, L"") << count;
    }
    EXPECT_FALSE(Exists(root_ + L"\\dest"));
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~1~"}));

    // A folder is no data file.
    EXPECT_FALSE(BackupFile(history_, 0, L""));
    EXPECT_FALSE(Exists(history_ + L".bak"));
}

TEST_F(BackupStore, SimpleCopyWithDestination)
{
    const std::wstring dest = root_ + L"\\safe\\deep";
    std::wstring copyPath;
    ASSERT_TRUE(BackupFileEx(data_, copyPath, 0, dest, nullptr));
    EXPECT_EQ(copyPath, dest + L"\\books.db.bak");
    EXPECT_EQ(ReadAll(copyPath), "current data");

    // Refreshed on every backup, also when the old copy is read-only, hidden and system; the new copy takes the
    // data file's attributes. Wine's replacing move ignores read-only, so this passes there also when nothing takes
    // the attributes off first: that step shows in the failed refresh below, through the old copy's change time.
    WriteAll(data_, "newer data");
    ASSERT_TRUE(
        SetFileAttributesW(copyPath.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_TRUE(BackupFile(data_, 0, dest + L"\\"));
    EXPECT_EQ(ReadAll(copyPath), "newer data");
    EXPECT_EQ(GetFileAttributesW(copyPath.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    EXPECT_EQ(Names(dest), (std::vector<std::wstring>{L"books.db.bak"}));

    std::vector<std::wstring> list;
    ListBackups(data_, list, dest, 0);
    EXPECT_EQ(list, (std::vector<std::wstring>{copyPath}));
}

TEST_F(BackupStore, AFailedRefreshGivesTheOldCopyBackItsBytesAndAttributes)
{
    const std::wstring bak = data_ + L".bak";
    WriteAll(bak, "old copy");
    const DWORD blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(bak.c_str(), blocking));
    // A handle open on the old copy makes the replacing move fail, after the attributes were taken off.
    const HANDLE open = CreateFileW(bak.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    // Taking the attributes off and giving them back leaves them as they were, but moves the file's change time:
    // under Wine, whose move replaces read-only files, that is the one trace of the clearance before the move.
    const auto changeTime = [&] {
        FILE_BASIC_INFO info{};
        return GetFileInformationByHandleEx(open, FileBasicInfo, &info, sizeof(info)) ? info.ChangeTime.QuadPart : 0;
    };
    const LONGLONG changedBefore = changeTime();
    ASSERT_NE(changedBefore, 0);
    Sleep(50); // past the file system's clock step
    const bool done = BackupFile(data_, 0, L"");
    const LONGLONG changedAfter = changeTime();
    CloseHandle(open);
    EXPECT_FALSE(done);
    EXPECT_GT(changedAfter, changedBefore) << "the old copy's attributes were not taken off before the move";
    EXPECT_EQ(GetFileAttributesW(bak.c_str()) & blocking, blocking);
    EXPECT_EQ(ReadAll(bak), "old copy");
    EXPECT_EQ(Names(root_), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));
    SetFileAttributesW(bak.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(BackupStore, SimpleCopyBesideTheDataFile)
{
    EXPECT_TRUE(BackupFile(data_, -1, L""));
    EXPECT_EQ(ReadAll(data_ + L".bak"), "current data");
    std::wstring copyPath;
    EXPECT_TRUE(SimpleBackup(data_, copyPath, L"", true));
    EXPECT_EQ(copyPath, data_ + L".bak");
}

TEST_F(BackupStore, ReadOnlyDataFileNeverBlocksTheNextCopy)
{
    // The copies take the data file's attributes; the next backups must still rotate and refresh. The
    // data file changes before each backup (an unchanged one makes no copy).
    int state = 0;
    const auto change = [&] {
        SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteAll(data_, "state " + std::to_string(++state));
        ASSERT_TRUE(SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_READONLY));
    };
    for (int i = 0; i < 3; ++i) {
        change();
        EXPECT_TRUE(BackupFile(data_, 2, L"")) << i;
    }
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~2~", L".~3~"}));
    change();
    EXPECT_TRUE(BackupFile(data_, 0, L""));
    change();
    EXPECT_TRUE(BackupFile(data_, 0, L""));
    EXPECT_EQ(ReadAll(data_ + L".bak"), "state 5");
    SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(BackupStore, FailedCopyKeepsEveryOldCopy)
{
    MakeCopies({L".~1~", L".~2~", L".~3~"});
    WriteAll(data_ + L".bak", "old bak");
    // Nobody may read the data file while this handle is open: both copies fail.
    const HANDLE lock = CreateFileW(data_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    std::wstring copyPath;
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 3, L"", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(copyPath, Copy(L".~4~"));
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~1~", L".~2~", L".~3~"}));
    EXPECT_EQ(ReadAll(Copy(L".~1~")), "old .~1~");

    EXPECT_FALSE(BackupFileEx(data_, copyPath, 0, L"", nullptr));
    EXPECT_EQ(copyPath, data_ + L".bak");
    EXPECT_EQ(ReadAll(data_ + L".bak"), "old bak");
    CloseHandle(lock);
    EXPECT_EQ(Names(root_), (std::vector<std::wstring>{L"__history\\", L"books.db", L"books.db.bak"}));
}

TEST_F(BackupStore, DestinationThatIsAFile)
{
    const std::wstring dest = root_ + L"\\blocker";
    WriteAll(dest, "a file");
    std::wstring copyPath;
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 5, dest, nullptr));
    EXPECT_EQ(copyPath, dest + L"\\books.db.~1~");
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 0, dest, nullptr));
    EXPECT_EQ(copyPath, dest + L"\\books.db.bak");
    EXPECT_EQ(ReadAll(dest), "a file");
}

TEST_F(BackupStore, HighestPossibleNumberStopsTheBackup)
{
    MakeCopies({L".~5~", L".~2147483647~"});
    std::wstring copyPath;
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 2, L"", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ARITHMETIC_OVERFLOW));
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~2147483647~", L".~5~"}));
    EXPECT_EQ(ReadAll(Copy(L".~2147483647~")), "old .~2147483647~");
}

// A disk too small for the copy: the copy fails part-way and must leave nothing behind.
TEST_F(BackupStore, FullDiskLeavesOldCopiesAndNoPartialFile)
{
    wchar_t tiny[MAX_PATH] = {};
    ULARGE_INTEGER total{};
    if (!GetEnvironmentVariableW(L"QUILLET_TINY_DISK", tiny, MAX_PATH) ||
        !GetDiskFreeSpaceExW(tiny, nullptr, &total, nullptr) || total.QuadPart > 1024 * 1024)
        GTEST_SKIP() << "no tiny disk mounted (the harness mounts a 64 KiB tmpfs when run as root)";

    const std::wstring dest = std::wstring(tiny) + L"\\" + UniqueName(L"full-");
    ASSERT_TRUE(CreateDirectoryW(dest.c_str(), nullptr));
    WriteAll(dest + L"\\books.db.bak", "old bak");
    WriteAll(dest + L"\\books.db.~1~", "old 1");
    WriteAll(dest + L"\\books.db.~2~", "old 2");
    WriteAll(data_, std::string(200 * 1024, 'x'));

    std::wstring copyPath;
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 0, dest, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_FALSE(BackupFileEx(data_, copyPath, 2, dest, nullptr));
    EXPECT_EQ(copyPath, dest + L"\\books.db.~3~");
    EXPECT_EQ(Names(dest), (std::vector<std::wstring>{L"books.db.bak", L"books.db.~1~", L"books.db.~2~"}));
    EXPECT_EQ(ReadAll(dest + L"\\books.db.bak"), "old bak");
    EXPECT_EQ(ReadAll(dest + L"\\books.db.~1~"), "old 1");
    RemoveTree(dest);
}

bool IsTemporaryName(const std::wstring& name)
{
    return TemporaryFileOwner(name).has_value();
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

TEST_F(BackupStore, CaptureHoldsTheCopyUnderATemporaryNameAndFinishPutsItInPlaceFromAnotherFolder)
{
    MakeCopies({L".~1~", L".~2~"});
    TBackupInProgress backup;
    {
        // Relative data file and destination, read in the folder current at the capture.
        TCurrentFolder inRoot(root_);
        ASSERT_TRUE(backup.Capture(L"books.db", 2, L"__history"));
    }
    // Named in full: the folder current at the capture is no longer current when the journal names it.
    EXPECT_EQ(backup.CopyPath(), history_ + L"\\books.db.~3~");
    const auto captured = HistoryNames();
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[0], L".~1~");
    EXPECT_EQ(captured[1], L".~2~");
    ASSERT_TRUE(IsTemporaryName(captured[2])) << captured[2];
    EXPECT_EQ(ReadAll(history_ + L"\\" + captured[2]), "current data");
    // Once captured, the data file may change: the copy holds the state it had.
    WriteAll(data_, "changed by the program");

    {
        TCurrentFolder elsewhere(history_);
        ASSERT_TRUE(backup.Finish());
    }
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~2~", L".~3~"}));
    EXPECT_EQ(ReadAll(Copy(L".~3~")), "current data");
    EXPECT_EQ(Names(root_), (std::vector<std::wstring>{L"__history\\", L"books.db"}));
}

TEST_F(BackupStore, CaptureNeverFinishedChangesNothing)
{
    MakeCopies({L".~1~", L".~2~"});
    {
        TBackupInProgress backup;
        ASSERT_TRUE(backup.Capture(data_, 2, L""));
        ASSERT_EQ(HistoryNames().size(), 3u);
    }
    EXPECT_EQ(HistoryNames(), (std::vector<std::wstring>{L".~1~", L".~2~"}));
    TBackupInProgress notCaptured;
    EXPECT_FALSE(notCaptured.Finish());
}

TEST_F(BackupStore, EveryBackupRemovesLeftoversOfEndedProcessesInItsReceivingFolder)
{
    const DWORD ended = EndedProcessId();
    ASSERT_NE(ended, 0u);
    const std::wstring dest = root_ + L"\\dest";
    ASSERT_TRUE(CreateDirectoryW(dest.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(history_.c_str(), nullptr));
    const struct {
        const char* what;
        int count;
        std::wstring dest, folder;
    } cases[] = {
        {"numbered, history folder", 3, L"", history_},
        {"simple, destination", 0, dest, dest},
        {"simple, beside the data file", 0, L"", root_},
    };
    std::uint32_t serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring leftover = c.folder + L"\\" + TemporaryFileName(ThisHostTag(), ended, serial++);
        // This process still runs: its temporary file is in progress, never a leftover.
        const std::wstring inProgress =
            c.folder + L"\\" + TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), 0x4000 + serial);
        WriteAll(leftover, "partial");
        WriteAll(inProgress, "in progress");
        std::wstring copyPath;
        EXPECT_TRUE(BackupFileEx(data_, copyPath, c.count, c.dest, nullptr));
        EXPECT_FALSE(Exists(leftover));
        EXPECT_EQ(ReadAll(inProgress), "in progress");
        EXPECT_EQ(ReadAll(copyPath), "current data");
    }
}

} // namespace
} // namespace quillet
