#include "launcher/launch_win.h"

#include "backup/backup_plan.h"
#include "backup/copy_store.h"
#include "backup/file_bck_utils.h"
#include "backup/fingerprint_win.h"
#include "backup/free_space.h"
#include "backup/free_space_win.h"
#include "backup/staged_file.h"
#include "launcher/launch_journal_win.h"
#include "launcher/launch_line.h"
#include "launcher/launch_notice_win.h"
#include "shell/com_ptr.h"
#include "shell/file_exists.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/own_folders.h"
#include "shell/path_parts.h"
#include "shell/shell_execute.h"
#include "shell/text_utils.h"

#include <windows.h>

#include <exception>
#include <string>

namespace quillet {
namespace {

// How a launch with a copy to finish waits for the started program to be ready for input.
constexpr unsigned long kStartSettleMs = 5000;

TLocalTime LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return TLocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The system error text of an error code, as the editor shows it; the code when the system has no
// text for it.
std::wstring ErrorText(DWORD code)
{
    const std::wstring text = SysErrorMessage(code);
    return text.empty() ? L"error " + std::to_wstring(code) : text;
}

std::wstring LastErrorText()
{
    return ErrorText(GetLastError());
}

// A folder as a notice names it: without its final backslash, except a drive's root.
std::wstring ShownFolder(std::wstring folder)
{
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::wstring Unquoted(const std::wstring& path)
{
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        return path.substr(1, path.size() - 2);
    return path;
}

// Whether two full paths lie on one drive or share: one that does not answer for the first does not
// answer for the second either.
bool SamePlace(const std::wstring& a, const std::wstring& b)
{
    return SameTextIgnoringCase(PresenceRoot(a), PresenceRoot(b));
}

// The look at the stored copies after the start: the newest one, or, when the folder holds none it can
// show, whether the folder answered at all. Copies that cannot be read are not "no copy yet".
void LookAtCopies(TLaunchReport& report, int backupCount, const std::wstring& dest, const std::wstring& folder)
{
    report.copyFolder = ShownFolder(folder);
    report.newestCopy = NewestCopy(report.dataFile, backupCount, dest);
    if (report.newestCopy)
        return;
    const TPresenceResult look = ProbePath(report.copyFolder);
    if (look.presence == TPresence::Unreachable)
        report.copiesError = ErrorText(look.error);
}

// The show command the program gets: the one Windows handed this launch (a shortcut's "Run: Minimized"
// or "Maximized"), else SW_SHOW.
int ShowCommandOfLaunch()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOW;
}

// The reason the journal gives for a newest copy that could not be read to compare.
std::wstring UnreadText(const TUnreadCopy& unread)
{
    if (unread.onlineOnly)
        return L"it is online-only";
    return unread.error == ERROR_SUCCESS ? L"it could not be read" : ErrorText(unread.error);
}

// No "There is no disk in the drive" box may hold an unattended launch until someone clicks: the
// launching thread fails such calls at once instead. A thread's mode, so the started program keeps its
// own (a process's mode would be inherited).
class TNoCriticalErrorBoxes {
public:
    TNoCriticalErrorBoxes() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &old_); }
    ~TNoCriticalErrorBoxes() { SetThreadErrorMode(old_, nullptr); }
    TNoCriticalErrorBoxes(const TNoCriticalErrorBoxes&) = delete;
    TNoCriticalErrorBoxes& operator=(const TNoCriticalErrorBoxes&) = delete;

private:
    DWORD old_ = 0;
};

} // namespace

std::wstring LinkThatStartedLaunch()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_TITLEISLINKNAME) || !startup.lpTitle)
        return {};
    return startup.lpTitle;
}

bool CaptureCopy(TBackupInProgress& backup, const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    return backup.Capture(dataFile, backupCount, dest);
}

bool NewestCopyHoldsDataFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    TCopyStore store(dataFile, dest, backupCount);
    store.KeepFingerprintsIn(FingerprintFilePath());
    return store.HoldsDataFile();
}

std::wstring WideFromExceptionText(const char* text)
{
    const int length = static_cast<int>(std::char_traits<char>::length(text));
    if (length == 0)
        return {};
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int size = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
        if (size <= 0)
            continue;
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(codePage, flags, text, length, wide.data(), size);
        return wide;
    }
    return {};
}

void RunGuarded(const std::function<void()>& steps)
{
    try {
        steps();
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, WideFromExceptionText(e.what()).c_str(), L"Quillet", 0);
    }
}

std::optional<TNewestCopy> NewestCopy(const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    // The store lists newest first: the highest number, or the simple copy.
    const std::vector<TStoredCopy> copies = TCopyStore(dataFile, dest, backupCount).List();
    if (copies.empty())
        return std::nullopt;
    // A copy keeps the data file's time of last change: the date of the state it holds.
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&copies.front().lastWrite, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return TNewestCopy{ExtractFileName(copies.front().path),
                       TLocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond}};
}

void RunUnattended(const std::vector<std::wstring>& args, const TNoticeSink& notify, const TPreStartCalls& calls)
{
    const TNoCriticalErrorBoxes noBoxes;
    // ShellExecuteEx asks for an apartment without OLE1 DDE on the calling thread.
    const ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    RunGuarded([&args, &notify, &calls] {
        TLaunchArgs launch = ParseLaunchArgs(args);
        if (launch.StartupFolder.empty())
            launch.StartupFolder = DefaultStartupFolder(launch.Target);

        TLaunchReport report;
        report.when = LocalNow();
        report.program = Unquoted(launch.Target);
        report.folder = launch.StartupFolder;
        // The data file and destination in their full form, fixed before the folder changes: the
        // journal and the notice name the files the launch used, however the line spelled them.
        const TCopyStore names(launch.BackupSource, launch.BackupDest, launch.BackupCount);
        const bool named = !launch.BackupSource.empty();
        report.dataFile = names.DataFile();
        const std::wstring absDest = names.Dest();
        const std::wstring receiving = ReceivingFolder(names.DataFile(), launch.BackupCount, absDest);
        // The copies' place did not answer before the start: after it, nothing more is asked there.
        bool copiesSilent = false;

        // The copy is captured whole under its temporary name before the folder changes, so relative
        // data and destination paths are taken from the folder the process was started in; from
        // then on the backup holds absolute paths.
        const std::wstring printsFile = FingerprintFilePath();
        TBackupInProgress backup;
        backup.KeepFingerprintsIn(printsFile);
        bool captured = false;
        // Missing only when the system says so and the drive or share is there: a data file out of
        // reach is a failed copy, never "no data file".
        const TPresenceResult source = named ? ProbePath(report.dataFile) : TPresenceResult{};
        const bool dataMissing = named && source.presence == TPresence::Missing;
        if (!named) {
            report.copy = TCopyOutcome::NoDataFile;
        } else if (source.presence == TPresence::Missing) {
            report.copy = TCopyOutcome::DataFileMissing;
        } else if (source.presence == TPresence::Folder) {
            report.copy = TCopyOutcome::DataFileIsFolder;
        } else if (source.presence == TPresence::Unreachable) {
            report.copy = TCopyOutcome::Failed;
            report.copyError = ErrorText(source.error);
            // Copies on the drive or share that holds a data file out of reach are out of reach with it.
            copiesSilent = SamePlace(report.dataFile, receiving);
        } else {
            // The first look at the copies' folder decides about a place that does not answer: the
            // program is not held back by one network timeout after another.
            switch (LookForRoom(report.dataFile, receiving, calls.room)) {
            case TRoom::Unreachable:
                report.copy = TCopyOutcome::Failed;
                report.copyError = LastErrorText();
                copiesSilent = true;
                break;
            case TRoom::TooLittle: {
                // No copy at all, so that no old one is rotated out either; none is due when the newest
                // copy already holds this state.
                report.copy = calls.holdsDataFile(report.dataFile, launch.BackupCount, absDest)
                                  ? TCopyOutcome::Unchanged
                                  : TCopyOutcome::NotEnoughSpace;
                break;
            }
            case TRoom::Enough:
                captured = calls.capture(backup, report.dataFile, launch.BackupCount, absDest);
                report.recovered = backup.Recovered();
                report.capturesRemoved = backup.Unprovable();
                if (!captured) {
                    const DWORD error = GetLastError();
                    report.copy = TCopyOutcome::Failed;
                    report.copyError = ErrorText(error);
                    copiesSilent = IsOfflineError(error);
                } else if (backup.Unchanged()) {
                    // The newest copy holds this state already: nothing to finish, nothing to wait for.
                    report.copy = TCopyOutcome::Unchanged;
                    captured = false;
                } else if (backup.EmptyKept()) {
                    // An emptied data file never pushes a good copy out: nothing to finish.
                    report.copy = TCopyOutcome::DataFileEmpty;
                    captured = false;
                }
                report.copyPath = backup.CopyPath();
                break;
            }
        }
        // Where the copies are, fixed before the folder changes: the notice names the newest one.
        const bool copyDue = report.copy == TCopyOutcome::Failed || report.copy == TCopyOutcome::NotEnoughSpace ||
                             report.copy == TCopyOutcome::Written;

        // A bare drive is its root: "C:" alone would keep the folder last current on that drive.
        const std::wstring startIn = FolderToMakeCurrent(launch.StartupFolder);
        if (startIn.empty()) {
            report.folderOutcome = TFolderOutcome::None;
        } else if (!IsFolder(startIn)) {
            report.folderOutcome = TFolderOutcome::NotFound;
        } else if (SetCurrentDirectoryW(startIn.c_str())) {
            report.folderOutcome = TFolderOutcome::Current;
        } else {
            report.folderOutcome = TFolderOutcome::Failed;
            report.folderError = LastErrorText();
        }

        // The data file's state is safe once captured: the capture is sealed with the hash of its bytes,
        // and a launch ended from now on leaves it for the next backup of this data file to put in
        // place. So the program need not wait for the flush, the move into place and the rotation. No
        // folder is passed: the program inherits the current folder set above. The flush waits until the
        // program is up (for a few seconds at most): a flush of a large copy stalls other processes' file
        // work meanwhile (under Wine on ext4 the program's start waited for the whole flush).
        const int show = ShowCommandOfLaunch();
        if (captured)
            report.started =
                ShellExecuteFileAndAwaitStart(launch.Target, launch.TargetParams, L"", show, kStartSettleMs);
        else
            report.started = ShellExecuteFile(launch.Target, launch.TargetParams, L"", show);
        if (!report.started)
            report.startError = LastErrorText();
        if (calls.afterStart)
            calls.afterStart();

        if (captured) {
            if (backup.Finish()) {
                // Another launch may have taken the number meanwhile: the copy really written, or the
                // one that launch wrote of the very same state.
                report.copy = backup.Unchanged() ? TCopyOutcome::Unchanged : TCopyOutcome::Written;
                report.copyPath = backup.CopyPath();
                if (const auto unread = backup.NewestUnread(); unread && report.copy == TCopyOutcome::Written)
                    report.newestUnread = UnreadText(*unread);
            } else {
                const DWORD error = GetLastError();
                report.copy = TCopyOutcome::Failed;
                report.copyError = ErrorText(error);
                // The paths are absolute now: the folder may have changed since the capture.
                if (!IsOfflineError(error))
                    LookAtCopies(report, launch.BackupCount, absDest, receiving);
            }
        } else if (copyDue) {
            // Listed after the start: a history folder that does not answer never holds the program back.
            if (!copiesSilent)
                LookAtCopies(report, launch.BackupCount, absDest, receiving);
        } else if (dataMissing) {
            // A missing data file with copies of it was there before and is gone now: say so, with the
            // newest copy. When the copies cannot be read, nobody can tell whether it ever had one: that
            // is said too. One that never had a copy is said as well: a mistyped name protects nothing.
            LookAtCopies(report, launch.BackupCount, absDest, receiving);
            if (report.newestCopy)
                report.copy = TCopyOutcome::DataFileGone;
            else if (!report.copiesError.empty())
                report.copy = TCopyOutcome::MissingCopiesUnread;
        } else if (report.copy == TCopyOutcome::DataFileEmpty) {
            // The notice names the newest copy, the one to restore.
            LookAtCopies(report, launch.BackupCount, absDest, receiving);
        }

        // The copy's fingerprint is hashed only now, with the program running: the next start of an
        // unchanged data file then reads the data file alone.
        backup.KeepFingerprint();

        // The journal and the notice come after the start: neither ever holds the program back.
        report.portableError = OwnDataFolder(TOwnFiles::Local).portableError;
        AppendToJournal(JournalPath(), FormatJournalLine(report), kJournalLimit);
        if (NeedsNotice(report))
            notify(NoticeFor(report, LocalNow()));
    });
}

void RunUnattended(const std::vector<std::wstring>& args, const TNoticeSink& notify)
{
    RunUnattended(args, notify, TPreStartCalls());
}

void RunUnattended(const std::vector<std::wstring>& args)
{
    const std::wstring link = LinkThatStartedLaunch();
    RunUnattended(args, [&link](const TNotice& notice) { ShowNotice(notice, JournalPath(), link); });
}

} // namespace quillet
