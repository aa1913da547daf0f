#include "backup/temp_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(TemporaryFileName, ShortAndCarryingTheOwner)
{
    const struct {
        std::uint32_t pid;
        std::uint32_t serial;
        std::wstring name;
    } cases[] = {
        {0x1234, 5, L"~qt1234-5"},
        {0, 0, L"~qt0-0"},
        {0xFFFFFFFF, 0xFFFF, L"~qtffffffff-ffff"},
        // The serial wraps: a process never has 65,536 copies under way.
        {0xABC, 0x10001, L"~qtabc-1"},
    };
    for (const auto& c : cases) {
        const std::wstring name = TemporaryFileName(c.pid, c.serial);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 16u) << name;
        EXPECT_EQ(name.find(L'.'), std::wstring::npos) << name;
        EXPECT_EQ(TemporaryFileOwner(name), c.pid) << name;
    }
}

TEST(TemporaryFileOwner, OnlyOurOwnNames)
{
    const wchar_t* others[] = {
        L"",
        L"~qt",
        L"~qt12",
        L"~qt-1",
        L"~qt12-",
        L"~qt12-10000",     // serial of five digits
        L"~qt012-1",        // a leading zero: never written
        L"~qt12-01",
        L"~qtABC-1",        // upper case: never written
        L"~qt123456789-1",  // more than 32 bits
        L"~qt12-1.tmp",
        L"~qt1g-1",
        L"books.db.~1~",
        L"~quillet-12-3-4.tmp",
        L"x~qt12-1",
    };
    for (const wchar_t* name : others)
        EXPECT_FALSE(TemporaryFileOwner(name).has_value()) << name;
}

} // namespace
} // namespace quillet
