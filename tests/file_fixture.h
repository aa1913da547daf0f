/*
 * Helpers that work on real files for the tests: Wine path conversion, whole-file reads and
 * writes, existence checks, sorted folder listings, recursive removal, unique names and a process
 * id that has already ended. Each stands alone except RemoveTree, which walks folders through
 * Names and tells folders from files by the trailing backslash Names adds.
 */
#pragma once
// Small file helpers for the tests that work on real files under Wine (Windows).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {

// Under Wine the Linux file system is drive Z:.
inline std::wstring WinePath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

inline std::string ReadAll(const std::wstring& path)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string data;
    char buffer[4096];
    DWORD got = 0;
    // Reads in 4096-byte pieces until ReadFile fails or reports no bytes at the end of the file.
    while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        data.append(buffer, got);
    CloseHandle(h);
    return data;
}

inline void WriteAll(const std::wstring& path, const std::string& data)
{
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others out while it is
    // written.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // ASSERT_NE returns from this void function on failure, before any write is tried.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot write the fixture file";
    DWORD written = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(h);
}

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Names in a folder, sorted; folders carry a final backslash.
inline std::vector<std::wstring> Names(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW f;
    const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring n = f.cFileName;
        if (n == L"." || n == L"..")
            continue;
        names.push_back(n + ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? L"\\" : L""));
    } while (FindNextFileW(h, &f));
    FindClose(h);
    // Sorted, so a listing can be compared whatever order the file system returns.
    std::sort(names.begin(), names.end());
    return names;
}

inline void RemoveTree(const std::wstring& path)
{
    const DWORD attr = GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    // Attributes are reset first so that read-only files and folders can be deleted.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attr & FILE_ATTRIBUTE_DIRECTORY) {
        for (const auto& n : Names(path))
            RemoveTree(path + L"\\" + (n.back() == L'\\' ? n.substr(0, n.size() - 1) : n));
        RemoveDirectoryW(path.c_str());
    } else {
        DeleteFileW(path.c_str());
    }
}

inline std::wstring UniqueName(const wchar_t* stem)
{
    // Tells apart names made within the same tick in one process.
    static int serial = 0;
    return std::wstring(stem) + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
           L"-" + std::to_wstring(serial++);
}

// The id of a process that has just ended (0 when none could be started).
inline DWORD EndedProcessId()
{
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    wchar_t cmd[] = L"cmd.exe /c exit";
    if (!CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return 0;
    // Waits up to 10 s; both handles are closed before the id is returned, so nothing here holds
    // the process object.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

} // namespace quillet
