#include "backup/backup_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

TEST(CopyNumberOfEntry, ReadsTheExtension)
{
    const struct {
        std::wstring name;
        std::int32_t number;
    } cases[] = {
        {L"books.db.~12~", 12},
        {L"books.db.~1~", 1},
        {L"books.db.bak", 0},
        {L"books.db.~x~", 0},
        {L"books.db.~-3~", -3},
        {L"books.db.~2147483647~", 2147483647},
        {L"books.db.~2147483648~", 0},
        {L"books.db.~~", 0},
        {L"books.db.~", 0},
        {L"books", 0},
        {L"books.db.", 0},
        {L"a.~7x", 7},
        // Only the first two characters and the last one are dropped, whatever they are.
        {L"a.x42z", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyNumberOfEntry(c.name), c.number) << c.name;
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

struct PlanCase {
    std::vector<std::wstring> entries;
    std::int32_t backupCount;
    std::int32_t newNumber; // 0: none
    std::int32_t lowest;
    bool rotate;
};

TEST(NumberingPlan, NewNumberAndRotation)
{
    const PlanCase cases[] = {
        {{}, 8, 1, INT32_MAX, false},
        {{L"b.~1~", L"b.~2~", L"b.~3~"}, 3, 4, 1, true},
        {{L"b.~3~", L"b.~1~", L"b.~2~"}, 4, 4, 1, false},
        {{L"b.~2~", L"b.~7~"}, 2, 8, 2, true},
        {{L"b.bak", L"b.~1~", L"b.~2~"}, 2, 3, 0, true},
        {{L"b.~2147483647~", L"b.~5~"}, 2, 0, 5, true},
    };
    for (const auto& c : cases) {
        TNumberingPlan plan;
        for (const auto& e : c.entries)
            plan.AddEntry(e);
        EXPECT_EQ(plan.NewNumber().value_or(0), c.newNumber) << c.entries.size();
        EXPECT_EQ(plan.Lowest(), c.lowest);
        EXPECT_EQ(plan.RotationDue(c.backupCount), c.rotate);
    }
}

} // namespace
} // namespace quillet
