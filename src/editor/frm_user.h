#pragma once
// The person at the window, as the commands see them: the form's boxes and progress window.
#include "editor/commands.h"
#include "editor/frm_quillet.h"

namespace quillet {

class TWindowUser : public TCommandUser {
public:
    explicit TWindowUser(TfrmQuillet& form) : form_(form) {}
    void Tell(const TBoxText& box) override;
    bool Ask(const TBoxText& question) override;
    std::unique_ptr<TCommandProgress> StartProgress(const wchar_t* title, const std::wstring& fromLine,
                                                    const std::wstring& toLine) override;
    HWND Owner() const override { return form_.Handle(); }
    // Whether a box was shown.
    bool told = false;

private:
    TfrmQuillet& form_;
};

} // namespace quillet
