/*
 * Tests the free-space rules for a new copy. CopyReserve holds back 5 % of the volume, capped at 1
 * GiB. CopyLeavesReserve accepts a copy only if that reserve is still free after it.
 * ReceivingFolder picks the folder that copies go to.
 */
#include "backup/free_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillet {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(FreeSpace, TheReserveIsFivePercentUpToOneGiB)
{
    EXPECT_EQ(CopyReserve(0), 0u);
    // 5 % of 65536 is 3276.8, which the reserve rounds down.
    EXPECT_EQ(CopyReserve(64 * 1024), 3276u);
    EXPECT_EQ(CopyReserve(10 * kGiB), 512 * kMiB);
    EXPECT_EQ(CopyReserve(20 * kGiB), kGiB);
    EXPECT_EQ(CopyReserve(2000 * kGiB), kGiB);
}

TEST(FreeSpace, ACopyMustLeaveTheReserve)
{
    // On a 1 GiB volume the reserve is 51.2 MiB, so 62 − 10 leaves 52 MiB, which is enough, while
    // 61 − 10 leaves 51 MiB, which is too little.
    const struct {
        std::uint64_t copy, free, volume;
        bool leaves;
    } cases[] = {
        {100 * kMiB, 2 * kGiB, 500 * kGiB, true}, {kGiB, 2 * kGiB, 500 * kGiB, true}, // exactly the reserve is left
        {kGiB + 1, 2 * kGiB, 500 * kGiB, false},                                      // one byte less
        {3 * kGiB, 2 * kGiB, 500 * kGiB, false},                                      // does not fit at all
        {10 * kMiB, 62 * kMiB, kGiB, true},                                           // small volume: 5 % is 51.2 MiB
        {10 * kMiB, 61 * kMiB, kGiB, false},      {0, 0, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyLeavesReserve(c.copy, c.free, c.volume), c.leaves) << c.copy << " " << c.free;
}

TEST(FreeSpace, TheReceivingFolderFollowsTheCount)
{
    // A count of 0 keeps copies beside the data file and a nonzero count puts them in __history; a
    // named folder wins either way, ending in a backslash.
    EXPECT_EQ(ReceivingFolder(L"C:\\Data\\books.db", 0, L""), L"C:\\Data\\");
    EXPECT_EQ(ReceivingFolder(L"C:\\Data\\books.db", 0, L"E:\\Copies"), L"E:\\Copies\\");
    EXPECT_EQ(ReceivingFolder(L"C:\\Data\\books.db", 3, L""), L"C:\\Data\\__history\\");
    EXPECT_EQ(ReceivingFolder(L"C:\\Data\\books.db", 3, L"E:\\Copies"), L"E:\\Copies\\");
}

} // namespace
} // namespace quillet
