#pragma once
// Where Quillet keeps its own files (Windows only): the settings file in the roaming folder, the journal
// and the other files that belong to this computer in the local one, each folder "Quillet" under the
// user's application-data folders. In portable mode, when a file named "portable" stands beside
// quillet.exe, both are the folder "Quillet data" beside it, so that everything travels with the
// program; when that folder cannot be written, the user's folders serve as before and the reason is
// kept for the journal.
#include <string>

namespace quillet {

inline constexpr wchar_t kPortableMarkerName[] = L"portable";
inline constexpr wchar_t kPortableFolderName[] = L"Quillet data";

enum class TOwnFiles {
    Roaming, // what follows the user from computer to computer: Config.ini
    Local,   // what belongs to this computer: the journal, fingerprints
};

struct TOwnFolder {
    std::wstring folder;        // with a final backslash; empty when none can be told
    bool portable = false;      // the folder beside the program
    std::wstring portableError; // portable mode asked for, the folder beside the program not writable: why
};

// The folder for one kind of Quillet's own files, for this process's program. The portable decision is
// taken once per process.
TOwnFolder OwnDataFolder(TOwnFiles kind);

// Shorthands: the folder alone, with its final backslash, or empty.
std::wstring RoamingDataFolder();
std::wstring LocalDataFolder();

// The same decision for a program in programFolder (a folder path, with or without its final
// backslash), taken afresh: when the marker is there, "Quillet data" is made and a file is written
// into it (and removed) to see that it can be.
TOwnFolder OwnDataFolderFor(const std::wstring& programFolder, TOwnFiles kind);

} // namespace quillet
