// The field pickers: the "..." buttons beside the source, destination, target and startup-folder
// fields. Each opens its chooser pre-set from the field and writes the choice back; nothing is
// reported, and a cancelled chooser changes nothing.
#include "editor/frm_quillet.h"

#include "shell/cmdline.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"
#include "shell/shell_folders.h"
#include "shell/text_utils.h"
#include "widgets/access_key.h"

namespace quillet {

POINT TfrmQuillet::PickerOrigin(TCtl button) const
{
    // The button's bottom-left corner on the screen.
    RECT client{};
    GetClientRect(Ctl(button), &client);
    POINT origin{0, client.bottom};
    ClientToScreen(Ctl(button), &origin);
    return origin;
}

void TfrmQuillet::sbBSrcClick()
{
    const std::wstring source = Text(TCtl::edBSrc);
    if (!source.empty() && IsFile(source))
        odData.SetFileName(source);
    if (odData.Execute(Handle()))
        SetText(TCtl::edBSrc, odData.FileName());
}

void TfrmQuillet::sbBDestClick()
{
    // The destination opens as written: a reference the picker cannot find simply selects nothing.
    const std::wstring dest = Text(TCtl::edBDest);
    std::wstring folder;
    // The picker is modal to the window: nothing else lands in the fields while it is up.
    if (BrowseForFolder(Handle(), WithoutAccessKey(Text(TCtl::lbBDest)), dest, folder, PickerOrigin(TCtl::sbBDest)) &&
        !SameTextIgnoringAsciiCase(folder, dest))
        SetText(TCtl::edBDest, folder);
}

void TfrmQuillet::sbRTargetClick()
{
    const std::wstring expanded = ExpandEnvStrings(Text(TCtl::edRTarget));
    const std::wstring program = CmdParamStr(expanded, 0), params = CmdParamsText(expanded);
    if (!program.empty() && IsFile(program))
        odApp.SetFileName(program);
    if (!odApp.Execute(Handle()))
        return;
    const std::wstring chosen = odApp.FileName();
    std::wstring target = QuoteIfBlank(chosen);
    if (!params.empty())
        target += L' ' + params;
    SetText(TCtl::edRTarget, target);
    if (Text(TCtl::edRWorkDir).empty())
        SetText(TCtl::edRWorkDir, ParentFolder(chosen));
    // Another program: the next save takes the icon from it rather than keeping the old location.
    if (program != chosen && !FLinkFile.empty()) {
        FLinkInfo.IconPath.clear();
        FLinkInfo.IconIndex = 0;
    }
}

void TfrmQuillet::sbRWorkDirClick()
{
    // A folder written as an environment reference stays so when the user picks the folder it names.
    const std::wstring expanded = ExpandEnvStrings(Text(TCtl::edRWorkDir));
    std::wstring folder;
    if (BrowseForFolder(Handle(), WithoutAccessKey(Text(TCtl::lbRWorkDir)), expanded, folder,
                        PickerOrigin(TCtl::sbRWorkDir)) &&
        !SameTextIgnoringAsciiCase(folder, expanded))
        SetText(TCtl::edRWorkDir, folder);
}

} // namespace quillet
