#include "widgets/file_dialog.h"

#include "widgets/dialog_filter.h"

#include <commdlg.h>

#include <vector>

namespace quillet {

namespace {

// Long paths: the dialog writes at most this many characters.
constexpr DWORD kFileBufferChars = 32768;

} // namespace

TFileDialog::TFileDialog(TKind kind, const wchar_t* title, const wchar_t* filter, DWORD flags)
    : kind_(kind), title_(title), filter_(DialogFilter(filter)), flags_(flags)
{
}

bool TFileDialog::Execute(HWND owner)
{
    std::vector<wchar_t> buffer(kFileBufferChars, L'\0');
    fileName_.copy(buffer.data(), std::min<std::size_t>(fileName_.size(), buffer.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter_.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kFileBufferChars;
    ofn.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
    ofn.lpstrTitle = title_.c_str();
    // The hook is what delivers the close query (CDN_FILEOK); it needs the explorer style.
    ofn.Flags = flags_ | OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    ofn.lpfnHook = &TFileDialog::HookProc;

    const BOOL ok = kind_ == TKind::Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!ok)
        return false;
    fileName_ = buffer.data();
    return true;
}

UINT_PTR CALLBACK TFileDialog::HookProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(dlg, DWLP_USER, ofn->lCustData);
        return 0;
    }
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_FILEOK) {
        auto* self = reinterpret_cast<TFileDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
        try {
            if (self && self->onCanClose)
                self->onCanClose();
        } catch (...) {
            // The close query cannot refuse; a failure inside it must not reach the dialog's code.
        }
        // Zero: the dialog may close.
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 0);
        return 0;
    }
    return 0;
}

} // namespace quillet
