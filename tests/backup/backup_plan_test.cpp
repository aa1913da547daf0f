#include "backup/backup_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// Only "<data file name>.~N~" with N from 1 to 2147483647, written as the store writes it, is a copy;
// every other name the "<name>.*" search finds is none (0 here).
TEST(CopyNumberOf, OnlyExactCopyNamesCount)
{
    const struct {
        std::wstring name;
        std::int32_t number;
    } cases[] = {
        {L"books.db.~12~", 12},
        {L"books.db.~1~", 1},
        {L"BOOKS.DB.~3~", 3}, // the file system ignores letter case
        {L"books.db.bak", 0},
        {L"books.db.~x~", 0},
        {L"books.db.~-3~", 0},
        {L"books.db.~+3~", 0},
        {L"books.db.~0~", 0},
        {L"books.db.~07~", 0},
        {L"books.db.~2147483647~", 2147483647},
        {L"books.db.~2147483648~", 0},
        {L"books.db.~99999999999~", 0},
        {L"books.db.~~", 0},
        {L"books.db.~", 0},
        {L"books.db", 0},
        {L"books.db.", 0},
        {L"books.db.txt", 0},
        {L"books.db.~7x", 0},
        {L"books.db.x42z", 0},
        {L"books.db.~1~.~2~", 0},
        {L"books.db.old.~4~", 0},
        {L"books.~4~", 0},
        {L"ebooks.db.~4~", 0},
        {L"books.db.~ 4~", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyNumberOf(c.name, L"books.db").value_or(0), c.number) << c.name;
    // "books" and "books.db" share a folder: each has its own copies.
    EXPECT_FALSE(CopyNumberOf(L"books.db.~4~", L"books").has_value());
    EXPECT_EQ(CopyNumberOf(L"books.~4~", L"books"), 4);
}

TEST(CopyPaths, SimpleHistoryNumberedAndPattern)
{
    EXPECT_EQ(SimpleCopyPath(L"D:\\Ledger\\books.db", L""), L"D:\\Ledger\\books.db.bak");
    EXPECT_EQ(SimpleCopyPath(L"D:\\Ledger\\books.db", L"E:\\Safe"), L"E:\\Safe\\books.db.bak");
    EXPECT_EQ(SimpleCopyPath(L"D:\\Ledger\\books.db", L"E:\\Safe\\"), L"E:\\Safe\\books.db.bak");
    EXPECT_EQ(HistoryFolder(L"D:\\Ledger\\books.db", L""), L"D:\\Ledger\\__history\\");
    EXPECT_EQ(HistoryFolder(L"books.db", L""), L"__history\\");
    EXPECT_EQ(HistoryFolder(L"D:books.db", L""), L"D:__history\\");
    EXPECT_EQ(HistoryFolder(L"D:\\Ledger\\books.db", L"E:\\H"), L"E:\\H\\");
    EXPECT_EQ(NumberedCopyPath(L"E:\\H\\", L"D:\\Ledger\\books.db", 9), L"E:\\H\\books.db.~9~");
    EXPECT_EQ(NumberedCopyPath(L"E:\\H\\", L"books.db", -2), L"E:\\H\\books.db.~-2~");
    EXPECT_EQ(HistorySearchPattern(L"E:\\H\\", L"D:\\Ledger\\books.db"), L"E:\\H\\books.db.*");
}

std::vector<TCopyEntry> Entries(const std::vector<std::wstring>& names)
{
    std::vector<TCopyEntry> entries;
    for (const auto& n : names)
        entries.push_back({n});
    return entries;
}

std::vector<std::int32_t> Numbers(const std::vector<TCopyEntry>& copies)
{
    std::vector<std::int32_t> numbers;
    for (const auto& c : copies)
        numbers.push_back(c.number);
    return numbers;
}

TEST(NumberedCopies, OnlyCopiesNewestFirstByNumber)
{
    // In the order NTFS lists them: "~10~" before "~1~".
    const auto copies = NumberedCopies(
        Entries({L"b.~10~", L"b.~11~", L"b.~12~", L"b.~1~", L"b", L"b.bak", L"b.~2~", L"b.~x~", L"b.txt", L"b.~9~"}),
        L"b");
    EXPECT_EQ(Numbers(copies), (std::vector<std::int32_t>{12, 11, 10, 9, 2, 1}));
    EXPECT_EQ(copies.front().name, L"b.~12~");
}

struct PlanCase {
    std::vector<std::wstring> entries;
    std::int32_t backupCount;
    std::int32_t newNumber; // 0: none
    std::int32_t lowest;    // what rotation gives up once the new copy is in place; 0: nothing
};

TEST(NumberingPlan, NewNumberAndRotation)
{
    const PlanCase cases[] = {
        {{}, 8, 1, 0},
        {{L"b.~1~", L"b.~2~", L"b.~3~"}, 3, 4, 1},
        {{L"b.~3~", L"b.~1~", L"b.~2~"}, 4, 4, 0},
        {{L"b.~2~", L"b.~7~"}, 2, 8, 2},
        // Names that are no copies neither number nor block the rotation.
        {{L"b.bak", L"b.~1~", L"b.~2~"}, 2, 3, 1},
        {{L"b", L"b.~x~", L"b.txt", L"b.~1~", L"b.~2~"}, 2, 3, 1},
        {{L"b.~2147483647~", L"b.~5~"}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.size());
        std::vector<TCopyEntry> copies = NumberedCopies(Entries(c.entries), L"b");
        const auto number = NextCopyNumber(copies);
        EXPECT_EQ(number.value_or(0), c.newNumber);
        if (!number)
            continue;
        // Rotation counts the copies there once the new one is in place.
        copies.push_back({L"b.~new~", *number});
        const auto victim = RotationVictim(copies, *number, c.backupCount);
        EXPECT_EQ(victim ? victim->number : 0, c.lowest);
    }
}

// A folder or a symbolic link under a copy's name is no copy: it is never the newest, never counted and
// never rotated, but the next copy never takes its name.
TEST(NumberingPlan, NamesHeldByAFolderOrALinkAreTakenButNoCopies)
{
    const struct {
        const char* what;
        std::vector<std::wstring> copies, held;
        std::int32_t backupCount;
        std::vector<std::int32_t> listed; // the copies, newest first
        std::int32_t newNumber;           // 0: none
        std::int32_t lowest;              // what rotation gives up; 0: nothing
    } cases[] = {
        {"a link alone", {}, {L"b.~1~"}, 1, {}, 2, 0},
        {"links above the highest copy", {L"b.~1~"}, {L"b.~2~", L"b.~3~"}, 1, {1}, 4, 1},
        {"a link far above is passed when reached", {L"b.~1~", L"b.~2~"}, {L"b.~5~"}, 2, {2, 1}, 3, 1},
        {"a link never counts toward the count", {L"b.~1~", L"b.~2~"}, {L"b.~3~", L"b.~4~"}, 3, {2, 1}, 5, 0},
        {"a held name that is no copy's", {L"b.~1~"}, {L"b.bak", L"b.~01~"}, 1, {1}, 2, 1},
        {"the last number held", {L"b.~2147483646~"}, {L"b.~2147483647~"}, 1, {2147483646}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TCopyEntry> found = Entries(c.copies);
        for (const auto& name : c.held)
            found.push_back({name, 0, 0, 0, true});
        std::vector<std::int32_t> taken;
        std::vector<TCopyEntry> copies = NumberedCopies(found, L"b", &taken);
        EXPECT_EQ(Numbers(copies), c.listed);
        const auto number = NextCopyNumber(copies, 1, taken);
        EXPECT_EQ(number.value_or(0), c.newNumber);
        if (!number)
            continue;
        copies.push_back({L"b.~new~", *number});
        const auto victim = RotationVictim(copies, *number, c.backupCount);
        EXPECT_EQ(victim ? victim->number : 0, c.lowest);
    }
    // A finish whose number was taken meanwhile passes held names too.
    EXPECT_EQ(NextCopyNumber(NumberedCopies(Entries({L"b.~7~"}), L"b"), 8, {8, 9}), 10);
}

TEST(NumberingPlan, AFinishAfterAnotherLaunchTookTheNumber)
{
    // Capture chose 9; another launch put its 9 in place first: the next free number above both.
    const auto copies = NumberedCopies(Entries({L"b.~7~", L"b.~8~", L"b.~9~"}), L"b");
    EXPECT_EQ(NextCopyNumber(copies, 10), 10);
    EXPECT_EQ(NextCopyNumber(NumberedCopies(Entries({L"b.~3~"}), L"b"), 10), 10);
    EXPECT_EQ(NextCopyNumber(copies, 2), 10);

    // Copies 1 to 9 and our 10 with a count of 8: the others are 9, one (the lowest) goes.
    auto all = NumberedCopies(
        Entries({L"b.~1~", L"b.~2~", L"b.~3~", L"b.~4~", L"b.~5~", L"b.~6~", L"b.~7~", L"b.~8~", L"b.~9~", L"b.~10~"}),
        L"b");
    EXPECT_EQ(RotationVictim(all, 10, 8)->number, 1);
    // A copy newer than ours is never given up for it.
    EXPECT_FALSE(RotationVictim(NumberedCopies(Entries({L"b.~5~", L"b.~6~"}), L"b"), 4, 1).has_value());
}

// Times that may hold one state, so that the bytes decide: FAT's 2-second steps, and FAT's local time
// read after a daylight-saving or time-zone shift (whole quarter hours up to a day).
TEST(EmptyKeepsCopies, AnEmptyStateNeverTakesTheNewestCopysPlace)
{
    const auto copyOf = [](std::uint64_t size) { return std::optional<TCopyEntry>(TCopyEntry{L"b.~4~", 4, size, 0}); };
    const struct {
        std::uint64_t stateSize;
        std::optional<TCopyEntry> newest;
        bool kept;
    } cases[] = {
        {0, copyOf(1), true},          // an emptied data file over good copies
        {0, copyOf(5'000'000), true},  //
        {0, std::nullopt, false},      // no copy yet: copied as any other state
        {0, copyOf(0), false},         // an empty copy holds nothing to lose
        {1, copyOf(5'000'000), false}, // a small state is still a state
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmptyKeepsCopies(c.stateSize, c.newest), c.kept)
            << c.stateSize << " over " << (c.newest ? std::to_string(c.newest->size) : "none");
}

TEST(OnlineOnly, TheAttributesOfBytesThatAreElsewhere)
{
    EXPECT_TRUE(OnlineOnly(0x400000));          // recall on data access (Files On-Demand, online-only)
    EXPECT_TRUE(OnlineOnly(0x1000));            // offline
    EXPECT_TRUE(OnlineOnly(0x400000 | 0x20));   // with the archive bit
    EXPECT_FALSE(OnlineOnly(0x20 | 0x1 | 0x2)); // archive, read-only, hidden: the bytes are here
    EXPECT_FALSE(OnlineOnly(0x400));            // a reparse point alone (a pinned cloud file)
    EXPECT_FALSE(OnlineOnly(0));
}

TEST(NearlySameTime, TwoSecondsOrAShiftOfLocalTime)
{
    constexpr std::int64_t kSecond = 10'000'000;
    constexpr std::int64_t kMinute = 60 * kSecond;
    const struct {
        std::int64_t apart;
        bool same;
    } cases[] = {
        {0, true},
        {2 * kSecond, true},
        {2 * kSecond + 1, false},
        {-2 * kSecond, true},
        {60 * kMinute, true},               // daylight saving
        {-60 * kMinute, true},              // and back
        {60 * kMinute + 2 * kSecond, true}, // with FAT's 2-second steps
        {60 * kMinute - 2 * kSecond, true},
        {60 * kMinute + 3 * kSecond, false},
        {30 * kMinute, true}, // Lord Howe Island
        {45 * kMinute, true}, // Nepal
        {15 * kMinute, true},
        {7 * kMinute, false},
        {61 * kMinute, false},
        {24 * 60 * kMinute, true},
        {24 * 60 * kMinute + 2 * kSecond, true},
        {24 * 60 * kMinute + 15 * kMinute, false}, // a day and more: another state
        {48 * 60 * kMinute, false},
    };
    const std::uint64_t base = 133'000'000'000'000'000ull;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apart);
        const std::uint64_t other = static_cast<std::uint64_t>(static_cast<std::int64_t>(base) + c.apart);
        EXPECT_EQ(NearlySameTime(base, other), c.same);
        EXPECT_EQ(NearlySameTime(other, base), c.same);
    }
}

} // namespace
} // namespace quillet
