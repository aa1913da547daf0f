#pragma once
// The copy store: the copies of one data file in one place (the simple .bak, or numbered copies in a
// history folder), and everything done to them: listing, capture, finish with rotation, and the
// question whether the data file is unchanged since its newest copy. Windows only; the rules
// (names, numbers, rotation) are portable, in backup_plan.h.
#include "backup/fingerprint.h"

#include <windows.h>

#include "backup/backup_plan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

class TStagedFile;

// Creates a folder with every missing parent. Relative paths are taken from the current folder. A place
// that does not answer (a network or device error, see IsOfflineError) is asked once: false at once,
// with that error as the last error.
bool ForceFolders(std::wstring folder);

// One stored copy as the listing found it.
struct TStoredCopy {
    std::wstring path;       // named from the store's data file and destination in their full form
    std::int32_t number = 0; // 0 for the simple copy
    std::uint64_t size = 0;
    FILETIME lastWrite{}; // UTC
};

enum class TBackupOutcome {
    Written,   // a new copy is in place
    Unchanged, // the newest copy already holds the data file's bytes: nothing written, nothing rotated
    EmptyKept, // the data file is empty and its newest copy is not: nothing written, nothing rotated
    Failed,    // the thread's last error says why; nothing was given up
};

// How a state to be stored stands to the newest copy.
enum class TStateVerdict {
    Same,            // the newest copy holds it already: no copy is due
    New,             // a new state (or no copy yet): copy it, then rotate
    NewNewestUnread, // the newest copy could not be read to tell: copy it, but rotate nothing
    EmptyKept,       // an empty state over a copy that is not: no copy, nothing rotated
    Cancelled,       // the progress routine cancelled the comparison
};

// Why the newest copy could not be compared: the system's error, or online-only (never read before the
// program starts).
struct TUnreadCopy {
    DWORD error = 0;
    bool onlineOnly = false;
};

// One backup is Capture then Finish, so that the unattended launch can hand the program to the shell
// in between. A capture that is never finished removes its temporary file.
class TCopyStore {
public:
    // backupCount 0 or less: the simple copy; 1 or more: numbered copies, rotated at that count. The data
    // file and the destination are taken once in their full form (relative ones from the current folder
    // now, a destination written as a drive ("E:", "E:Copies") from that drive's root, "/" as "\\", a
    // final blank or dot dropped), and every name the store makes or reports comes
    // from that form: the current folder may change afterwards.
    TCopyStore(std::wstring dataFile, std::wstring dest, int backupCount);
    ~TCopyStore();
    TCopyStore(const TCopyStore&) = delete;
    TCopyStore& operator=(const TCopyStore&) = delete;

    // The stored copies, newest first: the numbered copies by number, or the simple copy. Only exact
    // copy names count. Touches no file. The copies are found by the data file's name alone, so those
    // of a data file that is gone are listed too.
    std::vector<TStoredCopy> List() const;
    // Every copy of the data file, whatever the mode: the numbered copies of its history folder and the
    // simple copy, newest first (the simple copy placed by its last-write time among the numbered ones,
    // which stay in number order). What a restore may choose from.
    std::vector<TStoredCopy> ListEvery() const;

    // Copies the data file whole under a temporary name in the receiving folder, unless the newest
    // copy holds the same bytes already (same size and last-write time, then compared byte for byte),
    // or the data file is empty and the newest copy is not (EmptyKept: true, nothing captured, CopyPath
    // names that copy). A newest copy that cannot be read to compare lets the copy go ahead, and
    // Finish then rotates nothing (NewestUnread says why).
    // A numbered capture carries the hash of its bytes and its data file's key in its name
    // (CaptureFileName): a launch ended before Finish leaves it for the next backup of this data file
    // into this folder, which first puts such captures of ended launches in place as the copies they
    // are (Recovered), or removes one whose bytes do not match its hash (Unprovable).
    // progress/progressData go to the copy (and see the comparison's chunks): a routine that cancels
    // fails it with ERROR_REQUEST_ABORTED. False, with the failing step's last error, when nothing was
    // captured.
    bool Capture(LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);
    // Flushes the captured copy and puts it in place under a name that does not exist yet (the next
    // free number when another launch took its number meanwhile; the simple copy replaces the .bak),
    // and only then rotates, counting the copies really there. When the copy that took the number
    // holds the same bytes as this capture (a double click), the capture is dropped, nothing is
    // rotated and the backup counts as unchanged; when that copy cannot be read to tell (held by
    // another process past all patience), this copy goes in place but nothing is rotated. False, with
    // the failing step's last error, when the copy did not go in place; nothing is rotated out then, and
    // a numbered capture stays, sealed, for the next backup of its data file (Recovered).
    // Unchanged: true at once.
    bool Finish();
    // Capture and Finish.
    TBackupOutcome Backup(LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);

    // The rules every new copy goes by, whichever file holds the state to be stored (the data file, or
    // a capture a launch left whole): the state against the newest copy in the receiving folder (none:
    // no copy yet). Sets NewestUnread when the verdict is NewNewestUnread; the reason is its last error.
    TStateVerdict JudgeState(const std::wstring& state, const std::optional<TCopyEntry>& newest,
                             LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr,
                             bool* provenByBytes = nullptr);
    // An empty data file is copied over copies that are not empty: the person at the editor said so.
    void AllowEmptyCopy() { allowEmpty_ = true; }

    // Fingerprints of copies in this file (FingerprintFilePath()): an unchanged-looking data file is
    // then proven equal to its newest copy by hashing the data file alone, where the copy has a
    // fingerprint of its present state; otherwise, and without this call, the bytes are compared.
    void KeepFingerprintsIn(std::wstring printsFile) { printsFile_ = std::move(printsFile); }
    // Hashes the copy that Finish put in place, or that a byte compare proved equal to the data file,
    // and keeps its fingerprint. The launcher calls it after the program has started; Backup calls it
    // itself after Finish. Does nothing when no fingerprint is due; a failure only costs the next
    // start a byte compare. The last error stays.
    void KeepFingerprint(LPPROGRESS_ROUTINE progress = nullptr, void* progressData = nullptr);

    // Whether the newest copy already holds the data file's state (the test Capture makes), without
    // creating a folder or writing anything: a launch that finds no room for a copy asks this first.
    bool HoldsDataFile() const;

    // The copies that Capture made of captures left by ended launches, and the captures it removed
    // because their bytes were not the ones hashed (a power cut before they reached the disk).
    const std::vector<std::wstring>& Recovered() const { return recovered_; }
    const std::vector<std::wstring>& Unprovable() const { return unprovable_; }

    // After Capture (or a Finish that found its state placed by another launch): the data file equals
    // the newest copy, and CopyPath names that copy.
    bool Unchanged() const { return unchanged_; }
    // After Capture: the data file is empty and its newest copy is not; CopyPath names that copy.
    bool EmptyKept() const { return emptyKept_; }
    // After Capture: the newest copy could not be read to compare, and why; the copy goes ahead without
    // rotation.
    const std::optional<TUnreadCopy>& NewestUnread() const { return newestUnread_; }
    // The copy written, tried or found unchanged, in the full form (after a failed Capture, the one that
    // was to be written; number 1 when the folder could not be listed); empty when no copy was tried.
    const std::wstring& CopyPath() const { return copyPath_; }
    // The data file and the destination in their full form (the destination empty when none was given).
    const std::wstring& DataFile() const { return dataFile_; }
    const std::wstring& Dest() const { return dest_; }

private:
    bool Numbered() const { return backupCount_ > 0; }
    void RecoverCaptures();
    void Rotate(std::int32_t own);

    std::wstring dataFile_, dest_;
    int backupCount_;
    std::wstring absFolder_; // the receiving folder, with a final backslash; fixed by Capture
    std::unique_ptr<TStagedFile> staged_;
    std::int32_t number_ = 0;
    bool unchanged_ = false;
    bool emptyKept_ = false;
    bool allowEmpty_ = false;
    std::optional<TUnreadCopy> newestUnread_;
    std::wstring copyPath_;
    std::wstring printsFile_;
    std::wstring printDue_; // absolute: the copy whose fingerprint KeepFingerprint keeps
    // The hash of the capture's bytes as they were written, with its size and last-write time: the
    // fingerprint of the copy it becomes, without reading it again.
    std::optional<TDigest> digest_, digestDue_;
    std::uint64_t capturedSize_ = 0, capturedTime_ = 0;
    std::vector<std::wstring> recovered_, unprovable_;
};

} // namespace quillet
