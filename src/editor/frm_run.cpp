// Run: the Target field's program started through the shell; Properties: the shell's property
// sheet of the shortcut, read again when the user comes back.
#include "editor/frm_quillet.h"

#include "backup/staged_file.h"
#include "editor/editor_texts.h"
#include "launcher/launch_line.h"
#include "shell/cmdline.h"
#include "shell/com_ptr.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"
#include "shell/shell_execute.h"

namespace quillet {

namespace {

constexpr int kShowCommand = SW_SHOW;

} // namespace

void TfrmQuillet::acRunExecute()
{
    const std::wstring command = Text(TCtl::edRTarget);
    const std::wstring program = CmdParamStr(command, 0);
    const std::wstring params = CmdParamsText(command);
    // Only a file that is there, taken from the current folder: the shell's search path and
    // environment references would start something else than the shortcut will.
    if (program.empty() || !IsFile(program)) {
        ShowBox(RunCannotExecuteBox(program, params));
        return;
    }
    // The file found above, also once the startup folder below has become the current one.
    const std::wstring found = AbsolutePath(program);
    std::wstring folder = Text(TCtl::edRWorkDir);
    if (folder.empty())
        folder = DefaultStartupFolder(program);
    // The started program inherits the current folder; the change stays, as for the launcher.
    // A bare drive ("C:", a program in a drive's root) is its root folder.
    folder = FolderToMakeCurrent(folder);
    if (!folder.empty() && IsFolder(folder))
        SetCurrentDirectoryW(folder.c_str());
    const ComScope com; // some shell handlers need COM on the calling thread
    if (!ShellExecuteFile(found, params, L"", kShowCommand)) {
        const DWORD error = GetLastError();
        ShowBox(RunFailedBox(program, params, SysErrorMessage(error)));
    }
}

void TfrmQuillet::acSEditExecute()
{
    FReloadOnActivate = true;
    // The sheet runs on its own; what it changes shows after the next activation. Its failure is
    // not reported.
    const ComScope com;
    ShellExecuteFile(FLinkFile, L"", L"properties", kShowCommand);
}

} // namespace quillet
