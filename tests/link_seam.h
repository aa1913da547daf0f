#pragma once
// Stands in for what Windows reports of a symbolic link or another reparse point on files of the test's
// choosing (Windows only). Wine follows Unix links and reports no reparse point, so the store's checks
// are shown on plain files reported as links: in the store's directory search (FindFirstFileExW gives
// the tag in dwReserved0) and in the tag query on an open handle (FileAttributeTagInfo).
#include "import_patch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {

class TLinkSeam {
public:
    TLinkSeam()
        : findFirst_("FindFirstFileExW", reinterpret_cast<const void*>(&FindFirst)),
          findNext_("FindNextFileW", reinterpret_cast<const void*>(&FindNext)),
          close_("FindClose", reinterpret_cast<const void*>(&Close)),
          query_("GetFileInformationByHandleEx", reinterpret_cast<const void*>(&Query))
    {
        Marks().clear();
        Searches().clear();
    }
    ~TLinkSeam()
    {
        Marks().clear();
        Searches().clear();
    }
    TLinkSeam(const TLinkSeam&) = delete;
    TLinkSeam& operator=(const TLinkSeam&) = delete;

    // Whether the program looks at handles' tags, and whether it searches folders: a patch that found
    // nothing to patch changes nothing.
    bool Active() const { return query_.Active(); }
    bool SearchActive() const { return findFirst_.Active() && findNext_.Active() && close_.Active(); }

    // The existing file at path is reported with these attributes added and this reparse tag, by the
    // search (by its name) and on every handle to it (inSearch false: on its handles only, as a link put
    // in its place after the listing).
    void Mark(const std::wstring& path, DWORD attributes, DWORD tag, bool inSearch = true)
    {
        const HANDLE file =
            CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        Marks().push_back(
            {inSearch ? path.substr(path.find_last_of(L'\\') + 1) : std::wstring(), IdOf(file), attributes, tag});
        CloseHandle(file);
    }

private:
    struct TMark {
        std::wstring name; // empty: not in the search
        ULONGLONG id;
        DWORD attributes, tag;
    };
    static std::vector<TMark>& Marks()
    {
        static std::vector<TMark> marks;
        return marks;
    }
    static std::vector<HANDLE>& Searches()
    {
        static std::vector<HANDLE> searches;
        return searches;
    }
    template <class F> static F System(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
    }
    static ULONGLONG IdOf(HANDLE file)
    {
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(file, &info);
        return (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    static void Report(WIN32_FIND_DATAW* data)
    {
        for (const TMark& mark : Marks()) {
            if (!mark.name.empty() && mark.name == data->cFileName) {
                data->dwFileAttributes |= mark.attributes;
                data->dwReserved0 = mark.tag;
            }
        }
    }
    static HANDLE WINAPI FindFirst(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS op,
                                   LPVOID filter, DWORD flags)
    {
        static const auto system = System<decltype(&FindFirstFileExW)>("FindFirstFileExW");
        const HANDLE search = system(pattern, level, data, op, filter, flags);
        if (search != INVALID_HANDLE_VALUE) {
            Searches().push_back(search);
            Report(static_cast<WIN32_FIND_DATAW*>(data));
        }
        return search;
    }
    static BOOL WINAPI FindNext(HANDLE search, LPWIN32_FIND_DATAW data)
    {
        static const auto system = System<decltype(&FindNextFileW)>("FindNextFileW");
        const BOOL found = system(search, data);
        // Only the searches that the code under test makes: the test's own listings stay as they are.
        if (found && std::find(Searches().begin(), Searches().end(), search) != Searches().end())
            Report(data);
        return found;
    }
    static BOOL WINAPI Close(HANDLE search)
    {
        static const auto system = System<decltype(&FindClose)>("FindClose");
        // The handle's value may come again for another search.
        Searches().erase(std::remove(Searches().begin(), Searches().end(), search), Searches().end());
        return system(search);
    }
    static BOOL WINAPI Query(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
    {
        static const auto system = System<decltype(&GetFileInformationByHandleEx)>("GetFileInformationByHandleEx");
        const BOOL ok = system(file, kind, info, size);
        if (ok && kind == FileAttributeTagInfo) {
            auto* tagInfo = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(info);
            for (const TMark& mark : Marks()) {
                if (mark.id == IdOf(file)) {
                    tagInfo->FileAttributes |= mark.attributes;
                    tagInfo->ReparseTag = mark.tag;
                }
            }
        }
        return ok;
    }

    TImportPatch findFirst_, findNext_, close_, query_;
};

// The tag of a OneDrive online-only file (one of the cloud filter's tags).
constexpr DWORD kCloudTag = 0x9000601A;

} // namespace quillet
