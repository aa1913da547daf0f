// Fingerprints of copies, the portable part: the hash, the fingerprint file's text (a broken one
// counts as none), the match of a copy's present state, which stamps can vouch, and what is kept.
#include "backup/fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// Gives deterministic bytes where byte i is (7i + 3) mod 256, so i = 0 gives 3, i = 1 gives 10 and
// i = 37 gives 262 mod 256 = 6.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

// Feeds the whole string in one Add call; the piecewise run below must reach the same digest.
TDigest DigestOf(const std::string& bytes)
{
    TContentHasher hasher;
    hasher.Add(bytes.data(), bytes.size());
    return hasher.Digest();
}

// Expected values computed with the system's own libxxhash (XXH3_128bits) from the same bytes.
TEST(ContentHasher, GivesXxh3With128BitsWhateverThePieces)
{
    struct Case {
        std::string bytes;
        TDigest expected;
    };
    const Case cases[] = {
        {"", {0x6001c324468d497fULL, 0x99aa06d3014798d8ULL}},
        {"abc", {0x78af5f94892f3950ULL, 0x06b05ab6733a6185ULL}},
        {Pattern(100000), {0x0c056f6fcc340974ULL, 0xd9e155dd16e141d0ULL}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestOf(c.bytes), c.expected) << c.bytes.size() << " bytes";
        // Cut into uneven pieces, as reads of a file come.
        TContentHasher pieces;
        // Piece sizes grow as 1, 4, 13, 40, … at offsets 0, 1, 5, 18, …, and min() trims the last
        // piece, so "abc" goes in as "a" then "bc"; the empty string adds nothing, and a hasher
        // with no Add must still give the empty input's digest.
        for (std::size_t at = 0, step = 1; at < c.bytes.size(); at += step, step = step * 3 + 1)
            pieces.Add(c.bytes.data() + at, std::min(step, c.bytes.size() - at));
        EXPECT_EQ(pieces.Digest(), c.expected) << c.bytes.size() << " bytes in pieces";
    }
    // Flipping one bit of a single byte deep in the input must change the digest.
    std::string changed = Pattern(100000);
    changed[77777] ^= 1;
    EXPECT_NE(DigestOf(changed), DigestOf(Pattern(100000)));
}

// Every stamp and digest field moves with the seed, so two seeds differ in each field; with seed 1
// the file index ends in 43, which the 16-digit test searches for.
TFingerprint Print(std::wstring path, std::uint64_t seed)
{
    TFingerprint print;
    print.path = std::move(path);
    print.stamp = {1000 + seed, 133000000000000000ULL + seed, 0xA1B2C3D4u, 0x0001000000000042ULL + seed,
                   133000000000000123ULL + seed};
    print.digest = {0x0123456789ABCDEFULL ^ seed, 0xFEDCBA9876543210ULL + seed};
    return print;
}

// Compares path, stamp and digest pairwise in order, so the same prints in another order count as
// different.
bool SamePrints(const std::vector<TFingerprint>& a, const std::vector<TFingerprint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].stamp != b[i].stamp || a[i].digest != b[i].digest)
            return false;
    return true;
}

TEST(FingerprintFile, TextReadsBackAsWritten)
{
    // U+1F600 needs a surrogate pair in UTF-16, so the path's conversion to the file's UTF-8 text
    // and back is exercised beyond ASCII.
    std::vector<TFingerprint> prints = {Print(L"C:\\Data\\__history\\books.db.~3~", 1),
                                        Print(L"\\\\server\\share\\K\u00f6nig \u20ac \U0001F600.db.bak", 2),
                                        Print(L"D:\\x.~1~", 3)};
    // All-ones stamp fields and a digest with one all-ones half and one zero half check that no
    // number loses digits in the text.
    prints[2].stamp = {UINT64_MAX, UINT64_MAX, UINT32_MAX, UINT64_MAX, UINT64_MAX};
    // A 128-bit file id (ReFS) keeps both halves.
    prints[1].stamp.fileIdHigh = 0x00000000000000A5ULL;
    prints[2].digest = {UINT64_MAX, 0};
    const std::string text = FormatFingerprints(prints);
    const auto back = ParseFingerprints(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePrints(*back, prints)) << text;

    // An empty list reads back as an empty list, unlike a broken text, which yields no list at
    // all.
    const auto none = ParseFingerprints(FormatFingerprints({}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// A fingerprint with a 64-bit index is written as before (16 digits), so files kept by earlier versions
// still match on NTFS; a 128-bit id is written whole and read back whole.
TEST(FingerprintFile, TheFileIdTakesSixteenDigitsOrThirtyTwo)
{
    TFingerprint narrow = Print(L"C:\\h\\books.db.~3~", 1);
    TFingerprint wide = Print(L"C:\\h\\books.db.~4~", 1);
    wide.stamp.fileIdHigh = 0x0123456789ABCDEFULL;
    const std::string text = FormatFingerprints({narrow, wide});
    // The narrow index is written as 16 lowercase hex digits after the volume serial, and the wide
    // id as 32 digits with the upper half first.
    EXPECT_NE(text.find(" a1b2c3d4 0001000000000043 "), std::string::npos) << text;
    EXPECT_NE(text.find(" a1b2c3d4 0123456789abcdef0001000000000043 "), std::string::npos) << text;
    const auto back = ParseFingerprints(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].stamp, narrow.stamp);
    EXPECT_EQ((*back)[1].stamp, wide.stamp);
    // Two files that share the lower half are told apart by the upper one.
    EXPECT_NE((*back)[0].stamp, (*back)[1].stamp);
}

TEST(FingerprintFile, ABrokenFileCountsAsNone)
{
    const std::string good = FormatFingerprints({Print(L"C:\\h\\books.db.~3~", 1), Print(L"C:\\h\\a.~1~", 2)});
    ASSERT_TRUE(ParseFingerprints(good));
    const std::string first = "Quillet fingerprints 1\r\n";
    // Takes the first record line after the header, its CRLF included.
    const std::string line = good.substr(first.size(), good.find("\r\n", first.size()) + 2 - first.size());
    // The 32 hex digits of the 128-bit digest and a space open each record, so the size field
    // starts at offset 33, where the cases below splice.
    ASSERT_EQ(line.find(' '), 32u) << line;
    // 18446744073709551616 is 2^64, one past the largest 64-bit value; "\xC3" is a UTF-8 lead byte
    // with nothing after it; "\xED\xA0\x80" is the UTF-8 form of the surrogate U+D800; the
    // line-end case puts a bare LF after the header.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another format", "Quillet fingerprints 2\r\n" + line},
        {"no first line", line},
        {"cut short in its last line", good.substr(0, good.size() - 5)},
        {"without its last line end", good.substr(0, good.size() - 2)},
        {"a digest one digit short", first + line.substr(1)},
        {"a digest in capitals", first + "ABCDEF" + line.substr(6)},
        {"a field missing", first + line.substr(0, line.find(' ', 33)) + "\r\n"},
        {"no path", first + line.substr(0, line.rfind(' ') + 1) + "\r\n"},
        {"a size that is no number", first + line.substr(0, 33) + "1x" + line.substr(line.find(' ', 33))},
        {"a size past 64 bits", first + line.substr(0, 33) + "18446744073709551616" + line.substr(line.find(' ', 33))},
        {"a path that is no UTF-8", first + line.substr(0, line.size() - 3) + "\xC3\r\n"},
        {"a path with an encoded surrogate", first + line.substr(0, line.size() - 2) + "\xED\xA0\x80\r\n"},
        {"a line end alone", first + "\n" + line},
        {"zeros of a lost write", std::string(64, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseFingerprints(c.text)) << c.what;
}

TEST(FingerprintFile, AFingerprintCountsOnlyForTheCopyInTheStateHashed)
{
    const std::vector<TFingerprint> prints = {Print(L"C:\\Data\\__history\\books.db.~3~", 1),
                                              Print(L"C:\\Data\\__history\\other.db.~1~", 2)};
    const TFileStamp stamp = prints[0].stamp;
    // The path differs from the recorded one only in letter case and still matches.
    const TFingerprint* found = FindFingerprint(prints, L"c:\\DATA\\__History\\BOOKS.DB.~3~", stamp);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->digest, prints[0].digest);

    // Any field of the stamp that differs is another state of the file, or another file.
    const struct {
        const char* what;
        void (*change)(TFileStamp&);
    } cases[] = {
        {"size", [](TFileStamp& s) { ++s.size; }},
        {"last-write time", [](TFileStamp& s) { ++s.lastWrite; }},
        {"volume", [](TFileStamp& s) { ++s.volumeSerial; }},
        {"file index (a file put there by a move)", [](TFileStamp& s) { ++s.fileIndex; }},
        {"change time (written in place, its time set back)", [](TFileStamp& s) { ++s.changeTime; }},
    };
    // Each case raises one stamp field by one, and the lookup must then fail even with the
    // recorded path.
    for (const auto& c : cases) {
        TFileStamp changed = stamp;
        c.change(changed);
        EXPECT_EQ(FindFingerprint(prints, prints[0].path, changed), nullptr) << c.what;
    }
    // Another copy name with a matching stamp is not found, and an empty list finds nothing.
    EXPECT_EQ(FindFingerprint(prints, L"C:\\Data\\__history\\books.db.~2~", stamp), nullptr);
    EXPECT_EQ(FindFingerprint({}, prints[0].path, stamp), nullptr);
}

// Only NTFS and ReFS with every stamp field set vouch; on NTFS a zero change time, file index,
// volume serial or last-write time each makes the stamp untrusted.
TEST(FingerprintFile, OnlyAFileSystemThatKeepsIdsAndChangeTimesVouches)
{
    const TFileStamp full = Print(L"C:\\a.~1~", 1).stamp;
    const struct {
        const wchar_t* fileSystem;
        void (*change)(TFileStamp&);
        bool trusted;
    } cases[] = {
        {L"NTFS", [](TFileStamp&) {}, true},
        {L"ReFS", [](TFileStamp&) {}, true},
        {L"FAT", [](TFileStamp&) {}, false},
        {L"FAT32", [](TFileStamp&) {}, false},
        {L"exFAT", [](TFileStamp&) {}, false},
        {L"", [](TFileStamp&) {}, false},
        {L"NTFS", [](TFileStamp& s) { s.changeTime = 0; }, false},
        {L"NTFS", [](TFileStamp& s) { s.fileIndex = 0; }, false},
        {L"NTFS", [](TFileStamp& s) { s.volumeSerial = 0; }, false},
        {L"NTFS", [](TFileStamp& s) { s.lastWrite = 0; }, false},
    };
    for (const auto& c : cases) {
        TFileStamp stamp = full;
        c.change(stamp);
        EXPECT_EQ(StampTrusted(c.fileSystem, stamp), c.trusted) << c.fileSystem;
    }
}

// The new print replaces those of its data file in its own folder, compared without case:
// books.db.~2~, books.db.bak and BOOKS.DB.~3~ go, while books.~5~ and the copy in C:\other stay.
TEST(FingerprintFile, KeepsOneFingerprintPerDataFileAndFolderAndDropsTheOldestPastTheLimit)
{
    std::vector<TFingerprint> prints = {
        Print(L"C:\\h\\books.db.~2~", 1), // an older copy of the same data file
        Print(L"C:\\h\\books.db.bak", 2), // the same data file's simple copy in that folder
        Print(L"C:\\h\\books.~5~", 3),    // another data file, "books"
        Print(L"C:\\other\\books.db.~2~", 4), Print(L"C:\\H\\BOOKS.DB.~3~", 5), // the same copy, recorded before
    };
    KeepFingerprint(prints, Print(L"C:\\h\\books.db.~3~", 6), 10);
    std::vector<std::wstring> paths;
    for (const TFingerprint& print : prints)
        paths.push_back(print.path);
    EXPECT_EQ(paths,
              (std::vector<std::wstring>{L"C:\\h\\books.~5~", L"C:\\other\\books.db.~2~", L"C:\\h\\books.db.~3~"}));
    // The entry kept for that path carries the new print's digest (seed 6), not the earlier
    // record's.
    EXPECT_EQ(prints.back().digest, Print(L"", 6).digest);

    // A fourth print under a limit of 3 drops the front one, books.~5~, so the oldest go first and
    // the new print is last.
    KeepFingerprint(prints, Print(L"C:\\x\\a.~1~", 7), 3);
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints.front().path, L"C:\\other\\books.db.~2~");
    EXPECT_EQ(prints.back().path, L"C:\\x\\a.~1~");
}

} // namespace
} // namespace quillet
