#include "settings/settings_file.h"

#include "backup/file_bck_utils.h"
#include "backup/staged_file.h"
#include "settings/recent_settings.h"
#include "shell/path_parts.h"
#include "shell/unique_handle.h"

#include <windows.h>

#include <climits>

namespace quillet {

namespace {

// A settings file is a few kilobytes; a bigger file is not read into memory.
constexpr LONGLONG kLargestSettingsFile = 16 * 1024 * 1024;

std::wstring FromAnsi(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return std::wstring();
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

bool ToAnsi(std::wstring_view text, std::string& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    // No best-fit letters ("Ä" for "A" and the like): a character without its own form is a loss. A
    // UTF-8 code page takes no such flag; there the way back shows the loss.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    bytes.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, flags, text.data(), length, bytes.data(), n, nullptr, nullptr);
    return FromAnsi(bytes) == text;
}

} // namespace

TAnsiCodePage SystemAnsiCodePage()
{
    return {FromAnsi, ToAnsi};
}

bool ReadSettingsFile(const std::wstring& path, TIniDocument& document)
{
    document = TIniDocument{};
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    std::string bytes;
    bool ok = false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart <= kLargestSettingsFile) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        DWORD got = 0;
        while (done < bytes.size() &&
               ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) &&
               got > 0)
            done += got;
        ok = done == bytes.size();
    }
    if (!ok)
        return false;
    document = ReadSettingsText(bytes, SystemAnsiCodePage());
    return true;
}

bool WriteSettingsFile(const std::wstring& path, const TIniDocument& document)
{
    // A read-only settings file is the user's to keep, as a plain write would find it: it is not
    // replaced. Hidden and system go onto the new file before it takes the old one's place.
    if (RefusedAsReadOnly(path))
        return false;
    const DWORD old = GetFileAttributesW(path.c_str());
    const bool present = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD kept = present ? old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;
    const std::wstring folder = ParentFolder(AbsolutePath(path));
    if (!ForceFolders(folder))
        return false;
    const std::string bytes = WriteIniText(document, SystemAnsiCodePage());
    TStagedFile staged(path);
    if (!staged.WriteAll(bytes.data(), bytes.size()) || !staged.Flush())
        return false;
    // An uncommitted staged file removes its temporary file.
    if (kept && !SetFileAttributesW(staged.TemporaryPath().c_str(), kept))
        return false;
    return staged.Commit();
}

} // namespace quillet
