#include "backup/file_links_win.h"

#include "shell/long_path_win.h"

namespace quillet {
namespace {

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

} // namespace

bool IsSymbolicLink(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

UniqueFile OpenStoredCopy(const std::wstring& path, DWORD access, DWORD share, DWORD flags)
{
    const std::wstring callPath = FileCallPath(path);
    UniqueFile entry(CreateFileW(callPath.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry)
        return entry;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(entry.Get(), FileAttributeTagInfo, &tag, sizeof(tag)))
        return UniqueFile();
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return entry;
    if (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return UniqueFile();
    }
    // Another reparse point serves its data only to an open that lets its filter act (an online-only
    // file is fetched then): opened once more the ordinary way, and read only when that is the entry
    // looked at.
    UniqueFile served(CreateFileW(callPath.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!served)
        return served;
    if (!SameFile(entry.Get(), served.Get())) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return UniqueFile();
    }
    return served;
}

bool IsStoredCopy(const std::wstring& path)
{
    return static_cast<bool>(
        OpenStoredCopy(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
}

} // namespace quillet
