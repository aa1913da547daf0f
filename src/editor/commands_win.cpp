#include "editor/commands.h"

#include "backup/backup_plan.h"
#include "backup/copy_store.h"
#include "backup/file_links_win.h"
#include "backup/fingerprint_win.h"
#include "backup/free_space.h"
#include "backup/restore_file.h"
#include "backup/staged_file.h"
#include "editor/link_paths.h"
#include "editor/listed_times.h"
#include "shell/cmdline.h"
#include "shell/com_ptr.h"
#include "shell/file_exists.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/shell_folders.h"
#include "shell/locale_text.h"
#include "shell/path_parts.h"
#include "shell/shell_execute.h"

namespace quillet {

namespace {

constexpr int kShowCommand = SW_SHOW;

} // namespace

int BackupCountOf(const TEditorFields& fields)
{
    return fields.simple ? 0 : fields.count;
}

void BackupNowCommand(const TEditorFields& fields, TCommandUser& user)
{
    const std::wstring& source = fields.source;
    const int count = BackupCountOf(fields);
    std::wstring copyPath;
    TBackupOutcome outcome = TBackupOutcome::Failed;
    bool cancelled = false;
    DWORD error = ERROR_SUCCESS;
    // The data file is looked at in the store's full form, the one the copy reads: a path typed with a
    // final blank or dot names the same file here as at a launch.
    TCopyStore store(source, fields.dest, count);
    const TPresenceResult look = ProbePath(store.DataFile());
    if (look.presence == TPresence::File) {
        // The copy's fingerprint is kept within the same command and its progress.
        store.KeepFingerprintsIn(FingerprintFilePath());
        const std::wstring where =
            count <= 0 ? SimpleCopyPath(store.DataFile(), store.Dest()) : HistoryFolder(store.DataFile(), store.Dest());
        const auto backup = [&] {
            const auto progress =
                user.StartProgress(kProgressBackupTitle, ProgressFromLine(source), ProgressToLine(where));
            outcome = store.Backup(&TCopySteps::Routine, progress.get());
            error = GetLastError();
            copyPath = store.CopyPath();
            cancelled = outcome == TBackupOutcome::Failed && progress->Cancelled();
        };
        backup();
        // An empty data file would take the place of copies that hold data: only when the person says so.
        if (outcome == TBackupOutcome::EmptyKept) {
            if (!user.Ask(BackupEmptyQuestionBox(source, copyPath)))
                return;
            store.AllowEmptyCopy();
            backup();
        }
    } else {
        // Nothing was tried: the box names the real reason (a data file out of reach gives the system's),
        // not whatever an earlier call left.
        error = look.presence == TPresence::Folder || look.error == 0 ? ERROR_FILE_NOT_FOUND : look.error;
    }
    if (outcome == TBackupOutcome::Written)
        user.Tell(BackupSucceededBox(source, copyPath));
    else if (outcome == TBackupOutcome::Unchanged)
        user.Tell(BackupUnchangedBox(source, copyPath));
    else if (cancelled)
        user.Tell(BackupCancelledBox(source, copyPath));
    else
        user.Tell(BackupFailedBox(source, copyPath, SysErrorMessage(error)));
}

namespace {

// A copy's time to the minute as the list shows it: local time.
TListedMinute ListedMinute(const FILETIME& utc)
{
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

} // namespace

std::vector<TRestoreItem> RestoreListCommand(const TEditorFields& fields, TCommandUser& user)
{
    std::vector<TRestoreItem> items;
    const int count = BackupCountOf(fields);
    const TCopyStore store(fields.source, fields.dest, count);
    // Every copy there is, whatever the mode now: copies of the other mode are no less restorable.
    const std::vector<TStoredCopy> copies = store.ListEvery();
    std::vector<TListedMinute> minutes;
    for (const TStoredCopy& copy : copies)
        minutes.push_back(ListedMinute(copy.lastWrite));
    // Copies made within one minute show their seconds.
    const std::vector<bool> seconds = SecondsShown(minutes);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const TStoredCopy& copy = copies[i];
        items.push_back(
            {copy.path, RestoreItemText(ExtractFileName(copy.path), LocalDateTimeText(copy.lastWrite, seconds[i]),
                                        ByteSizeText(copy.size), copy.number == 0)});
    }
    if (!items.empty())
        return items;
    // No copies, or no answer from where they are: only the second is told here.
    const std::wstring folder = ReceivingFolder(store.DataFile(), count, store.Dest());
    const TPresenceResult look = ProbePath(folder);
    if (look.presence == TPresence::Unreachable)
        user.Tell(CopiesOutOfReachBox(folder, SysErrorMessage(look.error)));
    return items;
}

namespace {

// The date, time and size the restore question names of a file; nothing when it is no file.
std::optional<std::pair<std::wstring, std::wstring>> FileWhenAndSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return std::make_pair(LocalDateTimeText(data.ftLastWriteTime, true), ByteSizeText(size));
}

} // namespace

TRestoreFacts RestoreFactsOf(const std::wstring& storedCopy, const std::wstring& dataFile, const TRecycleBin& bin)
{
    TRestoreFacts facts;
    if (const auto copy = FileWhenAndSize(storedCopy)) {
        facts.copyTime = copy->first;
        facts.copySize = copy->second;
    }
    if (const auto data = FileWhenAndSize(dataFile)) {
        facts.dataExists = true;
        facts.dataTime = data->first;
        facts.dataSize = data->second;
        facts.dataToBin = bin.Keeps(FullPathName(dataFile));
    }
    return facts;
}

void RestoreCopyCommand(const TEditorFields& fields, const std::wstring& storedCopy, TCommandUser& user)
{
    const std::unique_ptr<TRecycleBin> bin = ShellRecycleBin(user.Owner());
    RestoreCopyCommand(fields, storedCopy, user, *bin);
}

void RestoreCopyCommand(const TEditorFields& fields, const std::wstring& storedCopy, TCommandUser& user,
                        TRecycleBin& bin)
{
    const std::wstring& dataFile = fields.source;
    if (dataFile.empty()) {
        user.Tell(RestoreWithoutSourceBox());
        return;
    }
    // A symbolic link put in a copy's place is no copy: whatever it points to is never restored.
    if (!IsStoredCopy(storedCopy)) {
        user.Tell(StoredCopyMissingBox(storedCopy));
        return;
    }
    if (!user.Ask(RestoreQuestionBox(storedCopy, dataFile, RestoreFactsOf(storedCopy, dataFile, bin))))
        return;

    TRestoreResult result;
    DWORD error;
    {
        const auto progress =
            user.StartProgress(kProgressRestoreTitle, ProgressFromLine(storedCopy), ProgressToLine(dataFile));
        // Asked only where the Recycle Bin cannot keep the data file; the progress window goes first.
        const auto replaceForGood = [&](const std::wstring&) {
            progress->Close();
            return user.Ask(RestoreReplaceForGoodBox(storedCopy, dataFile));
        };
        result = RestoreStoredCopy(storedCopy, dataFile, replaceForGood, &TCopySteps::Routine, progress.get(), bin);
        error = GetLastError();
    }
    const std::wstring reason = SysErrorMessage(error);
    switch (result) {
    case TRestoreResult::Restored:
        user.Tell(RestoreSucceededBox(storedCopy, dataFile, TPreviousFile::InBin));
        break;
    case TRestoreResult::RestoredPreviousGone:
        user.Tell(RestoreSucceededBox(storedCopy, dataFile, TPreviousFile::DeletedForGood));
        break;
    case TRestoreResult::RestoredNoPrevious:
        user.Tell(RestoreSucceededBox(storedCopy, dataFile, TPreviousFile::None));
        break;
    case TRestoreResult::Cancelled:
        user.Tell(RestoreCancelledBox(storedCopy, dataFile));
        break;
    case TRestoreResult::Failed:
        user.Tell(RestoreFailedBox(storedCopy, dataFile, reason, TPreviousFile::None));
        break;
    case TRestoreResult::FailedPreviousInBin:
        user.Tell(RestoreFailedBox(storedCopy, dataFile, reason, TPreviousFile::InBin));
        break;
    case TRestoreResult::FailedPreviousGone:
        user.Tell(RestoreFailedBox(storedCopy, dataFile, reason, TPreviousFile::DeletedForGood));
        break;
    }
}

void RunCommand(const TEditorFields& fields, TCommandUser& user)
{
    const std::wstring program = CmdParamStr(fields.target, 0);
    const std::wstring params = CmdParamsText(fields.target);
    // Only a file that is there, taken from the current folder: the shell's search path and
    // environment references would start something else than the shortcut will.
    if (program.empty()) {
        user.Tell(RunCannotExecuteBox(program, params));
        return;
    }
    const TPresenceResult look = ProbePath(program);
    if (look.presence == TPresence::Folder) {
        user.Tell(RunCannotExecuteBox(program, params, kRunProgramIsFolder));
        return;
    }
    if (look.presence != TPresence::File) {
        user.Tell(RunCannotExecuteBox(program, params, SysErrorMessage(look.error)));
        return;
    }
    // The file found above, whatever folder the program starts in.
    const std::wstring found = AbsolutePath(program);
    std::wstring folder = fields.startupFolder;
    if (folder.empty())
        folder = DefaultStartupFolder(program);
    // The startup folder goes to the shell as the program's own: the editor's current folder stays as
    // it was, so the editor holds no folder the user may want to delete, rename or eject. A bare drive
    // ("C:", a program in a drive's root) is its root folder; a folder that is not there is not passed.
    folder = FolderToMakeCurrent(folder);
    if (!folder.empty() && IsFolder(folder))
        folder = AbsolutePath(folder);
    else
        folder.clear();
    const ComScope com; // some shell handlers need COM on the calling thread
    if (!ShellExecuteFileIn(found, params, L"", kShowCommand, folder)) {
        const DWORD error = GetLastError();
        user.Tell(RunFailedBox(program, params, SysErrorMessage(error)));
    }
}

bool SaveMayReplace(const std::wstring& chosen, TCommandUser& user)
{
    const std::wstring file = SaveTargetFor(chosen).File();
    return !IsFile(file) || user.Ask(ReplaceShortcutBox(file));
}

std::wstring DataFileAtLaunch(const TEditorFields& fields)
{
    const std::wstring& source = fields.source;
    // Only a path relative to the current folder: a drive ("C:\", "C:x") or a share of its own is kept.
    const bool relative =
        !source.empty() && source[0] != L'\\' && source[0] != L'/' && !(source.size() >= 2 && source[1] == L':');
    if (!relative)
        return source;
    std::wstring folder = fields.startupFolder;
    if (folder.empty())
        folder = DefaultStartupFolder(CmdParamStr(fields.target, 0));
    folder = FolderToMakeCurrent(folder);
    return folder.empty() ? source : WithFinalBackslash(folder) + source;
}

bool SaveMayGoAhead(const TEditorFields& fields, TCommandUser& user)
{
    // A data file that is not there, or a folder: the shortcut would start the program without ever
    // making a copy. One out of reach (a share offline, a drive without its medium) may be there when
    // it is used. The question names the path the launch will look at.
    const std::wstring dataFile = DataFileAtLaunch(fields);
    switch (ProbePath(dataFile).presence) {
    case TPresence::Missing:
        if (!user.Ask(SaveMissingSourceBox(dataFile)))
            return false;
        break;
    case TPresence::Folder:
        if (!user.Ask(SaveSourceIsFolderBox(dataFile)))
            return false;
        break;
    default:
        break;
    }
    // So is a program whose path says where it is and finds nothing there: every start would fail. A
    // bare name is left to the shell, which finds it on its own (the search path, App Paths).
    const std::wstring program = ProgramPathAtLaunch(fields);
    if (program.empty())
        return true;
    switch (ProbePath(program).presence) {
    case TPresence::Missing:
        return user.Ask(SaveMissingProgramBox(program));
    case TPresence::Folder:
        return user.Ask(SaveProgramIsFolderBox(program));
    default:
        return true;
    }
}

std::wstring ProgramPathAtLaunch(const TEditorFields& fields)
{
    // The launch hands the program to the shell with environment references expanded.
    const std::wstring program = ExpandEnvStrings(CmdParamStr(fields.target, 0));
    const bool hasFolder = program.find_first_of(L"\\/:") != std::wstring::npos;
    if (!hasFolder)
        return {};
    const bool relative = program[0] != L'\\' && program[0] != L'/' && !(program.size() >= 2 && program[1] == L':');
    if (!relative)
        return program;
    std::wstring folder = fields.startupFolder;
    if (folder.empty())
        return program; // the program's own folder, which is where it is looked for
    folder = FolderToMakeCurrent(folder);
    return folder.empty() ? program : WithFinalBackslash(folder) + program;
}

std::optional<std::wstring> SaveCommand(const TEditorFields& fields, const std::wstring& programPath,
                                        const std::wstring& chosen, TLinkInfo& link, TCommandUser& user)
{
    // The values are filled into a copy (every one but the identifier list, which the program's path
    // replaces): a write that fails leaves the record as it was, so a later save takes the icon from
    // the program it names then.
    TLinkInfo written;
    written.Path = programPath;
    written.WorkDir = fields.startupFolder;
    written.Arguments = ComposeLaunchLine(fields);
    written.Description = link.Description;
    written.IconPath = link.IconPath;
    written.IconIndex = link.IconIndex;
    written.HotKey = link.HotKey;
    written.WindowState = link.WindowState;
    if (written.IconPath.empty()) {
        written.IconPath = CmdParamStr(fields.target, 0);
        written.IconIndex = 0;
    }
    const TSaveTarget file = SaveTargetFor(chosen);
    HRESULT failure = S_OK;
    if (!SaveLinkInfo(file.name, file.folder, written, &failure)) {
        // A Win32 failure in HRESULT form is told by its Win32 code, which the system's table knows.
        const DWORD code =
            HRESULT_FACILITY(failure) == FACILITY_WIN32 ? HRESULT_CODE(failure) : static_cast<DWORD>(failure);
        std::wstring reason = SysErrorMessage(code);
        if (reason.empty())
            reason = ErrorCodeText(static_cast<unsigned long>(failure));
        user.Tell(SaveFailedBox(file.File(), reason));
        return std::nullopt;
    }
    link = std::move(written);
    return file.File();
}

} // namespace quillet
