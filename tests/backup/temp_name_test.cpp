#include "backup/temp_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(TemporaryFileName, ShortAndCarryingTheOwner)
{
    const struct {
        std::uint32_t host;
        std::uint32_t pid;
        std::uint32_t serial;
        std::wstring name;
    } cases[] = {
        {0x0a0b0c0d, 0x1234, 5, L"~qt0a0b0c0d1234-5"},
        {0, 0, 0, L"~qt000000000-0"},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, L"~qtffffffffffffffff-ffff"},
        // The serial wraps: a process never has 65,536 copies under way.
        {0x12345678, 0xABC, 0x10001, L"~qt12345678abc-1"},
    };
    for (const auto& c : cases) {
        const std::wstring name = TemporaryFileName(c.host, c.pid, c.serial);
        EXPECT_EQ(name, c.name);
        EXPECT_LE(name.size(), 24u) << name;
        EXPECT_EQ(name.find(L'.'), std::wstring::npos) << name;
        EXPECT_EQ(TemporaryFileOwner(name), (TTemporaryOwner{c.host, c.pid, std::nullopt})) << name;
    }
}

TEST(TemporaryFileName, CarryingTheOwnersCreationTimeAndACapturesSeal)
{
    const std::wstring name = TemporaryFileName(0x0a0b0c0d, 0x1234, 0x01db1234abcd5678u, 5);
    EXPECT_EQ(name, L"~qt0a0b0c0d1234-1db1234abcd5678-5");
    EXPECT_EQ(name.find(L'.'), std::wstring::npos);
    EXPECT_LE(TemporaryFileName(0xFFFFFFFF, 0xFFFFFFFF, UINT64_MAX, 0xFFFF).size(), 41u);
    EXPECT_EQ(TemporaryFileOwner(name), (TTemporaryOwner{0x0a0b0c0d, 0x1234, 0x01db1234abcd5678u}));
    EXPECT_FALSE(CaptureSealOf(name));
    // A name of 1.2.0 has no creation time.
    EXPECT_EQ(TemporaryFileOwner(L"~qt0a0b0c0d1234-5"), (TTemporaryOwner{0x0a0b0c0d, 0x1234, std::nullopt}));

    const TCaptureSeal seal{TDigest{0x1111222233334444u, 0xaaaabbbbccccddddu}, 0x0123456789abcdefu};
    const std::wstring capture = CaptureFileName(name, seal);
    EXPECT_EQ(capture, name + L"-aaaabbbbccccdddd11112222333344440123456789abcdef");
    EXPECT_EQ(capture.find(L'.'), std::wstring::npos);
    EXPECT_EQ(TemporaryFileOwner(capture), TemporaryFileOwner(name));
    EXPECT_EQ(CaptureSealOf(capture), std::optional<TCaptureSeal>(seal));
    // A seal cut short or too long is no seal, and the name no name of ours.
    for (const std::wstring& cut : {capture.substr(0, capture.size() - 1), capture + L"0", capture + L"-1"}) {
        EXPECT_FALSE(CaptureSealOf(cut)) << cut;
        EXPECT_FALSE(TemporaryFileOwner(cut)) << cut;
    }
}

TEST(DataFileKey, OnePathInAnyLetterCase)
{
    EXPECT_EQ(DataFileKey(L"C:\\Ledger\\books.db"), DataFileKey(L"c:\\LEDGER\\Books.DB"));
    EXPECT_NE(DataFileKey(L"C:\\Ledger\\books.db"), DataFileKey(L"C:\\Other\\books.db"));
}

TEST(TemporaryFileOwner, OnlyOurOwnNames)
{
    const wchar_t* others[] = {
        L"",
        L"~qt",
        L"~qt12",
        L"~qt-1",
        L"~qt12-",
        L"~qt12-1",             // no host tag (written by earlier versions)
        L"~qt0a0b0c0d-1",       // no process id
        L"~qt0a0b0c0d12-10000", // serial of five digits
        L"~qt0a0b0c0d012-1",    // a leading zero: never written
        L"~qt0a0b0c0d12-01",
        L"~qt0A0B0C0D12-1",        // upper case: never written
        L"~qt0a0b0c0d123456789-1", // more than 32 bits
        L"~qt0a0b0c0d12-1.tmp",
        L"~qt0a0b0c0d1g-1",
        L"books.db.~1~",
        L"~quillet-12-3-4.tmp",
        L"x~qt12-1",
    };
    for (const wchar_t* name : others)
        EXPECT_FALSE(TemporaryFileOwner(name).has_value()) << name;
}

TEST(HostTag, TheComputerNameWithoutLetterCase)
{
    EXPECT_EQ(HostTag(L"LEDGER-PC"), HostTag(L"ledger-pc"));
    EXPECT_NE(HostTag(L"LEDGER-PC"), HostTag(L"LEDGER-PC2"));
    EXPECT_NE(HostTag(L"AB"), HostTag(L"BA"));
    // FNV-1a over the UTF-16 code units, low byte first: one fixed value per name on every build.
    EXPECT_EQ(HostTag(L""), 2166136261u);
    EXPECT_EQ(HostTag(L"A"), 0x6AD58324u);
}

} // namespace
} // namespace quillet
