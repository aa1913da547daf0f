// Typed edits are never dropped without a question: the fields as last loaded or saved, and the
// question New, Open, the recent list, a drop, the reload and Exit ask before they replace them.
#include "editor/frm_quillet.h"

#include "editor/editor_texts.h"

namespace quillet {

TfrmQuillet::TFieldValues TfrmQuillet::CurrentFields() const
{
    return {Text(TCtl::edBSrc),     Text(TCtl::edBDest),   Text(TCtl::edRTarget),
            Text(TCtl::edRWorkDir), Checked(TCtl::rbBOne), CountPosition()};
}

void TfrmQuillet::MarkFieldsUnchanged()
{
    FSavedFields = CurrentFields();
}

bool TfrmQuillet::FieldsChanged() const
{
    return Handle() && CurrentFields() != FSavedFields;
}

bool TfrmQuillet::QuerySaveChanges()
{
    // One question at a time: whatever asks while it (or the save after a Yes) is up stays.
    if (asking_)
        return false;
    // A count typed but not yet settled is compared as the count it stands for.
    if (Handle())
        SettleCount();
    if (!FieldsChanged())
        return true;
    asking_ = true;
    const struct TAsked {
        bool& asking;
        ~TAsked() { asking = false; }
    } asked{asking_};
    const std::wstring text = SaveChangesText(FLinkFile.empty() ? std::wstring() : Text(TCtl::edSLabel));
    const int answer = ShowBox({text, TBoxKind::SaveQuestion});
    // The window may have been closed from outside while the box was up (it then takes the box along).
    if (!Handle() || !IsWindow(Handle()))
        return false;
    switch (answer) {
    case IDYES:
        // Saving ends in a reload, which marks the fields saved; a cancelled or failed save (or one
        // that is unavailable) leaves them changed, and the caller stays.
        Execute(TActionId::acSave);
        return !FieldsChanged();
    case IDNO:
        return true;
    default:
        return false;
    }
}

} // namespace quillet
