#include "editor/commands.h"

#include "backup/backup_plan.h"
#include "backup/file_bck_utils.h"
#include "backup/restore_file.h"
#include "backup/staged_file.h"
#include "editor/link_paths.h"
#include "shell/cmdline.h"
#include "shell/com_ptr.h"
#include "shell/file_exists.h"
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
    bool done = false;
    bool cancelled = false;
    DWORD error = ERROR_SUCCESS;
    if (IsFile(source)) {
        const std::wstring where =
            count <= 0 ? SimpleCopyPath(source, fields.dest) : HistoryFolder(source, fields.dest);
        const auto progress = user.StartProgress(kProgressBackupTitle, ProgressFromLine(source), ProgressToLine(where));
        done = BackupFileEx(source, copyPath, count, fields.dest, nullptr, &TCopySteps::Routine, progress.get());
        error = GetLastError();
        cancelled = !done && progress->Cancelled();
    } else {
        // Nothing was tried: the box names the real reason, not whatever an earlier call left.
        error = ERROR_FILE_NOT_FOUND;
    }
    if (done)
        user.Tell(BackupSucceededBox(source, copyPath));
    else if (cancelled)
        user.Tell(BackupCancelledBox(source, copyPath));
    else
        user.Tell(BackupFailedBox(source, copyPath, SysErrorMessage(error)));
}

std::vector<std::wstring> RestoreListCommand(const TEditorFields& fields, TCommandUser& user)
{
    std::vector<std::wstring> list;
    ListBackups(fields.source, list, fields.dest, BackupCountOf(fields));
    if (list.empty())
        user.Tell(NothingToRestoreBox());
    return list;
}

void RestoreCopyCommand(const TEditorFields& fields, const std::wstring& storedCopy, TCommandUser& user)
{
    const std::wstring& dataFile = fields.source;
    if (dataFile.empty()) {
        user.Tell(RestoreWithoutSourceBox());
        return;
    }
    if (!IsFile(storedCopy)) {
        user.Tell(StoredCopyMissingBox(storedCopy));
        return;
    }
    if (!user.Ask(RestoreQuestionBox(storedCopy, dataFile)))
        return;

    TRestoreResult result;
    DWORD error;
    {
        const auto progress =
            user.StartProgress(kProgressRestoreTitle, ProgressFromLine(storedCopy), ProgressToLine(dataFile));
        result = RestoreStoredCopy(storedCopy, dataFile, &TCopySteps::Routine, progress.get());
        error = GetLastError();
    }
    switch (result) {
    case TRestoreResult::Restored:
        user.Tell(RestoreSucceededBox(storedCopy, dataFile));
        break;
    case TRestoreResult::Cancelled:
        user.Tell(RestoreCancelledBox(storedCopy, dataFile));
        break;
    case TRestoreResult::Failed:
    case TRestoreResult::FailedPreviousInBin:
        user.Tell(RestoreFailedBox(storedCopy, dataFile, SysErrorMessage(error),
                                   result == TRestoreResult::FailedPreviousInBin));
        break;
    }
}

void RunCommand(const TEditorFields& fields, TCommandUser& user)
{
    const std::wstring program = CmdParamStr(fields.target, 0);
    const std::wstring params = CmdParamsText(fields.target);
    // Only a file that is there, taken from the current folder: the shell's search path and
    // environment references would start something else than the shortcut will.
    if (program.empty() || !IsFile(program)) {
        user.Tell(RunCannotExecuteBox(program, params));
        return;
    }
    // The file found above, also once the startup folder below has become the current one.
    const std::wstring found = AbsolutePath(program);
    std::wstring folder = fields.startupFolder;
    if (folder.empty())
        folder = DefaultStartupFolder(program);
    // The started program inherits the current folder; the change stays, as for the launcher.
    if (!folder.empty() && IsFolder(folder))
        SetCurrentDirectoryW(folder.c_str());
    const ComScope com; // some shell handlers need COM on the calling thread
    if (!ShellExecuteFile(found, params, L"", kShowCommand)) {
        const DWORD error = GetLastError();
        user.Tell(RunFailedBox(program, params, SysErrorMessage(error)));
    }
}

std::wstring SaveCommand(const TEditorFields& fields, const std::wstring& programPath, const std::wstring& chosen,
                         TLinkInfo& link)
{
    link.WorkDir = fields.startupFolder;
    if (link.IconPath.empty()) {
        link.IconPath = CmdParamStr(fields.target, 0);
        link.IconIndex = 0;
    }
    const TSaveTarget file = SaveTargetFor(chosen);
    link.Path = programPath;
    link.Arguments = ComposeLaunchLine(fields);
    link.IDList.reset();
    SaveLinkInfo(file.name, file.folder, link);
    return file.File();
}

} // namespace quillet
