#pragma once
// The backup store's portable half: where copies lie, how they are named, which entries are copies,
// which number the next copy gets and which copy rotation gives up. No file is touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The copy number of a history entry named exactly "<data file name>.~N~", N written in decimal
// digits without sign or leading zero, 1 to 2147483647. Every other name (the data file itself,
// ".bak", ".~x~", "books.db.txt", "books.db.~0~") gives none. The name part compares without regard
// to letter case, as the file system does.
std::optional<std::int32_t> CopyNumberOf(std::wstring_view entryName, std::wstring_view dataFileName);

// "<destination>\<name>.bak", or the data file's path with ".bak" when there is no destination.
std::wstring SimpleCopyPath(const std::wstring& dataFile, const std::wstring& dest);
// The destination with a final backslash, or "__history\" in the data file's folder.
std::wstring HistoryFolder(const std::wstring& dataFile, const std::wstring& dest);
// "<history folder><name>.~N~".
std::wstring NumberedCopyPath(const std::wstring& historyFolder, const std::wstring& dataFile, std::int32_t number);
// "<history folder><name>.*".
std::wstring HistorySearchPattern(const std::wstring& historyFolder, const std::wstring& dataFile);

// One entry of a history folder as the search found it; number is 0 until it is known to be a copy.
struct TCopyEntry {
    std::wstring name;
    std::int32_t number = 0;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0; // 100-ns ticks since 1601, UTC
    // A folder or a symbolic link: never a copy, but a copy's name it holds is taken.
    bool nameOnly = false;
    std::uint32_t attributes = 0; // the file's attributes as the system listed them
};

// Whether two last-write times (100-ns ticks) may belong to one state, so that the bytes decide: within
// 2 s (FAT keeps times in 2-second steps, exFAT in 10 ms steps), or apart by a whole multiple of 15
// minutes up to 24 hours, within 2 s (FAT keeps local time: a copy on a stick reads off by the shift
// of daylight saving or of a time zone, which moves by whole hours, half hours and 45 minutes).
bool NearlySameTime(std::uint64_t a, std::uint64_t b);

// Whether a state of stateSize bytes must not take the place of the newest copy (none: no copy yet): an
// empty state over a copy that is not empty. A program that finds its data file gone often makes a new,
// empty one; copying that would push good copies out of the history, one per start.
bool EmptyKeepsCopies(std::uint64_t stateSize, const std::optional<TCopyEntry>& newest);

// Whether a file's bytes are not on this machine (online-only in a cloud folder, or offline storage):
// reading it would download it first, or fail while offline.
bool OnlineOnly(std::uint32_t attributes);

// The numbered copies of the data file among the entries found, their numbers filled in, the newest
// (highest number) first. Everything that is no copy is left out; the numbers of the name-only
// entries that hold a copy's name go to taken, when given.
std::vector<TCopyEntry> NumberedCopies(std::vector<TCopyEntry> found, std::wstring_view dataFileName,
                                       std::vector<std::int32_t>* taken = nullptr);

// The number for a new copy: one above the highest copy, at least atLeast, and none of the taken
// numbers (names held by a folder or a link); none when that would pass the largest 32-bit number
// (a new copy must never take an older one's name).
std::optional<std::int32_t> NextCopyNumber(const std::vector<TCopyEntry>& copies, std::int32_t atLeast = 1,
                                           const std::vector<std::int32_t>& taken = {});

// What rotation gives up once copy `own` is in place: the lowest other copy, when the other copies
// number at least backupCount and that copy is older than the new one; none otherwise. One copy at
// most per backup, so a lowered count shrinks the folder by one copy per backup.
std::optional<TCopyEntry> RotationVictim(const std::vector<TCopyEntry>& copies, std::int32_t own,
                                         std::int32_t backupCount);

} // namespace quillet
