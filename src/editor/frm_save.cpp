// Saving the fields as one of this program's own shortcuts.
#include "editor/frm_quillet.h"

#include "editor/link_paths.h"
#include "launcher/launch_line.h"
#include "shell/cmdline.h"

namespace quillet {

namespace {

DWORD Attributes(const std::wstring& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

} // namespace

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
        const DWORD file = Attributes(FLinkFile), folder = Attributes(ExtractFilePath(FLinkFile));
        const bool fileExists = file != INVALID_FILE_ATTRIBUTES && !(file & FILE_ATTRIBUTE_DIRECTORY);
        const bool folderExists = folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY);
        sdLink.SetFileName(fileExists || folderExists ? FLinkFile : ExtractFileName(FLinkFile));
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
