// Fingerprints on real files under Wine: kept after a copy and after a byte compare that proves
// equality, used to decide an unchanged data file without reading its copy, never trusted for a copy
// that is no longer the file hashed, and never in the way of a copy the data file needs.
#include "../file_fixture.h"
#include "backup/copy_store.h"
#include "backup/fingerprint_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

class FingerprintStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-prints-");
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        data_ = root_ + L"\\books.db";
        history_ = root_ + L"\\__history";
        prints_ = root_ + L"\\local\\Quillet\\fingerprints.txt";
        WriteAll(data_, std::string(300000, 'a') + "current data");
        ObserveContentReads([this](const std::wstring& path) { reads_.push_back(Name(path)); });
    }
    void TearDown() override
    {
        ObserveContentReads(nullptr);
        RemoveTree(root_);
    }

    static std::wstring Name(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

    // One backup as the launch and Backup now make it, fingerprints kept in prints_ or not at all.
    TBackupOutcome Backup(int count, bool withPrints = true)
    {
        TCopyStore store(data_, L"", count);
        if (withPrints)
            store.KeepFingerprintsIn(prints_);
        reads_.clear();
        return store.Backup();
    }

    std::vector<TFingerprint> Kept() const { return TFingerprintFile(prints_).Load(); }

    static FILETIME LastWrite(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }
    static void SetLastWrite(const std::wstring& path, const FILETIME& time)
    {
        const HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
        CloseHandle(h);
    }
    // Other bytes of the same size in place of the file's, its last-write time set back.
    static void RewriteKeepingTime(const std::wstring& path, char first)
    {
        const FILETIME time = LastWrite(path);
        std::string bytes = ReadAll(path);
        bytes[0] = first;
        WriteAll(path, bytes);
        SetLastWrite(path, time);
    }

    std::wstring root_, data_, history_, prints_;
    std::vector<std::wstring> reads_;
};

TEST_F(FingerprintStore, TheFileSystemHereVouchesForItsFiles)
{
    // The cases below need stamps that can vouch; without them every decision is a byte compare.
    ASSERT_TRUE(TrustedStampOf(data_)) << "no trusted stamp under this Wine";
}

TEST_F(FingerprintStore, AnUnchangedDataFileWithAFingerprintIsDecidedWithoutReadingTheCopy)
{
    struct Case {
        const char* what;
        int count;
        std::wstring copy;
    };
    const Case cases[] = {{"numbered copies", 3, history_ + L"\\books.db.~1~"},
                          {"the simple copy", 0, data_ + L".bak"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(prints_.c_str());
        ASSERT_EQ(Backup(c.count), TBackupOutcome::Written);
        // The copy's fingerprint came with the copy, hashed as it was written: nothing read it again.
        EXPECT_EQ(reads_, std::vector<std::wstring>{});
        const std::vector<TFingerprint> kept = Kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(lstrcmpiW(kept[0].path.c_str(), c.copy.c_str()), 0) << kept[0].path;

        EXPECT_EQ(Backup(c.count), TBackupOutcome::Unchanged);
        EXPECT_EQ(reads_, std::vector<std::wstring>{L"books.db"}) << "the copy was read";
    }
}

TEST_F(FingerprintStore, AByteCompareThatProvesEqualityKeepsTheCopysFingerprint)
{
    // Copies made without fingerprints (an earlier version, or no local folder).
    ASSERT_EQ(Backup(3, false), TBackupOutcome::Written);
    ASSERT_TRUE(Kept().empty());

    EXPECT_EQ(Backup(3), TBackupOutcome::Unchanged);
    // Both compared, then the copy read once more for its fingerprint (from the cache).
    EXPECT_EQ(reads_, (std::vector<std::wstring>{L"books.db", L"books.db.~1~", L"books.db.~1~"}));
    ASSERT_EQ(Kept().size(), 1u);

    EXPECT_EQ(Backup(3), TBackupOutcome::Unchanged);
    EXPECT_EQ(reads_, std::vector<std::wstring>{L"books.db"});
    // A decision by the fingerprint keeps no new one.
    EXPECT_EQ(Names(history_), std::vector<std::wstring>{L"books.db.~1~"});
}

TEST_F(FingerprintStore, ACopyOpenForWritingIsNotVouchedForByItsStamp)
{
    // A program that has the copy open for writing may change its bytes before its times: the stamp
    // proves nothing then, and the fingerprint is not used.
    ASSERT_EQ(Backup(3), TBackupOutcome::Written);
    const std::wstring copy = history_ + L"\\books.db.~1~";
    const HANDLE writer = CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TFingerprintFile(prints_).Judge(data_, ReadAll(data_).size(), copy, nullptr, nullptr),
              TPrintVerdict::Unknown);
    CloseHandle(writer);
    EXPECT_EQ(TFingerprintFile(prints_).Judge(data_, ReadAll(data_).size(), copy, nullptr, nullptr),
              TPrintVerdict::Same);
}

TEST_F(FingerprintStore, ACopyThatIsNoLongerTheFileHashedFallsBackToTheBytes)
{
    struct Case {
        const char* what;
        void (*replace)(const std::wstring& copy, const std::wstring& root);
    };
    const Case cases[] = {
        {"rewritten in place, its time set back (same index, new change time)",
         [](const std::wstring& copy, const std::wstring&) { RewriteKeepingTime(copy, 'x'); }},
        {"replaced by another file of the same size and time (new index)",
         [](const std::wstring& copy, const std::wstring& root) {
             const std::wstring other = root + L"\\other";
             std::string bytes = ReadAll(copy);
             bytes[0] = 'y';
             WriteAll(other, bytes);
             SetLastWrite(other, LastWrite(copy));
             ASSERT_TRUE(MoveFileExW(other.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
         }},
    };
    const std::wstring copy = history_ + L"\\books.db.~1~";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        DeleteFileW(prints_.c_str());
        ASSERT_EQ(Backup(3), TBackupOutcome::Written);
        ASSERT_EQ(Kept().size(), 1u);
        c.replace(copy, root_);
        ASSERT_TRUE(ReadAll(copy) != ReadAll(data_));

        // The fingerprint still names the data file's bytes; the copy does not hold them any more.
        EXPECT_EQ(Backup(3), TBackupOutcome::Written);
        EXPECT_EQ(reads_.size() >= 2 ? reads_[1] : L"", L"books.db.~1~") << "the copy was not compared";
        EXPECT_TRUE(ReadAll(history_ + L"\\books.db.~2~") == ReadAll(data_)) << "the new copy holds other bytes";
    }
}

TEST_F(FingerprintStore, ADataFileChangedWithItsTimeKeptGetsItsCopy)
{
    for (const bool withPrints : {true, false}) {
        SCOPED_TRACE(withPrints ? "with a fingerprint" : "without");
        RemoveTree(history_);
        DeleteFileW(prints_.c_str());
        WriteAll(data_, std::string(300000, 'a') + "current data");
        ASSERT_EQ(Backup(3, withPrints), TBackupOutcome::Written);
        RewriteKeepingTime(data_, 'z');

        EXPECT_EQ(Backup(3, withPrints), TBackupOutcome::Written);
        EXPECT_TRUE(ReadAll(history_ + L"\\books.db.~2~") == ReadAll(data_)) << "the new copy holds other bytes";
        // With the fingerprint the data file's hash alone tells the difference.
        if (withPrints)
            EXPECT_EQ(reads_.front(), L"books.db");
        // Without it the bytes are compared; the new copy itself is never read.
        const std::vector<std::wstring> read = withPrints ? std::vector<std::wstring>{L"books.db"}
                                                          : std::vector<std::wstring>{L"books.db", L"books.db.~1~"};
        EXPECT_EQ(reads_, read);
    }
}

TEST_F(FingerprintStore, ABrokenFingerprintFileIsIgnoredAndWrittenAnew)
{
    struct Case {
        const char* what;
        std::string (*spoil)(const std::string& text);
    };
    const Case cases[] = {
        {"cut short", [](const std::string& text) { return text.substr(0, text.size() - 7); }},
        {"another file's bytes", [](const std::string&) { return std::string("\xFF\xFE<html>\0\0", 11); }},
        {"empty", [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(history_);
        DeleteFileW(prints_.c_str());
        ASSERT_EQ(Backup(3), TBackupOutcome::Written);
        WriteAll(prints_, c.spoil(ReadAll(prints_)));

        EXPECT_EQ(Backup(3), TBackupOutcome::Unchanged);
        EXPECT_EQ(reads_, (std::vector<std::wstring>{L"books.db", L"books.db.~1~", L"books.db.~1~"}));
        EXPECT_EQ(Kept().size(), 1u);
    }
}

TEST_F(FingerprintStore, FingerprintsOfCopiesThatAreGoneAreDropped)
{
    // Another data file's copy in the same folder, fingerprinted and then deleted by hand.
    const std::wstring other = root_ + L"\\other.db";
    WriteAll(other, "other data");
    TCopyStore otherStore(other, L"", 3);
    otherStore.KeepFingerprintsIn(prints_);
    ASSERT_EQ(otherStore.Backup(), TBackupOutcome::Written);
    ASSERT_EQ(Kept().size(), 1u);
    ASSERT_TRUE(DeleteFileW((history_ + L"\\other.db.~1~").c_str()));

    for (const char* state : {"state 1", "state 2", "state 3"}) {
        WriteAll(data_, state);
        ASSERT_EQ(Backup(2), TBackupOutcome::Written);
    }
    EXPECT_EQ(Names(history_), (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~"}));
    const std::vector<TFingerprint> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Name(kept[0].path), L"books.db.~3~");
}

TEST_F(FingerprintStore, AFileIsHashedWholeAndInOrderWhateverItsSizeInPieces)
{
    // Files of whole pieces and parts of pieces: each hashed as the same bytes in memory are. A file that
    // is not the size it was taken for is no hash.
    const std::uint64_t piece = kHashPieceBytes;
    const std::wstring file = root_ + L"\\pieces.bin";
    for (const std::uint64_t size :
         {std::uint64_t{0}, std::uint64_t{1}, piece - 1, piece, piece + 1, 3 * piece, 4 * piece + 12345}) {
        SCOPED_TRACE(size);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        unsigned x = static_cast<unsigned>(size) + 1;
        for (char& b : bytes)
            b = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        WriteAll(file, bytes);
        TContentHasher memory;
        memory.Add(bytes.data(), bytes.size());

        TDigest digest;
        ASSERT_EQ(HashFile(file, size, digest, nullptr, nullptr), THashEnd::Done);
        EXPECT_EQ(digest, memory.Digest());
        TDigest none;
        EXPECT_EQ(HashFile(file, size + 1, none, nullptr, nullptr), THashEnd::Failed) << "the file is shorter";
        if (size > 0) {
            EXPECT_EQ(HashFile(file, size - 1, none, nullptr, nullptr), THashEnd::Failed) << "the file is longer";
        }
    }
}

TEST_F(FingerprintStore, AHashCancelledByItsProgressEndsCancelled)
{
    const std::wstring file = root_ + L"\\pieces.bin";
    const std::uint64_t size = 3 * std::uint64_t{kHashPieceBytes} + 7;
    WriteAll(file, std::string(static_cast<std::size_t>(size), 'x'));
    struct Seen {
        int calls = 0;
    } seen;
    const LPPROGRESS_ROUTINE cancelSecond = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                                               HANDLE, HANDLE, LPVOID data) -> DWORD {
        return ++static_cast<Seen*>(data)->calls == 2 ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
    };
    TDigest digest;
    EXPECT_EQ(HashFile(file, size, digest, cancelSecond, &seen), THashEnd::Cancelled);
    EXPECT_EQ(seen.calls, 2);
}

} // namespace
} // namespace quillet
