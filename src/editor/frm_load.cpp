// Loading a shortcut into the editor: the one way a shortcut file enters the window.
#include "editor/frm_quillet.h"

#include "editor/link_paths.h"
#include "launcher/launch_line.h"
#include "shell/cmdline.h"
#include "shell/file_exists.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/shell_execute.h"
#include "shell/unique_handle.h"
#include "shell/path_parts.h"
#include "shell/shell_folders.h"
#include "shell/text_utils.h"

#include <windowsx.h>

#include <algorithm>

namespace quillet {

namespace {

// An own shortcut targets this program: the same path, or failing that the same file name, both
// without regard to letter case. A copy of the program elsewhere counts as own too.
bool IsOwnTarget(const std::wstring& target, const std::wstring& program)
{
    return SameTextIgnoringCase(target, program) ||
           SameTextIgnoringCase(ExtractFileName(target), ExtractFileName(program));
}

} // namespace

void TfrmQuillet::SetSimpleBackup(bool simple)
{
    Button_SetCheck(Ctl(TCtl::rbBOne), simple ? BST_CHECKED : BST_UNCHECKED);
    Button_SetCheck(Ctl(TCtl::rbBCount), simple ? BST_UNCHECKED : BST_CHECKED);
    UpdateRadioTabStop();
}

bool TfrmQuillet::LoadLink(const std::wstring& fileName)
{
    const std::wstring expanded = ExpandEnvStrings(fileName);
    TLinkInfo info;
    if (!GetLinkInfo(expanded, info))
        return false;

    for (TCtl field : {TCtl::edRTarget, TCtl::edRWorkDir, TCtl::edBSrc, TCtl::edBDest})
        SetText(field, L"");
    SetSimpleBackup(false);
    SetCountPosition(8);

    FLinkFile = expanded;
    FLinkInfo = std::move(info);
    RecordLinkStamp();
    SetText(TCtl::edSLabel, LinkLabel(FLinkFile));
    SetText(TCtl::edSPath, LinkLocation(FLinkFile));

    SetIcon(nullptr);
    SetIcon(GetFileIcon(ExpandEnvStrings(FLinkInfo.IconPath), true));

    const std::wstring command = Trim(QuoteIfBlank(FLinkInfo.Path) + L" " + FLinkInfo.Arguments);
    if (IsOwnTarget(FLinkInfo.Path, RunningProgramPath())) {
        const TLoadedFields fields = ReadLaunchLineForEditor(command);
        // Every numbered "/O" sets the spinner, also one that a later "/OS" follows.
        SetSimpleBackup(fields.simple);
        SetCountPosition(fields.count);
        SetText(TCtl::edBSrc, fields.source);
        SetText(TCtl::edBDest, fields.dest);
        SetText(TCtl::edRWorkDir, fields.startupFolder);
        SetText(TCtl::edRTarget, fields.target);
    } else {
        // Another program's shortcut is taken over: its command becomes the target to run.
        SetText(TCtl::edRTarget, command);
    }
    if (Text(TCtl::edRWorkDir).empty())
        SetText(TCtl::edRWorkDir, FLinkInfo.WorkDir);

    PutRecentFirst(recent_, FLinkFile);
    RebuildRecentMenu();
    MarkFieldsUnchanged();
    return true;
}

std::wstring TfrmQuillet::WhyNotALink(const std::wstring& fileName)
{
    const std::wstring expanded = ExpandEnvStrings(fileName);
    const TPresenceResult look = ProbePath(expanded);
    if (look.presence == TPresence::Folder)
        return kNotAShortcut;
    if (look.presence != TPresence::File)
        return SysErrorMessage(look.error ? look.error : ERROR_FILE_NOT_FOUND);
    // A file that cannot even be read says why; one that can was no shortcut, or a damaged one.
    const UniqueFile file(CreateFileW(FileCallPath(expanded).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr));
    if (!file)
        return SysErrorMessage(GetLastError());
    return kNotAShortcut;
}

bool TfrmQuillet::OpenLink(const std::wstring& fileName)
{
    if (LoadLink(fileName))
        return true;
    // The person asked for this file: the window stays as it was, and says why.
    ShowBox(OpenFailedBox(ExpandEnvStrings(fileName), WhyNotALink(fileName)));
    return false;
}

std::optional<TfrmQuillet::TFileStamp> TfrmQuillet::StampOf(const std::wstring& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const auto wide = [](DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; };
    return TFileStamp{wide(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
                      wide(data.nFileSizeHigh, data.nFileSizeLow)};
}

void TfrmQuillet::RecordLinkStamp()
{
    FLinkStamp = StampOf(FLinkFile);
    linkCheckOff_ = false;
}

bool TfrmQuillet::ReadChangedLinkValues()
{
    const std::optional<TFileStamp> stamp = StampOf(FLinkFile);
    if (!stamp) {
        // Gone, or out of reach: on a share, the next switch back would wait as long again.
        if (OnNetwork(FLinkFile))
            linkCheckOff_ = true;
        return false;
    }
    if (stamp == FLinkStamp)
        return false; // as the editor last read or wrote it
    // Known from now on, whatever follows: a change is asked about once.
    FLinkStamp = stamp;
    TLinkInfo info;
    if (GetLinkInfo(FLinkFile, info))
        FLinkInfo = std::move(info);
    return true;
}

void TfrmQuillet::DoAppActivate()
{
    // Not under a box, a dialog, a picker, a copy or a save, nor while the question about typed edits
    // is up: the idle pass after them checks.
    if (!TakesCommands() || asking_) {
        checkLinkPending_ = true;
        return;
    }
    checkLinkPending_ = false;
    if (FLinkFile.empty() || linkCheckOff_)
        return;
    // The property sheet may have changed the file's icon, hot key or description: a save after the
    // question keeps them (the fields stay as typed).
    if (ReadChangedLinkValues() && QuerySaveChanges())
        LoadLink(FLinkFile);
}

void TfrmQuillet::OnIdle()
{
    UpdateActions();
    if (checkLinkPending_)
        DoAppActivate();
}

void TfrmQuillet::miOpenLink(int recentIndex)
{
    if (recentIndex < 0 || recentIndex >= static_cast<int>(recent_.size()))
        return;
    // The entry chosen, copied before anything can reorder the list: a save after the question puts
    // its own shortcut first, and the load moves this one up.
    const std::wstring path = recent_[static_cast<std::size_t>(recentIndex)];
    if (!QuerySaveChanges())
        return;
    // A file that is gone (not one out of reach) is offered to leave the list.
    if (ProbePath(ExpandEnvStrings(path)).presence == TPresence::Missing) {
        if (ShowBox(RecentGoneBox(path)) == IDYES) {
            const auto gone = std::find(recent_.begin(), recent_.end(), path);
            if (gone != recent_.end())
                recent_.erase(gone);
            RebuildRecentMenu();
        }
        return;
    }
    OpenLink(path);
}

} // namespace quillet
