// Saving the fields as one of this program's own shortcuts.
#include "editor/frm_quillet.h"

#include "editor/link_paths.h"
#include "launcher/launch_line.h"
#include "shell/cmdline.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"

namespace quillet {

void TfrmQuillet::ProcessMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!PreTranslateMessage(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TfrmQuillet::acSaveExecute()
{
    // The name proposed: the file being edited; by its name alone when its folder is gone; and
    // after New whatever the dialog held last.
    if (!FLinkFile.empty()) {
        const bool known = IsFile(FLinkFile) || IsFolder(ExtractFilePath(FLinkFile));
        sdLink.SetFileName(known ? FLinkFile : ExtractFileName(FLinkFile));
    }
    if (!sdLink.Execute(Handle()))
        return;
    const std::wstring chosen = sdLink.FileName();

    const std::wstring target = Text(TCtl::edRTarget);
    FLinkInfo.WorkDir = Text(TCtl::edRWorkDir);
    if (FLinkInfo.IconPath.empty()) {
        FLinkInfo.IconPath = CmdParamStr(target, 0);
        FLinkInfo.IconIndex = 0;
    }
    const TSaveTarget file = SaveTargetFor(chosen);
    FLinkInfo.Path = RunningProgramPath();

    TLaunchFields fields;
    fields.simple = !Checked(TCtl::rbBCount);
    fields.count = CountPosition();
    fields.source = Text(TCtl::edBSrc);
    fields.dest = Text(TCtl::edBDest);
    fields.startupFolder = FLinkInfo.WorkDir;
    fields.target = target;
    FLinkInfo.Arguments = ComposeLaunchLine(fields);
    FLinkInfo.IDList.reset();

    // A failed write shows nothing: the reload below then finds no file and changes nothing.
    SaveLinkInfo(file.name, file.folder, FLinkInfo);
    ProcessMessages();
    Sleep(10);

    FLinkFile = file.File();
    LoadLink(FLinkFile);
}

} // namespace quillet
