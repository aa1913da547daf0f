#include "backup/staged_file.h"

#include "backup/retry_win.h"
#include "backup/temp_name.h"
#include "shell/long_path_win.h"
#include "shell/path_parts.h"
#include "shell/unique_handle.h"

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
    temp_ = ExtractFilePath(target_) + TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), serial++);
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
    if (GetFileAttributesW(FileCallPath(temp_).c_str()) != INVALID_FILE_ATTRIBUTES)
        DeleteFileForce(temp_);
    written_ = false;
    SetLastError(error);
}

bool TStagedFile::CopyFrom(const std::wstring& source, LPPROGRESS_ROUTINE progress, void* data)
{
    RemoveLeftovers(ExtractFilePath(target_));
    // A leftover of an ended process that had this id and serial is ours to replace.
    Discard();
    if (!RetryWhileShared([&] {
            // Only a new file: never through a link left under the temporary name.
            return CopyFileExW(FileCallPath(source).c_str(), FileCallPath(temp_).c_str(), progress, data, nullptr,
                               COPY_FILE_FAIL_IF_EXISTS);
        }))
        return Fail();
    written_ = true;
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
            // Another machine's process ids mean nothing here: its files stay.
            const auto owner = TemporaryFileOwner(found.cFileName);
            if (owner && owner->host == ThisHostTag() && ProcessHasEnded(owner->processId))
                DeleteFileForce(base + found.cFileName);
        } while (FindNextFileW(search.Get(), &found));
    }
    SetLastError(error);
}

} // namespace quillet
