// Saving the fields as one of this program's own shortcuts.
#include "editor/frm_quillet.h"

#include "editor/commands.h"
#include "editor/frm_user.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"
#include "widgets/message_pump.h"

namespace quillet {

void TfrmQuillet::acSaveExecute()
{
    // The count that will be written shows in its field before the dialog opens.
    SettleCount();
    TWindowUser user(*this);
    if (!SaveMayGoAhead(Fields(), user))
        return;
    // The name proposed: the file being edited; by its name alone when its folder is gone; and
    // after New whatever the dialog held last.
    if (!FLinkFile.empty()) {
        const bool known = IsFile(FLinkFile) || IsFolder(ExtractFilePath(FLinkFile));
        sdLink.SetFileName(known ? FLinkFile : ExtractFileName(FLinkFile));
    }
    if (!sdLink.Execute(Handle()))
        return;
    // One question, after the dialog has closed, always about the file that will be written: the
    // dialog's own would ask about the name typed, which ".lnk" replaces.
    if (!SaveMayReplace(sdLink.FileName(), user))
        return;
    const std::optional<std::wstring> saved =
        SaveCommand(Fields(), RunningProgramPath(), sdLink.FileName(), FLinkInfo, user);
    PumpWaitingMessages([this](MSG& msg) { return PreTranslateMessage(msg); });
    Sleep(10);
    // Nothing written (No to the question, or a failed write, which has been told): the fields stay
    // as typed, and changed.
    if (!saved)
        return;

    FLinkFile = *saved;
    FLinkStamp = StampOf(FLinkFile);
    LoadLink(FLinkFile);
}

} // namespace quillet
