#include "launcher/launch_journal_win.h"

#include "backup/staged_file.h"
#include "launcher/launch_report.h"
#include "shell/own_folders.h"
#include "shell/path_parts.h"

#include <windows.h>

#include <exception>

namespace quillet {
namespace {

// How long a launch waits for another one that is writing or trimming the journal (a trim may wait out
// a held file for two seconds). The program has been started already; after this the line is appended
// anyway and the trimming left to a later launch.
constexpr DWORD kJournalLockMs = 5000;

class TJournalLock {
public:
    TJournalLock() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\Quillet.launches.log"))
    {
        if (!mutex_)
            return;
        const DWORD wait = WaitForSingleObject(mutex_, kJournalLockMs);
        // An abandoned lock is ours now: its owner ended in the middle of a write.
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~TJournalLock()
    {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    TJournalLock(const TJournalLock&) = delete;
    TJournalLock& operator=(const TJournalLock&) = delete;
    bool Held() const { return held_; }

private:
    HANDLE mutex_;
    bool held_ = false;
};

bool ReadWhole(const std::wstring& path, std::string& data)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (LONGLONG{1} << 30);
    if (ok) {
        data.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        ok = data.empty() ||
             (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size());
    }
    CloseHandle(file);
    return ok;
}

// Whether the open journal is empty or ends in a line break.
bool EndsInLineBreak(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return true;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    char last = 0;
    DWORD got = 0;
    // A journal whose end cannot be read is taken as whole: the line still goes in.
    if (!ReadFile(file, &last, 1, &got, &at) || got != 1)
        return true;
    return last == '\n';
}

void Trim(const std::wstring& path, std::size_t limit)
{
    std::string text;
    if (!ReadWhole(path, text))
        return;
    const auto kept = TrimmedJournal(text, limit);
    if (!kept)
        return;
    TStagedFile staged(path);
    if (staged.WriteAll(kept->data(), kept->size()) && staged.Flush())
        staged.Commit();
}

} // namespace

std::wstring JournalPath()
{
    const std::wstring folder = LocalDataFolder();
    return folder.empty() ? folder : folder + L"launches.log";
}

bool AppendToJournal(const std::wstring& path, const std::string& line, std::size_t limit)
{
    const DWORD error = GetLastError();
    bool written = false;
    try {
        if (!path.empty()) {
            CreateDirectoryW(ParentFolder(path).c_str(), nullptr);
            TJournalLock lock;
            // Read access too: the last byte tells whether the journal ends in a whole line.
            const HANDLE file =
                CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                // A power cut can leave the last line cut short, or zero bytes where NTFS kept the new
                // length but not the data: this line then starts on a line of its own, in the same
                // write, so that launches running at once still never mix their lines.
                const std::string text = EndsInLineBreak(file) ? line : "\r\n" + line;
                DWORD done = 0;
                written = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                          done == text.size();
                LARGE_INTEGER size{};
                const bool sized = GetFileSizeEx(file, &size);
                CloseHandle(file);
                if (written && sized && lock.Held() && static_cast<unsigned long long>(size.QuadPart) > limit)
                    Trim(path, limit);
            }
        }
    } catch (const std::exception&) {
        // A journal that cannot be kept never stops the launch.
    }
    SetLastError(error);
    return written;
}

} // namespace quillet
