// Saving the fields as one of this program's own shortcuts.
#include "editor/frm_quillet.h"

#include "editor/commands.h"
#include "editor/frm_user.h"
#include "editor/link_paths.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"
#include "shell/shell_folders.h"
#include "shell/text_utils.h"
#include "widgets/message_pump.h"

#include <shlobj.h>

namespace quillet {

namespace {

// A flag that stays up to the end of the scope.
struct TFlagUp {
    explicit TFlagUp(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagUp() { flag_ = false; }
    TFlagUp(const TFlagUp&) = delete;
    TFlagUp& operator=(const TFlagUp&) = delete;
    bool& flag_;
};

} // namespace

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
    // With no name and no folder to go by, the dialog opens in the Desktop, not in whatever folder is
    // current (a portable Quillet's own).
    if (sdLink.FileName().empty() && sdLink.InitialDir().empty())
        sdLink.SetInitialDir(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY));
    // One question, always about the file that will be written: the dialog's own would ask about the
    // name typed, which ".lnk" replaces. It is asked while the dialog is open, in a box the dialog
    // owns: No keeps the dialog open with the name as typed.
    sdLink.onCheckFile = [this](HWND dialog, std::wstring& fileName) {
        TWindowUser asker(*this, dialog);
        return SaveMayReplace(fileName, asker);
    };
    const bool chosen = sdLink.Execute(Handle());
    sdLink.onCheckFile = nullptr;
    if (!chosen)
        return;
    // The property sheet is held by neither the dialog nor the question: an OK meanwhile is kept.
    if (!FLinkFile.empty() && SameTextIgnoringCase(SaveTargetFor(sdLink.FileName()).File(), FLinkFile))
        ReadChangedLinkValues();
    // The messages let through below find the save done: its file and stamp known, no command started
    // (a second Save among them), an activation checked afterwards.
    const TFlagUp inSave(saving_);
    const std::optional<std::wstring> saved =
        SaveCommand(Fields(), RunningProgramPath(), sdLink.FileName(), FLinkInfo, user);
    if (saved) {
        FLinkFile = *saved;
        RecordLinkStamp();
    }
    PumpWaitingMessages([this](MSG& msg) { return PreTranslateMessage(msg); });
    Sleep(10);
    // Nothing written (No to the question, or a failed write, which has been told): the fields stay
    // as typed, and changed.
    if (!saved)
        return;

    LoadLink(FLinkFile);
}

} // namespace quillet
