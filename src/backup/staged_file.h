#pragma once
// The one way the program replaces a file the user may need (a copy, the .bak, the data file on a
// restore, the settings file): the new bytes go under a short temporary name in the receiving
// folder, are flushed to disk, and are put in place with one replace. Windows only.
#include "backup/retry_win.h"
#include "backup/temp_name.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillet {

// The path made absolute against the current folder, in the form the system opens ("/" as "\\", a
// final blank or dot of the name dropped); the path itself when that fails.
std::wstring AbsolutePath(const std::wstring& path);

// Deletes a file, read-only, hidden and system ones included; a file that stays keeps its
// attributes. A symbolic link is deleted itself, never what it points to. A file that another process
// holds is waited for up to patienceMs (0: one try); one held without FILE_SHARE_DELETE is never
// deleted. The last error is the deletion's.
bool DeleteFileForce(const std::wstring& path, unsigned long patienceMs = kSharingPatienceMs);

// A read-only target has two rules, decided here. A file the program writes for the user's safety (a
// copy in the store, the .bak) is the program's own: Commit takes read-only off and puts it back on a
// failure. A file the user keeps (the data file a restore replaces, Config.ini) stays as the user set
// it: its writer asks this first. True, with ERROR_ACCESS_DENIED as the last error, for an existing
// read-only file (a folder is not a file and is not refused here).
bool RefusedAsReadOnly(const std::wstring& path);

// A new version of one file. Writing it first removes what ended runs of the program left in the
// folder (RemoveLeftovers). An uncommitted staged file removes its temporary file when it dies.
// Every failing call returns false with the failing step's error code as the thread's last error
// and removes the temporary file; nothing else is changed.
class TStagedFile {
public:
    explicit TStagedFile(const std::wstring& target);
    // Takes up a whole temporary file that is already there (a capture left by an ended launch) as
    // this staged file's, to be flushed and put in place like a new one. It holds a state that may
    // exist nowhere else: no failure and no Discard removes it.
    TStagedFile(const std::wstring& target, const std::wstring& existingTemporary);
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    const std::wstring& TargetPath() const { return target_; }
    const std::wstring& TemporaryPath() const { return temp_; }

    // Copies source into the temporary file, reading and writing it in pieces, and hashes the bytes
    // written on the way (digest, when given). progress and data see each piece as CopyFileExW's
    // routine would; a routine that cancels makes the call fail with ERROR_REQUEST_ABORTED. The copy
    // keeps the source's attributes and times.
    bool CopyFrom(const std::wstring& source, LPPROGRESS_ROUTINE progress = nullptr, void* data = nullptr,
                  TDigest* digest = nullptr);
    // Gives the written temporary file another temporary name in its folder (never replacing a file).
    bool Rename(const std::wstring& temporaryName);
    // Writes these bytes as the whole temporary file.
    bool WriteAll(const void* bytes, std::size_t size);
    // Puts the temporary file's data on disk, so that nothing older is given up for data that a
    // power cut could still take.
    bool Flush();
    // Replaces the target with the temporary file (replace existing, write-through). Read-only,
    // hidden and system are taken off the old target first and given back if the move fails.
    bool Commit();
    // Puts the temporary file in place under a name in the same folder that must not exist yet (no
    // replace, write-through). When the name is taken (ERROR_ALREADY_EXISTS or ERROR_FILE_EXISTS),
    // the temporary file stays for another name; any other failure removes it.
    bool PlaceAsNew(const std::wstring& target);
    // Removes the temporary file; the caller's last error stays.
    void Discard();
    // From now on the temporary file holds a state that may exist nowhere else (a capture once the
    // program has started): no failure and no Discard removes it.
    void Keep() { adopted_ = true; }

private:
    bool Fail();

    std::wstring target_;
    std::wstring temp_;
    bool written_ = false;
    bool adopted_ = false;
};

// This machine's tag in the temporary names (HostTag of its computer name).
std::uint32_t ThisHostTag();

// This process's creation time, as the temporary names carry it.
std::uint64_t ThisProcessStart();

// Whether the process that wrote a temporary file of this machine has ended: no process has its id
// now, or the one that has was created at another time (names of 1.2.0: by the id alone, this
// process counting as running). False for another machine's files and when it cannot be told.
bool TemporaryOwnerEnded(const TTemporaryOwner& owner);

// Removes the program's temporary files in the folder that this machine wrote and whose owning
// process has ended. One whose process still runs, one of another machine (a shared folder), one
// whose owner cannot be told, and a launch's capture (CaptureSealOf: only a backup of its own data
// file into this folder takes it up) stay. The caller's last error stays.
void RemoveLeftovers(const std::wstring& folder);

} // namespace quillet
