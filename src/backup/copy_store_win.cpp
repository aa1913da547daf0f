#include "backup/copy_store.h"

#include "backup/backup_plan.h"
#include "backup/file_links_win.h"
#include "backup/fingerprint_win.h"
#include "backup/retry_win.h"
#include "backup/staged_file.h"
#include "backup/temp_name.h"
#include "shell/file_exists.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/path_parts.h"
#include "shell/unique_handle.h"

#include <algorithm>
#include <cstring>

namespace quillet {

bool ForceFolders(std::wstring folder)
{
    while (folder.size() > 1 && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty())
        return false;
    const TPresenceResult look = ProbePath(folder);
    if (look.presence == TPresence::Folder)
        return true;
    // A share or device that does not answer is asked nothing more: each call could wait out its timeout.
    if (IsOfflineError(look.error)) {
        SetLastError(look.error);
        return false;
    }
    const std::wstring parent = ParentFolder(folder);
    if (!parent.empty()) {
        // A drive ("C:") or a share root ("\\server\share") is never created.
        const bool isRoot = parent.size() == 2 && parent[1] == L':';
        if (!isRoot && parent != folder && !IsFolder(parent))
            ForceFolders(parent);
    }
    if (CreateDirectoryW(FileCallPath(folder).c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    if (IsOfflineError(error) || !IsFolder(folder)) {
        SetLastError(error);
        return false;
    }
    return true;
}

namespace {

// How often a finished copy looks for a free number before it gives up; each try follows a name that
// another launch took in the meantime.
constexpr int kPlaceAttempts = 1000;
// How often rotation counts again when the copy it chose was rotated out by another launch meanwhile.
constexpr int kRotateAttempts = 3;
constexpr DWORD kCompareChunk = 1 << 20;

std::uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t ticks)
{
    return {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

std::uint64_t SizeOf(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Every entry that the "<name>.*" search finds in the folder: files, read-only, hidden and system ones
// included; folders and symbolic links only as names taken.
std::vector<TCopyEntry> SearchFolder(const std::wstring& folder, const std::wstring& dataFile)
{
    std::vector<TCopyEntry> found;
    WIN32_FIND_DATAW data;
    const UniqueFind search(FindFirstFileExW(FileCallPath(HistorySearchPattern(folder, dataFile)).c_str(),
                                             FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
    if (!search)
        return found;
    do {
        const bool nameOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsSymbolicLink(data);
        found.push_back({data.cFileName, 0, SizeOf(data.nFileSizeHigh, data.nFileSizeLow), Ticks(data.ftLastWriteTime),
                         nameOnly, data.dwFileAttributes});
    } while (FindNextFileW(search.Get(), &data));
    // A listing cut short (a share that stopped answering) counts as none: rotation must not take a
    // middle copy for the lowest.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        found.clear();
    return found;
}

// The copies, newest first; taken gets the numbers whose names a folder or a link holds.
std::vector<TCopyEntry> CopiesIn(const std::wstring& folder, const std::wstring& dataFile,
                                 std::vector<std::int32_t>* taken = nullptr)
{
    return NumberedCopies(SearchFolder(folder, dataFile), ExtractFileName(dataFile), taken);
}

// The file's size and last-write time; none when it is no file.
std::optional<TCopyEntry> FileFacts(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return TCopyEntry{ExtractFileName(path), 0, SizeOf(data.nFileSizeHigh, data.nFileSizeLow),
                      Ticks(data.ftLastWriteTime), false, data.dwFileAttributes};
}

// The same for the simple copy, looked up by its path: none also for a symbolic link.
std::optional<TCopyEntry> StoredCopyFacts(const std::wstring& path)
{
    const UniqueFile copy =
        OpenStoredCopy(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION info;
    if (!copy || !GetFileInformationByHandle(copy.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return TCopyEntry{ExtractFileName(path), 0, SizeOf(info.nFileSizeHigh, info.nFileSizeLow),
                      Ticks(info.ftLastWriteTime), false, info.dwFileAttributes};
}

UniqueFile OpenToRead(const std::wstring& path)
{
    return UniqueFile(CreateFileW(FileCallPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

UniqueFile OpenCopyToRead(const std::wstring& path)
{
    return OpenStoredCopy(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_FLAG_SEQUENTIAL_SCAN);
}

// Unknown: a file could not be opened or read, so the comparison was not made.
enum class TSameness { Same, Different, Cancelled, Unknown };

// Reads both files to the end and compares them; the progress routine sees each chunk. A scanner or
// sync client that holds one of them for a moment is waited out, as the copy waits it out. b is a
// stored copy: never read through a symbolic link.
TSameness CompareBytes(const std::wstring& a, const std::wstring& b, std::uint64_t size, LPPROGRESS_ROUTINE progress,
                       void* progressData)
{
    NoteContentRead(a);
    NoteContentRead(b);
    UniqueFile fa, fb;
    if (!RetryWhileShared([&] {
            fa = OpenToRead(a);
            fb = fa ? OpenCopyToRead(b) : UniqueFile();
            return fa && fb;
        }))
        return TSameness::Unknown;
    std::vector<char> ba(kCompareChunk), bb(kCompareChunk);
    std::uint64_t done = 0;
    for (;;) {
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa.Get(), ba.data(), kCompareChunk, &ga, nullptr) ||
            !ReadFile(fb.Get(), bb.data(), kCompareChunk, &gb, nullptr))
            return TSameness::Unknown;
        if (ga != gb || std::memcmp(ba.data(), bb.data(), ga) != 0)
            return TSameness::Different;
        if (ga == 0)
            return done == size ? TSameness::Same : TSameness::Different;
        done += ga;
        if (progress) {
            LARGE_INTEGER total, transferred;
            total.QuadPart = static_cast<LONGLONG>(size);
            transferred.QuadPart = static_cast<LONGLONG>(done);
            if (progress(total, transferred, total, transferred, 1, CALLBACK_CHUNK_FINISHED, fa.Get(), fb.Get(),
                         progressData) == PROGRESS_CANCEL)
                return TSameness::Cancelled;
        }
    }
}

// Whether the data file still holds the state of a stored copy: the same size, about the same time
// (then proven by the copy's fingerprint, or byte for byte; provenByBytes tells which). Unknown, with the
// reason as the last error, when the copy could not be read; an online-only copy is never read (that
// would download it, or fail while offline): its fingerprint decides, or it is unknown.
TSameness SameState(const std::wstring& absData, const std::wstring& folder, const TCopyEntry& copy,
                    LPPROGRESS_ROUTINE progress, void* progressData, const std::wstring& printsFile = {},
                    bool* provenByBytes = nullptr)
{
    const auto data = FileFacts(absData);
    if (!data || copy.size != data->size || !NearlySameTime(copy.lastWrite, data->lastWrite))
        return TSameness::Different;
    switch (TFingerprintFile(printsFile).Judge(absData, data->size, folder + copy.name, progress, progressData)) {
    case TPrintVerdict::Same:
        return TSameness::Same;
    case TPrintVerdict::Different:
        return TSameness::Different;
    case TPrintVerdict::Cancelled:
        return TSameness::Cancelled;
    case TPrintVerdict::Unknown:
        break;
    }
    if (OnlineOnly(copy.attributes))
        return TSameness::Unknown;
    if (provenByBytes)
        *provenByBytes = true;
    return CompareBytes(absData, folder + copy.name, data->size, progress, progressData);
}

// Whether a file and a stored copy hold the same bytes: the size first, then byte for byte. A folder
// standing under the second name holds no copy: different.
TSameness SameBytes(const std::wstring& a, const std::wstring& b)
{
    const auto factsA = FileFacts(a), factsB = StoredCopyFacts(b);
    if (factsA && !factsB && IsFolder(b))
        return TSameness::Different;
    if (!factsA || !factsB)
        return TSameness::Unknown;
    if (factsA->size != factsB->size)
        return TSameness::Different;
    return CompareBytes(a, b, factsA->size, nullptr, nullptr);
}

enum class TPlaced {
    InPlace,         // under number, rotation due
    InPlaceNoRotate, // the copy that took a number could not be read: this one may be a second copy of it
    SameAsTaken,     // the copy that took the number holds these very bytes: the staged file is dropped
                     // (a kept one is left to the caller)
    Failed,          // the last error says why; the staged file is removed (a capture taken up or kept stays)
};

// Puts a flushed numbered copy in place under number, or, when a launch running at the same time took
// that name, under the next free one; number and path follow. The one decision for every copy placed,
// a new one or a capture left by an ended launch.
TPlaced PlaceNumbered(TStagedFile& staged, const std::wstring& folder, const std::wstring& dataFile,
                      std::int32_t& number, std::wstring& path)
{
    TPlaced placed = TPlaced::InPlace;
    for (int attempt = 1;; ++attempt) {
        if (staged.PlaceAsNew(path))
            return placed;
        const DWORD error = GetLastError();
        const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (!taken || attempt >= kPlaceAttempts) {
            staged.Discard();
            SetLastError(error);
            return TPlaced::Failed;
        }
        // A double click: another launch has just put the very state captured here in place. A second
        // copy of it would rotate an older state out for nothing. That launch keeps the copy's
        // fingerprint; hashing it here too would only read it once more.
        switch (SameBytes(staged.TemporaryPath(), path)) {
        case TSameness::Same:
            staged.Discard();
            return TPlaced::SameAsTaken;
        case TSameness::Unknown:
            // Held past all patience: this copy may be a second one of that state, so it goes in place
            // but gives no older state up for it.
            placed = TPlaced::InPlaceNoRotate;
            break;
        case TSameness::Different:
        case TSameness::Cancelled:
            break;
        }
        std::vector<std::int32_t> held;
        const auto copies = CopiesIn(folder, dataFile, &held);
        const auto next = number == INT32_MAX ? std::nullopt : NextCopyNumber(copies, number + 1, held);
        if (!next) {
            staged.Discard();
            SetLastError(ERROR_ARITHMETIC_OVERFLOW);
            return TPlaced::Failed;
        }
        number = *next;
        path = NumberedCopyPath(folder, dataFile, number);
    }
}

} // namespace

TCopyStore::TCopyStore(std::wstring dataFile, std::wstring dest, int backupCount)
    : dataFile_(AbsolutePath(dataFile)), dest_(dest.empty() ? dest : AbsolutePath(DriveRooted(dest))),
      backupCount_(backupCount)
{
}

TCopyStore::~TCopyStore() = default;

std::vector<TStoredCopy> TCopyStore::List() const
{
    // The copies are found by the data file's name alone: a data file that is gone can be restored.
    std::vector<TStoredCopy> list;
    if (ExtractFileName(dataFile_).empty())
        return list;
    if (!Numbered()) {
        const std::wstring path = SimpleCopyPath(dataFile_, dest_);
        if (const auto facts = StoredCopyFacts(path))
            list.push_back({path, 0, facts->size, FileTimeOf(facts->lastWrite)});
        return list;
    }
    const std::wstring history = HistoryFolder(dataFile_, dest_);
    for (const TCopyEntry& copy : CopiesIn(history, dataFile_))
        list.push_back({history + copy.name, copy.number, copy.size, FileTimeOf(copy.lastWrite)});
    return list;
}

std::vector<TStoredCopy> TCopyStore::ListEvery() const
{
    std::vector<TStoredCopy> list;
    if (ExtractFileName(dataFile_).empty())
        return list;
    const std::wstring history = HistoryFolder(dataFile_, dest_);
    for (const TCopyEntry& copy : CopiesIn(history, dataFile_))
        list.push_back({history + copy.name, copy.number, copy.size, FileTimeOf(copy.lastWrite)});
    const std::wstring simple = SimpleCopyPath(dataFile_, dest_);
    if (const auto facts = FileFacts(simple)) {
        const TStoredCopy copy{simple, 0, facts->size, FileTimeOf(facts->lastWrite)};
        auto at = list.begin();
        while (at != list.end() && Ticks(at->lastWrite) > facts->lastWrite)
            ++at;
        list.insert(at, copy);
    }
    return list;
}

bool TCopyStore::Capture(LPPROGRESS_ROUTINE progress, void* progressData)
{
    staged_.reset();
    copyPath_.clear();
    unchanged_ = false;
    emptyKept_ = false;
    newestUnread_.reset();
    number_ = 0;
    printDue_.clear();
    digest_.reset();
    digestDue_.reset();
    recovered_.clear();
    unprovable_.clear();
    const TPresenceResult look = ProbePath(dataFile_);
    if (look.presence != TPresence::File) {
        // A data file out of reach keeps the system's reason; a folder is no data file.
        SetLastError(look.presence == TPresence::Folder ? ERROR_FILE_NOT_FOUND : look.error);
        return false;
    }
    std::wstring absTarget;
    std::optional<TCopyEntry> newest;
    std::optional<std::int32_t> number;
    if (!Numbered()) {
        copyPath_ = SimpleCopyPath(dataFile_, dest_);
        if (!dest_.empty() && !ForceFolders(dest_) && IsOfflineError(GetLastError()))
            return false;
        absTarget = copyPath_;
        absFolder_ = ExtractFilePath(absTarget);
        newest = StoredCopyFacts(absTarget);
    } else {
        absFolder_ = HistoryFolder(dataFile_, dest_);
        // A folder that is out of reach is asked nothing more; one that cannot be made fails the copy.
        // Either way the caller can name the copy that was to be written: number 1 when the folder
        // cannot even be listed.
        if (!ForceFolders(absFolder_) && IsOfflineError(GetLastError())) {
            copyPath_ = NumberedCopyPath(absFolder_, dataFile_, 1);
            return false;
        }
        // The states that launches ended after their start left here come first, older than this one.
        RecoverCaptures();
        std::vector<std::int32_t> taken;
        const std::vector<TCopyEntry> copies = CopiesIn(absFolder_, dataFile_, &taken);
        if (!copies.empty())
            newest = copies.front();
        number = NextCopyNumber(copies, 1, taken);
        if (number)
            copyPath_ = NumberedCopyPath(absFolder_, dataFile_, *number);
    }

    // A data file that still holds its newest copy's bytes makes no copy: eight starts without a
    // change must not push eight older states out of the history. Nor does an emptied one.
    bool provenByBytes = false;
    switch (JudgeState(dataFile_, newest, progress, progressData, &provenByBytes)) {
    case TStateVerdict::Same:
        if (provenByBytes)
            printDue_ = absFolder_ + newest->name;
        unchanged_ = true;
        copyPath_ = Numbered() ? absFolder_ + newest->name : copyPath_;
        SetLastError(ERROR_SUCCESS);
        return true;
    case TStateVerdict::EmptyKept:
        emptyKept_ = true;
        copyPath_ = absFolder_ + newest->name;
        SetLastError(ERROR_SUCCESS);
        return true;
    case TStateVerdict::Cancelled:
        SetLastError(ERROR_REQUEST_ABORTED);
        return false;
    case TStateVerdict::New:
    case TStateVerdict::NewNewestUnread:
        break;
    }

    if (Numbered()) {
        if (!number) {
            // Every number above the highest copy is taken: writing would overwrite an older copy.
            SetLastError(ERROR_ARITHMETIC_OVERFLOW);
            return false;
        }
        number_ = *number;
        copyPath_ = NumberedCopyPath(absFolder_, dataFile_, number_);
        absTarget = copyPath_;
    }
    // Writing the copy first removes the temporary files that launches of this machine ended in the
    // middle of their copy left here; one whose process still runs is never touched.
    staged_ = std::make_unique<TStagedFile>(absTarget);
    TDigest digest;
    if (!staged_->CopyFrom(dataFile_, progress, progressData, &digest)) {
        staged_.reset(); // keeps the copy's error
        return false;
    }
    const auto facts = FileFacts(staged_->TemporaryPath());
    if (facts) {
        digest_ = digest;
        capturedSize_ = facts->size;
        capturedTime_ = facts->lastWrite;
    }
    // Sealed before the program starts: from now on the capture outlives this launch until it is a copy.
    if (Numbered() && !staged_->Rename(CaptureFileName(ExtractFileName(staged_->TemporaryPath()),
                                                       TCaptureSeal{digest, DataFileKey(dataFile_)}))) {
        staged_.reset(); // keeps the rename's error
        return false;
    }
    return true;
}

void TCopyStore::RecoverCaptures()
{
    const std::uint64_t key = DataFileKey(dataFile_);
    struct TLeft {
        std::wstring name;
        std::uint64_t size;
        std::uint64_t started;
        TDigest content;
    };
    std::vector<TLeft> left;
    WIN32_FIND_DATAW found;
    if (const UniqueFind search(FindFirstFileW(FileCallPath(absFolder_ + kTemporaryFilePattern).c_str(), &found));
        search) {
        do {
            // A link under a capture's name was never written by a launch: it holds no state of ours.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsSymbolicLink(found))
                continue;
            const auto seal = CaptureSealOf(found.cFileName);
            const auto owner = TemporaryFileOwner(found.cFileName);
            if (seal && owner && seal->dataFileKey == key && TemporaryOwnerEnded(*owner))
                left.push_back({found.cFileName, SizeOf(found.nFileSizeHigh, found.nFileSizeLow),
                                owner->started.value_or(0), seal->content});
        } while (FindNextFileW(search.Get(), &found));
    }
    // The older state first: it takes the lower number.
    std::sort(left.begin(), left.end(), [](const TLeft& a, const TLeft& b) { return a.started < b.started; });
    for (const TLeft& capture : left) {
        const std::wstring path = absFolder_ + capture.name;
        TDigest digest;
        // One that cannot be read now stays for a later backup.
        if (!IsStoredCopy(path) || HashFile(path, capture.size, digest, nullptr, nullptr) != THashEnd::Done)
            continue;
        if (digest != capture.content) {
            // Its bytes never reached the disk whole: it proves nothing and holds no state.
            if (DeleteFileForce(path))
                unprovable_.push_back(path);
            continue;
        }
        // The capture is judged as a new copy of the data file is: a state the newest copy holds
        // already needs no second copy, an empty one never takes a copy's place, and one placed beside
        // a newest copy that could not be read gives no older state up.
        std::vector<std::int32_t> taken;
        const std::vector<TCopyEntry> copies = CopiesIn(absFolder_, dataFile_, &taken);
        const std::optional<TCopyEntry> newest =
            copies.empty() ? std::nullopt : std::optional<TCopyEntry>(copies.front());
        bool rotate = true;
        switch (JudgeState(path, newest, nullptr, nullptr, nullptr)) {
        case TStateVerdict::Same:
        case TStateVerdict::EmptyKept:
            DeleteFileForce(path);
            continue;
        case TStateVerdict::Cancelled:
            continue;
        case TStateVerdict::NewNewestUnread:
            rotate = false;
            break;
        case TStateVerdict::New:
            break;
        }
        auto number = NextCopyNumber(copies, 1, taken);
        if (!number)
            continue;
        std::wstring target = NumberedCopyPath(absFolder_, dataFile_, *number);
        TStagedFile staged(target, path);
        if (!staged.Flush())
            continue;
        switch (PlaceNumbered(staged, absFolder_, dataFile_, *number, target)) {
        case TPlaced::InPlace:
            recovered_.push_back(target);
            if (rotate)
                Rotate(*number);
            break;
        case TPlaced::InPlaceNoRotate:
            recovered_.push_back(target);
            break;
        case TPlaced::SameAsTaken:
            DeleteFileForce(path);
            break;
        case TPlaced::Failed:
            break;
        }
    }
    SetLastError(ERROR_SUCCESS);
}

TStateVerdict TCopyStore::JudgeState(const std::wstring& state, const std::optional<TCopyEntry>& newest,
                                     LPPROGRESS_ROUTINE progress, void* progressData, bool* provenByBytes)
{
    newestUnread_.reset();
    if (!newest)
        return TStateVerdict::New;
    const auto facts = FileFacts(state);
    if (facts && EmptyKeepsCopies(facts->size, newest) && !allowEmpty_)
        return TStateVerdict::EmptyKept;
    switch (SameState(state, absFolder_, *newest, progress, progressData, printsFile_, provenByBytes)) {
    case TSameness::Same:
        return TStateVerdict::Same;
    case TSameness::Different:
        return TStateVerdict::New;
    case TSameness::Cancelled:
        return TStateVerdict::Cancelled;
    case TSameness::Unknown:
        break;
    }
    // The state may well be the newest copy's: it is kept all the same (the data comes first), but no
    // older state is given up for what may be a second copy of one state.
    newestUnread_ =
        TUnreadCopy{OnlineOnly(newest->attributes) ? ERROR_SUCCESS : GetLastError(), OnlineOnly(newest->attributes)};
    return TStateVerdict::NewNewestUnread;
}

bool TCopyStore::Finish()
{
    if (unchanged_ || emptyKept_) {
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    if (!staged_) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The program may have changed the data file since the capture: a numbered capture that cannot be
    // put in place now stays, sealed, for the next backup of its data file to place.
    if (Numbered())
        staged_->Keep();
    // The new copy is on disk before it goes in place, and in place before the rotation gives up the
    // lowest: a failed or interrupted step never costs an old copy.
    if (!staged_->Flush()) {
        staged_.reset(); // keeps the flush's error
        return false;
    }
    if (!Numbered()) {
        const bool inPlace = staged_->Commit();
        staged_.reset();
        if (!inPlace)
            return false;
        printDue_ = copyPath_;
        digestDue_ = digest_;
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    // A copy never replaces another: when a launch started at the same time took this number, the
    // next free one is taken.
    const TPlaced placed = PlaceNumbered(*staged_, absFolder_, dataFile_, number_, copyPath_);
    // Another launch's copy holds these very bytes: the capture is no longer the only copy of them.
    if (placed == TPlaced::SameAsTaken)
        DeleteFileForce(staged_->TemporaryPath());
    staged_.reset();
    switch (placed) {
    case TPlaced::Failed:
        return false; // keeps the move's error
    case TPlaced::SameAsTaken:
        unchanged_ = true;
        SetLastError(ERROR_SUCCESS);
        return true;
    case TPlaced::InPlace:
        printDue_ = copyPath_;
        digestDue_ = digest_;
        if (!newestUnread_)
            Rotate(number_);
        break;
    case TPlaced::InPlaceNoRotate:
        printDue_ = copyPath_;
        digestDue_ = digest_;
        break;
    }
    // The result is the copy's; the deletion must not leave its error code behind.
    SetLastError(ERROR_SUCCESS);
    return true;
}

void TCopyStore::Rotate(std::int32_t own)
{
    // Counted again now that the copy is in place: what is really there, including copies that other
    // launches put in place meanwhile.
    for (int attempt = 0; attempt < kRotateAttempts; ++attempt) {
        const auto victim = RotationVictim(CopiesIn(absFolder_, dataFile_), own, backupCount_);
        if (!victim)
            return;
        if (DeleteFileForce(absFolder_ + victim->name) || GetLastError() != ERROR_FILE_NOT_FOUND)
            return;
        // Another launch rotated that copy out first: count again.
    }
}

bool TCopyStore::HoldsDataFile() const
{
    if (!IsFile(dataFile_))
        return false;
    if (!Numbered()) {
        const std::wstring bak = SimpleCopyPath(dataFile_, dest_);
        const auto facts = StoredCopyFacts(bak);
        return facts &&
               SameState(dataFile_, ExtractFilePath(bak), *facts, nullptr, nullptr, printsFile_) == TSameness::Same;
    }
    const std::wstring folder = HistoryFolder(dataFile_, dest_);
    const std::vector<TCopyEntry> copies = CopiesIn(folder, dataFile_);
    return !copies.empty() &&
           SameState(dataFile_, folder, copies.front(), nullptr, nullptr, printsFile_) == TSameness::Same;
}

void TCopyStore::KeepFingerprint(LPPROGRESS_ROUTINE progress, void* progressData)
{
    if (!printDue_.empty()) {
        if (digestDue_)
            TFingerprintFile(printsFile_).RecordWritten(printDue_, *digestDue_, capturedSize_, capturedTime_);
        else
            TFingerprintFile(printsFile_).Record(printDue_, progress, progressData);
    }
    printDue_.clear();
    digestDue_.reset();
}

TBackupOutcome TCopyStore::Backup(LPPROGRESS_ROUTINE progress, void* progressData)
{
    if (!Capture(progress, progressData) || !Finish())
        return TBackupOutcome::Failed;
    if (emptyKept_)
        return TBackupOutcome::EmptyKept;
    KeepFingerprint(progress, progressData);
    return unchanged_ ? TBackupOutcome::Unchanged : TBackupOutcome::Written;
}

} // namespace quillet
