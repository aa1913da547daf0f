#include "backup/fingerprint_win.h"

#include "backup/copy_store.h"
#include "backup/file_links_win.h"
#include "backup/staged_file.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/own_folders.h"
#include "shell/path_parts.h"
#include "shell/text_utils.h"
#include "shell/unique_handle.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace quillet {
namespace {

// The pieces are read one after the other, each hashed once it is there: the system reads ahead of a
// file read in order (the kernel's readahead under Wine, the cache manager's on Windows) while the last
// piece is hashed. Reads asked for ahead (overlapped) were measured slower under Wine: its reads of a
// disk file end within ReadFile, and the larger buffers cost their first touch.
constexpr DWORD kHashChunk = kHashPieceBytes;
// The fingerprint file is read, changed and written again by one launch at a time. One that waits
// longer than this keeps no fingerprint: the next start compares bytes.
constexpr DWORD kPrintsLockMs = 2000;
// A fingerprint file larger than this is no file of ours.
constexpr LONGLONG kPrintsFileLimit = 1 << 20;

TContentReadObserver& Observer()
{
    static TContentReadObserver observer;
    return observer;
}

std::uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class TPrintsLock {
public:
    TPrintsLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\Quillet.fingerprints"))
    {
        if (!mutex_)
            return;
        const DWORD wait = WaitForSingleObject(mutex_.Get(), kPrintsLockMs);
        // An abandoned lock is ours now: the file itself was only ever replaced whole.
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~TPrintsLock()
    {
        if (held_)
            ReleaseMutex(mutex_.Get());
    }
    TPrintsLock(const TPrintsLock&) = delete;
    TPrintsLock& operator=(const TPrintsLock&) = delete;
    bool Held() const { return held_; }

private:
    UniqueKernelObject mutex_;
    bool held_ = false;
};

// Reads an open file from where it stands to its end, hashing what it reads.
THashEnd HashOpen(HANDLE file, std::uint64_t size, TDigest& digest, LPPROGRESS_ROUTINE progress, void* progressData)
{
    std::vector<char> buffer(kHashChunk);
    TContentHasher hasher;
    std::uint64_t done = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), kHashChunk, &got, nullptr))
            return THashEnd::Failed;
        if (got == 0)
            break;
        hasher.Add(buffer.data(), got);
        done += got;
        if (done > size)
            return THashEnd::Failed;
        if (progress) {
            LARGE_INTEGER total, transferred;
            total.QuadPart = static_cast<LONGLONG>(size);
            transferred.QuadPart = static_cast<LONGLONG>(done);
            if (progress(total, transferred, total, transferred, 1, CALLBACK_CHUNK_FINISHED, file, nullptr,
                         progressData) == PROGRESS_CANCEL)
                return THashEnd::Cancelled;
        }
    }
    if (done != size)
        return THashEnd::Failed;
    digest = hasher.Digest();
    return THashEnd::Done;
}

UniqueFile OpenToRead(const std::wstring& path, DWORD share)
{
    return UniqueFile(CreateFileW(FileCallPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool ReadText(const std::wstring& path, std::string& text)
{
    const UniqueFile file(CreateFileW(FileCallPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kPrintsFileLimit)
        return false;
    text.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    return text.empty() ||
           (ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr) && got == text.size());
}

} // namespace

std::optional<TFileStamp> TrustedStampOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!GetFileInformationByHandle(file, &info) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        return std::nullopt;
    TFileStamp stamp;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.lastWrite = Ticks(info.ftLastWriteTime);
    stamp.volumeSerial = info.dwVolumeSerialNumber;
    stamp.fileIndex = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // The 64-bit index is not unique on ReFS (Dev Drives): where the volume gives the 128-bit id, that
    // one. On NTFS its upper half is 0 and its lower half the index, so kept fingerprints still match.
    // (FileIdInfo and FILE_ID_INFO come with Windows 8; Windows 7 refuses the class, and the index stays.)
    struct {
        ULONGLONG volumeSerialNumber;
        BYTE identifier[16];
    } id;
    constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
    if (GetFileInformationByHandleEx(file, kFileIdInfo, &id, sizeof(id))) {
        std::uint64_t halves[2];
        static_assert(sizeof(halves) == sizeof(id.identifier));
        std::memcpy(halves, id.identifier, sizeof(halves));
        stamp.fileIndex = halves[0];
        stamp.fileIdHigh = halves[1];
    }
    stamp.changeTime = static_cast<std::uint64_t>(basic.ChangeTime.QuadPart);
    if (!StampTrusted(fileSystem, stamp))
        return std::nullopt;
    return stamp;
}

std::optional<TFileStamp> TrustedStampOf(const std::wstring& path)
{
    const UniqueFile file(CreateFileW(FileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    return TrustedStampOf(file.Get());
}

THashEnd HashFile(const std::wstring& path, std::uint64_t size, TDigest& digest, LPPROGRESS_ROUTINE progress,
                  void* progressData)
{
    NoteContentRead(path);
    const UniqueFile file = OpenToRead(path, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!file)
        return THashEnd::Failed;
    return HashOpen(file.Get(), size, digest, progress, progressData);
}

void ObserveContentReads(TContentReadObserver observer)
{
    Observer() = std::move(observer);
}

void NoteContentRead(const std::wstring& path)
{
    if (Observer())
        Observer()(path);
}

std::wstring FingerprintFilePath()
{
    const std::wstring folder = LocalDataFolder();
    return folder.empty() ? folder : folder + L"fingerprints.txt";
}

TFingerprintFile::TFingerprintFile(std::wstring path) : path_(std::move(path)) {}

std::vector<TFingerprint> TFingerprintFile::Load() const
{
    std::string text;
    if (path_.empty() || !ReadText(path_, text))
        return {};
    auto prints = ParseFingerprints(text);
    return prints ? std::move(*prints) : std::vector<TFingerprint>{};
}

TPrintVerdict TFingerprintFile::Judge(const std::wstring& dataFile, std::uint64_t dataSize, const std::wstring& copy,
                                      LPPROGRESS_ROUTINE progress, void* progressData) const
{
    if (path_.empty())
        return TPrintVerdict::Unknown;
    const DWORD error = GetLastError();
    // The copy is held against writers while the data file is hashed: a program that has it open for
    // writing may not have brought its times up to date yet, so its stamp alone proves nothing then.
    // Only its stamp is read: a copy whose bytes are elsewhere (online-only) stays there.
    const UniqueFile held =
        OpenStoredCopy(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_FLAG_OPEN_NO_RECALL);
    const auto stamp = held ? TrustedStampOf(held.Get()) : std::nullopt;
    SetLastError(error);
    if (!stamp || stamp->size != dataSize)
        return TPrintVerdict::Unknown;
    const std::vector<TFingerprint> prints = Load();
    const TFingerprint* print = FindFingerprint(prints, AbsolutePath(copy), *stamp);
    if (!print)
        return TPrintVerdict::Unknown;
    TDigest digest;
    switch (HashFile(dataFile, dataSize, digest, progress, progressData)) {
    case THashEnd::Cancelled:
        return TPrintVerdict::Cancelled;
    case THashEnd::Failed:
        return TPrintVerdict::Unknown;
    case THashEnd::Done:
        break;
    }
    // A copy replaced while the data file was read is not the one fingerprinted.
    if (TrustedStampOf(held.Get()) != stamp)
        return TPrintVerdict::Unknown;
    return digest == print->digest ? TPrintVerdict::Same : TPrintVerdict::Different;
}

bool TFingerprintFile::Keep(const std::wstring& absCopy, const TFileStamp& stamp, const TDigest& digest) const
{
    ForceFolders(ParentFolder(path_));
    TPrintsLock lock;
    if (!lock.Held())
        return false;
    std::vector<TFingerprint> prints = Load();
    // Copies gone from this folder (rotated out, deleted by hand) need no fingerprint.
    const std::wstring folder = ExtractFilePath(absCopy);
    prints.erase(std::remove_if(prints.begin(), prints.end(),
                                [&folder](const TFingerprint& print) {
                                    return SameTextIgnoringCase(ExtractFilePath(print.path), folder) &&
                                           ProbePath(print.path).presence == TPresence::Missing;
                                }),
                 prints.end());
    KeepFingerprint(prints, TFingerprint{absCopy, stamp, digest}, kFingerprintLimit);
    const std::string text = FormatFingerprints(prints);
    TStagedFile staged(path_);
    return staged.WriteAll(text.data(), text.size()) && staged.Flush() && staged.Commit();
}

bool TFingerprintFile::Record(const std::wstring& copy, LPPROGRESS_ROUTINE progress, void* progressData) const
{
    const DWORD error = GetLastError();
    bool kept = false;
    try {
        if (!path_.empty()) {
            const std::wstring absCopy = AbsolutePath(copy);
            // Nobody may write to the copy while it is hashed; its stamp before and after must agree.
            const UniqueFile file =
                OpenStoredCopy(absCopy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_FLAG_SEQUENTIAL_SCAN);
            const auto before = file ? TrustedStampOf(file.Get()) : std::nullopt;
            TDigest digest;
            if (before) {
                NoteContentRead(absCopy);
                if (HashOpen(file.Get(), before->size, digest, progress, progressData) == THashEnd::Done &&
                    TrustedStampOf(file.Get()) == before)
                    kept = Keep(absCopy, *before, digest);
            }
        }
    } catch (const std::exception&) {
        // A fingerprint that cannot be kept only costs the next start a byte compare.
        kept = false;
    }
    SetLastError(error);
    return kept;
}

bool TFingerprintFile::RecordWritten(const std::wstring& copy, const TDigest& digest, std::uint64_t size,
                                     std::uint64_t lastWrite) const
{
    const DWORD error = GetLastError();
    bool kept = false;
    try {
        if (!path_.empty()) {
            const std::wstring absCopy = AbsolutePath(copy);
            // Held against writers while the fingerprint is kept: the stamp taken is the state hashed.
            const UniqueFile file = OpenToRead(absCopy, FILE_SHARE_READ | FILE_SHARE_DELETE);
            const auto stamp = file ? TrustedStampOf(file.Get()) : std::nullopt;
            if (stamp && stamp->size == size && stamp->lastWrite == lastWrite)
                kept = Keep(absCopy, *stamp, digest);
        }
    } catch (const std::exception&) {
        kept = false;
    }
    SetLastError(error);
    return kept;
}

} // namespace quillet
