#pragma once
// Fingerprints on real files (Windows only): a file's stamp, the hash of its bytes, and the fingerprint
// file, kept per user and machine in Quillet's local folder, outside the history folders. Any doubt
// (no fingerprint, a copy that is no longer the file hashed, a file system that cannot vouch for its
// files, a broken fingerprint file) leaves the question to the byte compare, never to "unchanged".
#include "backup/fingerprint.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace quillet {

// The stamp of an open file; none when a look fails or its file system cannot vouch for it
// (StampTrusted).
std::optional<TFileStamp> TrustedStampOf(HANDLE file);
std::optional<TFileStamp> TrustedStampOf(const std::wstring& path);

enum class THashEnd { Done, Failed, Cancelled };

// A file is hashed in pieces of this size.
constexpr DWORD kHashPieceBytes = 1 << 20;

// Reads the file once to its end and hashes its bytes; the progress routine sees each piece, and one that cancels ends
// the reading (Cancelled). Failed when the file cannot be read or does not hold exactly size bytes.
THashEnd HashFile(const std::wstring& path, std::uint64_t size, TDigest& digest, LPPROGRESS_ROUTINE progress,
                  void* progressData);

// Every reading of a file's bytes to compare or fingerprint it names the file here first, so that a
// test can count which files a decision read. Empty: nobody listens (the program).
using TContentReadObserver = std::function<void(const std::wstring& path)>;
void ObserveContentReads(TContentReadObserver observer);
void NoteContentRead(const std::wstring& path);

enum class TPrintVerdict {
    Same,      // the data file's hash equals the copy's fingerprint
    Different, // it does not: the bytes differ
    Cancelled, // the progress routine stopped the reading
    Unknown,   // no fingerprint for the copy as it is now, or doubt: compare the bytes
};

// The fingerprint file in Quillet's per-user local folder; empty when that folder cannot be told.
std::wstring FingerprintFilePath();

class TFingerprintFile {
public:
    // An empty path keeps no fingerprints: every verdict is Unknown and nothing is recorded.
    explicit TFingerprintFile(std::wstring path);

    // Whether the data file (of dataSize bytes) holds the copy's bytes, by the copy's fingerprint and
    // one reading of the data file. The copy itself is never read.
    TPrintVerdict Judge(const std::wstring& dataFile, std::uint64_t dataSize, const std::wstring& copy,
                        LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr) const;

    // Hashes the copy as it is now and keeps its fingerprint; fingerprints of copies gone from its
    // folder and older ones of the same data file are dropped. Nothing is kept, and false returned,
    // when the copy's file system cannot vouch for it, the copy cannot be read whole, someone writes
    // to it meanwhile, the routine cancels, or the file cannot be written. The last error stays.
    bool Record(const std::wstring& copy, LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr) const;

    // Keeps the fingerprint of a copy whose bytes were hashed as they were written: nothing reads the
    // copy. Kept only when the copy still has the size and last-write time (100-ns ticks, UTC) it was
    // written with, and its file system can vouch for it. The last error stays.
    bool RecordWritten(const std::wstring& copy, const TDigest& digest, std::uint64_t size,
                       std::uint64_t lastWrite) const;

    // The fingerprints as the file holds them now; none for a missing or broken file.
    std::vector<TFingerprint> Load() const;
    const std::wstring& Path() const { return path_; }

private:
    bool Keep(const std::wstring& absCopy, const TFileStamp& stamp, const TDigest& digest) const;

    std::wstring path_;
};

} // namespace quillet
