#pragma once
// Fingerprints of stored copies: a 128-bit hash of a copy's bytes (XXH3-128), kept with what tells
// that the copy is still the file that was hashed (its full path, size, last-write time, volume, file
// index and change time). With one, an unchanged data file is proven equal to its newest copy by
// reading the data file alone. The rules and the file's text are portable; the file work is in
// fingerprint_win.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct TDigest {
    std::uint64_t low = 0, high = 0;
    bool operator==(const TDigest& other) const { return low == other.low && high == other.high; }
    bool operator!=(const TDigest& other) const { return !(*this == other); }
};

// XXH3-128 over bytes given in any number of pieces: the digest does not depend on how they were cut.
class TContentHasher {
public:
    TContentHasher();
    ~TContentHasher();
    TContentHasher(const TContentHasher&) = delete;
    TContentHasher& operator=(const TContentHasher&) = delete;

    void Add(const void* bytes, std::size_t size);
    TDigest Digest() const;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// What tells one state of one file from another without reading it. A file rewritten in place keeps
// its index but gets a new change time; a file put there by a move or a copy gets another index.
struct TFileStamp {
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0; // 100-ns ticks, UTC
    std::uint32_t volumeSerial = 0;
    std::uint64_t fileIndex = 0;  // the file's id, or its lower half where the volume gives 128 bits
    std::uint64_t changeTime = 0; // 100-ns ticks, UTC
    std::uint64_t fileIdHigh = 0; // the upper half of a 128-bit file id (ReFS); 0 elsewhere
    bool operator==(const TFileStamp& other) const
    {
        return size == other.size && lastWrite == other.lastWrite && volumeSerial == other.volumeSerial &&
               fileIndex == other.fileIndex && fileIdHigh == other.fileIdHigh && changeTime == other.changeTime;
    }
    bool operator!=(const TFileStamp& other) const { return !(*this == other); }
};

// Whether a stamp can vouch for a file's bytes. FAT and exFAT keep no change time and move a file's
// index with its directory slot; some shares give 0 for the volume, the index or the change time.
// Only a file system known to keep all of them (NTFS, ReFS) with none of them 0 is trusted.
bool StampTrusted(std::wstring_view fileSystem, const TFileStamp& stamp);

struct TFingerprint {
    std::wstring path; // the copy's full path
    TFileStamp stamp;
    TDigest digest;
};

// The fingerprint file's text: a first line naming the format, then one line per fingerprint, in UTF-8.
std::string FormatFingerprints(const std::vector<TFingerprint>& prints);
// None when the text is not wholly such a file (another format, a line cut short, a field that does
// not read): a broken file counts as no fingerprints at all.
std::optional<std::vector<TFingerprint>> ParseFingerprints(std::string_view text);

// The fingerprint kept for this copy in exactly this state: its path (without regard to letter case)
// and every field of its stamp must match. Null when there is none.
const TFingerprint* FindFingerprint(const std::vector<TFingerprint>& prints, const std::wstring& path,
                                    const TFileStamp& stamp);

// Whether two copy paths are copies of one data file in one folder: the same folder and the same
// name up to the last full stop ("books.db.~3~" and "books.db.bak"; not "books.~3~").
bool CopiesOfOneDataFile(const std::wstring& a, const std::wstring& b);

// Adds a fingerprint as the newest. Only a store's newest copy is ever compared, so the one it
// replaces goes, as does every other of the same data file in that folder; past the limit the
// oldest ones go.
void KeepFingerprint(std::vector<TFingerprint>& prints, TFingerprint print, std::size_t limit);

// How many fingerprints the file keeps: one per data file and history folder in use.
constexpr std::size_t kFingerprintLimit = 512;

} // namespace quillet
