#include "shell/own_folders.h"

#include "shell/path_parts.h"
#include "shell/shell_execute.h"
#include "shell/shell_folders.h"

#include <windows.h>

#include <shlobj.h>

namespace quillet {
namespace {

// The user's folder for the kind, followed by "Quillet\"; empty when the system names none.
std::wstring UserFolder(TOwnFiles kind)
{
    std::wstring base;
    if (kind == TOwnFiles::Roaming) {
        base = GetAppDataPath();
    } else {
        // The variable first, as the journal's place is written for users; the shell's folder when unset.
        std::wstring value(MAX_PATH, L'\0');
        const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
        if (n > 0 && n < value.size()) {
            value.resize(n);
            base = WithFinalBackslash(value);
        } else {
            base = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
        }
    }
    return base.empty() ? base : base + L"Quillet\\";
}

// The system's reason for an error code, or the code when it has no text.
std::wstring ReasonOf(DWORD code)
{
    const std::wstring text = SysErrorMessage(code);
    return text.empty() ? L"error " + std::to_wstring(code) : text;
}

// Makes the folder when it is missing and writes a file into it, which goes again when closed; empty
// when that worked, else the reason.
std::wstring WriteProbe(const std::wstring& folder)
{
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return ReasonOf(error);
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return ReasonOf(GetLastError());
        // A file of that name stands in the folder's way.
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ReasonOf(ERROR_ALREADY_EXISTS);
    }
    const std::wstring probe = folder + L"~qw" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ReasonOf(GetLastError());
    CloseHandle(file);
    return {};
}

// The folder of this process's program, with its final backslash; empty when it cannot be told.
std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return ExtractFilePath(path);
        }
        path.resize(path.size() * 4);
    }
    return {};
}

} // namespace

TOwnFolder OwnDataFolderFor(const std::wstring& programFolder, TOwnFiles kind)
{
    TOwnFolder result;
    if (!programFolder.empty()) {
        const std::wstring beside = WithFinalBackslash(programFolder);
        const DWORD marker = GetFileAttributesW((beside + kPortableMarkerName).c_str());
        if (marker != INVALID_FILE_ATTRIBUTES && !(marker & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring folder = beside + kPortableFolderName + L"\\";
            result.portableError = WriteProbe(folder);
            if (result.portableError.empty()) {
                result.folder = folder;
                result.portable = true;
                return result;
            }
        }
    }
    result.folder = UserFolder(kind);
    return result;
}

TOwnFolder OwnDataFolder(TOwnFiles kind)
{
    // Taken once: a program that started portable keeps all its files in one place for its whole run.
    static const TOwnFolder beside = OwnDataFolderFor(ProgramFolder(), TOwnFiles::Local);
    if (beside.portable)
        return beside;
    TOwnFolder result = beside;
    result.folder = UserFolder(kind);
    return result;
}

std::wstring RoamingDataFolder()
{
    return OwnDataFolder(TOwnFiles::Roaming).folder;
}

std::wstring LocalDataFolder()
{
    return OwnDataFolder(TOwnFiles::Local).folder;
}

} // namespace quillet
