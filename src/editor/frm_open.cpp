// Opening shortcuts: the Open dialog, the Start menu folders, dropped files, and the double-click
// guard every file dialog runs when it accepts a file.
#include "editor/frm_quillet.h"

#include "editor/link_paths.h"
#include "shell/file_exists.h"
#include "shell/shell_folders.h"

#include <shellapi.h>
#include <shlobj.h>

namespace quillet {

std::wstring OpenedLinkName(const std::wstring& chosen)
{
    // The dialog lists a shortcut without its ".lnk" (the shell never shows that extension), and a
    // name typed as listed names no file: the shortcut that is there is meant.
    if (chosen.empty() || IsFile(chosen))
        return chosen;
    const std::wstring withLnk = chosen + L".lnk";
    return IsFile(withLnk) ? withLnk : chosen;
}

void TfrmQuillet::acOpenExecute()
{
    if (!QuerySaveChanges())
        return;
    if (odLink.Execute(Handle()))
        OpenLink(OpenedLinkName(odLink.FileName()));
}

void TfrmQuillet::OpenFromStartMenu(int csidl)
{
    if (!QuerySaveChanges())
        return;
    odLink.SetFileName(L"");
    odLink.SetInitialDir(GetSpecialFolderPath(csidl));
    if (!odLink.Execute(Handle()))
        return; // the Start menu folder stays the initial folder of the next Open
    OpenLink(OpenedLinkName(odLink.FileName()));
    odLink.SetInitialDir(L"");
}

void TfrmQuillet::Startmenu1Click()
{
    OpenFromStartMenu(CSIDL_PROGRAMS);
}

void TfrmQuillet::Startmenuallusers1Click()
{
    OpenFromStartMenu(CSIDL_COMMON_PROGRAMS);
}

void TfrmQuillet::dfMainFileFilter(const std::wstring& fileName, bool& accept)
{
    accept = IsLinkFileName(fileName);
}

void TfrmQuillet::dfMainDropFiles(const std::wstring& fileName)
{
    if (fileName.empty())
        return; // no shortcut among the files dropped
    if (!QuerySaveChanges())
        return;
    OpenLink(fileName);
}

void TfrmQuillet::OnDropFiles(HDROP drop)
{
    std::vector<std::wstring> accepted;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        if (IsFolder(path))
            continue; // folders are neither offered nor searched
        bool accept = true;
        dfMainFileFilter(path, accept);
        if (accept)
            accepted.push_back(std::move(path));
    }
    DragFinish(drop);
    if (!TakesCommands())
        return; // a drop is a command like any other
    SetForegroundWindow(Handle());
    dfMainDropFiles(accepted.empty() ? std::wstring() : accepted.front());
}

void TfrmQuillet::odLinkCanClose()
{
    // A second dialog while the guard is active keeps the capture saved by the first, so that the
    // guard ends with the capture as it was before either; the timer starts over for the new click.
    if (!guardActive_)
        FSavedCapture = GetCapture();
    guardActive_ = true;
    SetCapture(HiddenWindow());
    SetTimer(Handle(), kTimerDMouseId, kTimerDMouseInterval, nullptr);
}

void TfrmQuillet::TimerDMouseTimer()
{
    KillTimer(Handle(), kTimerDMouseId);
    guardActive_ = false;
    if (GetCapture() == FSavedCapture)
        return;
    if (!FSavedCapture)
        ReleaseCapture();
    else
        SetCapture(FSavedCapture);
}

} // namespace quillet
