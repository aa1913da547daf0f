#include "backup/staged_file.h"

#include "backup/retry_win.h"
#include "backup/temp_name.h"
#include "shell/long_path_win.h"
#include "shell/path_parts.h"
#include "shell/unique_handle.h"

#include "backup/fingerprint.h"

#include <atomic>
#include <vector>

namespace quillet {
namespace {

constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Takes read-only, hidden and system away so that the file can be replaced, written or deleted;
// the old attributes come back through Restore when the step fails.
class TAttributeClearance {
public:
    explicit TAttributeClearance(const std::wstring& path) : path_(path)
    {
        const DWORD attr = GetFileAttributesW(FileCallPath(path).c_str());
        if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY) || !(attr & kBlockingAttributes))
            return;
        if (SetFileAttributesW(FileCallPath(path).c_str(), attr & ~kBlockingAttributes))
            old_ = attr;
    }
    TAttributeClearance(const TAttributeClearance&) = delete;
    TAttributeClearance& operator=(const TAttributeClearance&) = delete;

    void Restore()
    {
        if (old_ != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(FileCallPath(path_).c_str(), old_);
        old_ = INVALID_FILE_ATTRIBUTES;
    }

private:
    std::wstring path_;
    DWORD old_ = INVALID_FILE_ATTRIBUTES;
};

std::uint64_t TicksOf(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The rule of version 1.2.0, for its names: the id alone, this process counting as running.
bool ProcessHasEnded(DWORD processId)
{
    if (processId == GetCurrentProcessId())
        return false;
    const UniqueKernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        // No such process; any other refusal (access denied) means it exists.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = STILL_ACTIVE;
    return GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE;
}

// Closing is part of writing: its error counts.
bool CloseChecked(UniqueFile& file)
{
    return CloseHandle(file.Release()) != FALSE;
}

// The pieces of a copy: large enough that the file system sees long sequential runs.
constexpr DWORD kCopyPiece = 1 << 20;

// Copies an open source into a new file, hashing what it writes. The handle is closed before the
// caller removes a partial file.
bool CopyPieces(HANDLE source, const std::wstring& target, LPPROGRESS_ROUTINE progress, void* data, TDigest* digest)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(source, &info))
        return false;
    // The copy keeps the attributes a copy keeps; a read-only one is created so and written through
    // this handle all the same.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD kept = info.dwFileAttributes & kKept;
    UniqueFile file(CreateFileW(FileCallPath(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                (kept ? kept : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER total;
    total.QuadPart = static_cast<LONGLONG>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    LARGE_INTEGER done{};
    std::vector<char> buffer(kCopyPiece);
    TContentHasher hasher;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), kCopyPiece, &got, nullptr))
            return false;
        if (got == 0)
            break;
        for (DWORD at = 0; at < got;) {
            DWORD written = 0;
            if (!WriteFile(file.Get(), buffer.data() + at, got - at, &written, nullptr))
                return false;
            if (written == 0) {
                SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            at += written;
        }
        if (digest)
            hasher.Add(buffer.data(), got);
        done.QuadPart += got;
        if (progress) {
            // A file that grew while it was copied reports its size so far as its total.
            const LARGE_INTEGER shown = done.QuadPart > total.QuadPart ? done : total;
            const DWORD answer =
                progress(shown, done, shown, done, 1, CALLBACK_CHUNK_FINISHED, source, file.Get(), data);
            if (answer == PROGRESS_CANCEL || answer == PROGRESS_STOP) {
                SetLastError(ERROR_REQUEST_ABORTED);
                return false;
            }
            if (answer == PROGRESS_QUIET)
                progress = nullptr;
        }
    }
    // The copy holds the time of the state it copied.
    if (!SetFileTime(file.Get(), &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime))
        return false;
    if (digest)
        *digest = hasher.Digest();
    return CloseChecked(file);
}

// The handle is closed before the caller removes a partial file: an open file cannot be deleted.
bool WriteWhole(const std::wstring& path, const void* bytes, std::size_t size)
{
    // Only a new file: never one, or one a link points to, that is already under this name.
    UniqueFile file(
        CreateFileW(FileCallPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file.Get(), at, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        at += written;
        size -= written;
    }
    return CloseChecked(file);
}

// A scanner or sync client reads every new file as it appears: the open lets others read, write and
// delete, and waits out a reader that shares less for a moment, as the copy does.
bool FlushWhole(const std::wstring& path)
{
    return RetryWhileShared([&path] {
        UniqueFile file(CreateFileW(FileCallPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        return file && FlushFileBuffers(file.Get()) && CloseChecked(file);
    });
}

} // namespace

std::wstring AbsolutePath(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::vector<wchar_t> buffer(MAX_PATH);
    std::wstring full;
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0)
            return path;
        if (n < buffer.size()) {
            full.assign(buffer.data(), n);
            break;
        }
        buffer.resize(n + 1);
    }
    // The system drops a final blank or dot of a name when it opens the file ("books.db " is
    // "books.db"); so does the full form, so that every name built from it is the file's own. A path in
    // the "\\?\" form is taken literally.
    if (full.rfind(L"\\\\?\\", 0) != 0) {
        const std::size_t nameStart = full.find_last_of(L"\\/:") + 1;
        std::size_t end = full.size();
        while (end > nameStart && (full[end - 1] == L' ' || full[end - 1] == L'.'))
            --end;
        if (end > nameStart)
            full.resize(end);
    }
    return full;
}

bool DeleteFileForce(const std::wstring& path, unsigned long patienceMs)
{
    // One handle on the entry itself (a symbolic link is not followed): the attributes are cleared and
    // the deletion is set on the object opened, so both act on one file even when the name changes
    // hands meanwhile. A holder that does not share deletion makes the open fail.
    UniqueFile file;
    if (!RetryWhileHeld(
            [&] {
                file = UniqueFile(CreateFileW(FileCallPath(path).c_str(),
                                              DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
                return static_cast<bool>(file);
            },
            patienceMs))
        return false;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof(basic)))
        return false;
    // Zero times leave the times as they are; zero attributes would too, hence "normal".
    const auto setAttributes = [&file](DWORD attributes) {
        FILE_BASIC_INFO change{};
        change.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
        return SetFileInformationByHandle(file.Get(), FileBasicInfo, &change, sizeof(change)) != FALSE;
    };
    const DWORD old = basic.FileAttributes;
    const bool cleared = (old & kBlockingAttributes) != 0;
    if (cleared && !setAttributes(old & ~kBlockingAttributes))
        return false;
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (SetFileInformationByHandle(file.Get(), FileDispositionInfo, &dispose, sizeof(dispose)))
        return true;
    const DWORD error = GetLastError();
    if (cleared)
        setAttributes(old);
    SetLastError(error);
    return false;
}

bool RefusedAsReadOnly(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(FileCallPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

TStagedFile::TStagedFile(const std::wstring& target) : target_(AbsolutePath(target))
{
    static std::atomic<std::uint32_t> serial{0};
    temp_ = ExtractFilePath(target_) +
            TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), ThisProcessStart(), serial++);
}

TStagedFile::TStagedFile(const std::wstring& target, const std::wstring& existingTemporary)
    : target_(AbsolutePath(target)), temp_(existingTemporary), written_(true), adopted_(true)
{
}

TStagedFile::~TStagedFile()
{
    Discard();
}

bool TStagedFile::Fail()
{
    Discard();
    return false;
}

void TStagedFile::Discard()
{
    const DWORD error = GetLastError();
    // Also after a failed write: a full disk leaves the partial file behind.
    if (!adopted_ && GetFileAttributesW(FileCallPath(temp_).c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileForce(temp_);
    written_ = false;
    SetLastError(error);
}

bool TStagedFile::CopyFrom(const std::wstring& source, LPPROGRESS_ROUTINE progress, void* data, TDigest* digest)
{
    RemoveLeftovers(ExtractFilePath(target_));
    Discard();
    // The source is shared as the platform's file copy shares it: a program that keeps its data file
    // open, letting others read, does not stop the copy.
    UniqueFile in;
    if (!RetryWhileShared([&] {
            in = UniqueFile(CreateFileW(FileCallPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            return static_cast<bool>(in);
        }))
        return Fail();
    if (!CopyPieces(in.Get(), temp_, progress, data, digest))
        return Fail();
    written_ = true;
    return true;
}

bool TStagedFile::Rename(const std::wstring& temporaryName)
{
    if (!written_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail();
    }
    const std::wstring renamed = ExtractFilePath(temp_) + temporaryName;
    if (!MoveFileExW(FileCallPath(temp_).c_str(), FileCallPath(renamed).c_str(), 0))
        return Fail();
    temp_ = renamed;
    return true;
}

bool TStagedFile::WriteAll(const void* bytes, std::size_t size)
{
    RemoveLeftovers(ExtractFilePath(target_));
    Discard();
    if (!WriteWhole(temp_, bytes, size))
        return Fail();
    written_ = true;
    return true;
}

bool TStagedFile::Flush()
{
    if (!written_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail();
    }
    // A copy of a read-only data file is read-only itself: open it for writing meanwhile.
    TAttributeClearance clearance(temp_);
    const bool flushed = FlushWhole(temp_);
    const DWORD error = GetLastError();
    clearance.Restore();
    SetLastError(error);
    return flushed || Fail();
}

bool TStagedFile::Commit()
{
    if (!written_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail();
    }
    TAttributeClearance clearance(target_);
    if (!RetryWhileHeld([this] {
            return MoveFileExW(FileCallPath(temp_).c_str(), FileCallPath(target_).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        })) {
        const DWORD error = GetLastError();
        clearance.Restore();
        SetLastError(error);
        return Fail();
    }
    // The temporary name is gone with the move; Discard finds nothing there.
    written_ = false;
    return true;
}

bool TStagedFile::PlaceAsNew(const std::wstring& target)
{
    if (!written_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail();
    }
    if (RetryWhileHeld([&] {
            return MoveFileExW(FileCallPath(temp_).c_str(), FileCallPath(target).c_str(), MOVEFILE_WRITE_THROUGH) !=
                   FALSE;
        })) {
        written_ = false;
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    return Fail();
}

std::uint32_t ThisHostTag()
{
    static const std::uint32_t tag = [] {
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
        return HostTag(GetComputerNameW(name, &size) ? std::wstring_view(name, size) : std::wstring_view());
    }();
    return tag;
}

std::uint64_t ThisProcessStart()
{
    static const std::uint64_t start = [] {
        FILETIME created, exited, kernel, user;
        return GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) ? TicksOf(created) : 0;
    }();
    return start;
}

bool TemporaryOwnerEnded(const TTemporaryOwner& owner)
{
    // Another machine's process ids mean nothing here: its files stay.
    if (owner.host != ThisHostTag())
        return false;
    if (!owner.started)
        return ProcessHasEnded(owner.processId);
    if (owner.processId == GetCurrentProcessId())
        return *owner.started != ThisProcessStart();
    const UniqueKernelObject process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner.processId));
    if (!process)
        // No such process; any other refusal (access denied) means one exists and cannot be told.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
        return false;
    if (TicksOf(created) != *owner.started)
        return true;
    DWORD code = STILL_ACTIVE;
    return GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE;
}

void RemoveLeftovers(const std::wstring& folder)
{
    const DWORD error = GetLastError();
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L':')
        base += L'\\';
    WIN32_FIND_DATAW found;
    const UniqueFind search(FindFirstFileW(FileCallPath(base + kTemporaryFilePattern).c_str(), &found));
    if (search) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            // A capture is the only copy of its state until a backup of its data file puts it in place.
            const auto owner = TemporaryFileOwner(found.cFileName);
            if (owner && !CaptureSealOf(found.cFileName) && TemporaryOwnerEnded(*owner))
                DeleteFileForce(base + found.cFileName);
        } while (FindNextFileW(search.Get(), &found));
    }
    SetLastError(error);
}

} // namespace quillet
