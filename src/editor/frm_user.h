#pragma once
// The person at the window, as the commands see them: the form's boxes and progress window.
#include "editor/commands.h"
#include "editor/frm_quillet.h"

namespace quillet {

class TWindowUser : public TCommandUser {
public:
    // boxOwner: the window that owns the boxes (a dialog of the form's that asks); null: the form.
    explicit TWindowUser(TfrmQuillet& form, HWND boxOwner = nullptr) : form_(form), boxOwner_(boxOwner) {}
    void Tell(const TBoxText& box) override;
    bool Ask(const TBoxText& question) override;
    std::unique_ptr<TCommandProgress> StartProgress(const wchar_t* title, const std::wstring& fromLine,
                                                    const std::wstring& toLine) override;
    HWND Owner() const override { return form_.Handle(); }
    // Whether a box was shown.
    bool told = false;

private:
    TfrmQuillet& form_;
    HWND boxOwner_;
};

} // namespace quillet
