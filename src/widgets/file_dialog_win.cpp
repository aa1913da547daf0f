#include "widgets/file_dialog.h"

#include "shell/item_dialog.h"
#include "shell/path_parts.h"
#include "widgets/dialog_filter.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <vector>

namespace quillet {

namespace {

// Long paths: the older dialog writes at most this many characters.
constexpr DWORD kFileBufferChars = 32768;

// What the dialogs take off the system's defaults: no question before overwriting (the save asks
// its own about the file it really writes), and a typed name of a file that is not there gets through.
constexpr DWORD kRemovedOptions = FOS_OVERWRITEPROMPT | FOS_FILEMUSTEXIST;

// The older dialog's flags of the same meaning.
DWORD ExplorerFlags(DWORD options)
{
    DWORD flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK;
    if (options & FOS_NODEREFERENCELINKS)
        flags |= OFN_NODEREFERENCELINKS;
    if (options & FOS_PATHMUSTEXIST)
        flags |= OFN_PATHMUSTEXIST;
    if (options & FOS_NOCHANGEDIR)
        flags |= OFN_NOCHANGEDIR;
    return flags;
}

// The system's own defaults, as the Common Item Dialog starts with them.
DWORD DefaultOptions(TFileDialog::TKind kind)
{
    const DWORD save = kind == TFileDialog::TKind::Save ? DWORD{FOS_NOREADONLYRETURN} : 0;
    return DWORD{FOS_PATHMUSTEXIST} | FOS_NOCHANGEDIR | save;
}

} // namespace

TFileDialog::TFileDialog(TKind kind, const wchar_t* title, const wchar_t* filter, DWORD options)
    : kind_(kind), title_(title), filter_(filter), options_(options)
{
}

bool TFileDialog::MayClose(HWND dialog, std::wstring& fileName)
{
    try {
        if (onCheckFile && !onCheckFile(dialog, fileName))
            return false;
        if (onCanClose)
            onCanClose();
    } catch (...) {
        // A failure inside the caller's code must not reach the dialog's: the dialog closes.
    }
    return true;
}

bool TFileDialog::Execute(HWND owner)
{
    TItemDialogRequest request;
    request.kind = kind_ == TKind::Save ? TDialogKind::Save : TDialogKind::Open;
    request.owner = owner;
    request.title = title_;
    for (auto& [description, patterns] : DialogFilterPairs(filter_.c_str()))
        request.filters.push_back({description, patterns});
    request.addOptions = options_;
    request.removeOptions = kRemovedOptions;
    // A name with a folder opens in that folder; a bare one in the initial folder.
    const std::wstring folder = ExtractFilePath(fileName_);
    request.folder = folder.empty() ? initialDir_ : folder;
    request.fileName = ExtractFileName(fileName_);
    request.canClose = [this](HWND dialog, std::wstring& path) { return MayClose(dialog, path); };

    std::wstring chosen;
    switch (RunItemDialog(request, chosen)) {
    case TDialogOutcome::Chosen:
        fileName_ = chosen;
        return true;
    case TDialogOutcome::Cancelled:
        return false;
    case TDialogOutcome::Unavailable:
        break;
    }
    return ExecuteExplorer(owner);
}

bool TFileDialog::ExecuteExplorer(HWND owner)
{
    std::vector<wchar_t> buffer(kFileBufferChars, L'\0');
    fileName_.copy(buffer.data(), std::min<std::size_t>(fileName_.size(), buffer.size() - 1));
    const std::wstring filter = DialogFilter(filter_.c_str());

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kFileBufferChars;
    ofn.lpstrInitialDir = initialDir_.empty() ? nullptr : initialDir_.c_str();
    ofn.lpstrTitle = title_.c_str();
    // The hook is what delivers the close query (CDN_FILEOK); it needs the explorer style.
    ofn.Flags = ExplorerFlags(DefaultOptions(kind_) | options_);
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    ofn.lpfnHook = &TFileDialog::HookProc;

    checkedName_.clear();
    const BOOL ok = kind_ == TKind::Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!ok)
        return false;
    fileName_ = checkedName_.empty() ? std::wstring(buffer.data()) : checkedName_;
    return true;
}

UINT_PTR CALLBACK TFileDialog::HookProc(HWND dlg, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        SetWindowLongPtrW(dlg, DWLP_USER, ofn->lCustData);
        return 0;
    }
    if (msg != WM_NOTIFY)
        return 0;
    auto* self = reinterpret_cast<TFileDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
    // The hook's window is a child of the dialog itself.
    const HWND dialog = GetParent(dlg);
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == CDN_INITDONE && self) {
        TDialogRecord record;
        record.kind = self->kind_ == TKind::Save ? TDialogKind::Save : TDialogKind::Open;
        record.itemDialog = false;
        record.window = dialog;
        record.owner = GetWindow(dialog, GW_OWNER);
        record.title = self->title_;
        record.options = (DefaultOptions(self->kind_) | self->options_) & ~kRemovedOptions;
        record.fileName = ExtractFileName(self->fileName_);
        wchar_t folder[MAX_PATH] = {};
        if (SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder)) > 0)
            record.folder = folder;
        ReportDialogShown(record);
        return 0;
    }
    if (code == CDN_FILEOK) {
        // The record's buffer holds the chosen file's full path by now.
        const OPENFILENAMEW* ofn = reinterpret_cast<const OFNOTIFYW*>(lParam)->lpOFN;
        std::wstring path = ofn && ofn->lpstrFile ? ofn->lpstrFile : L"";
        // Non-zero keeps the dialog open.
        const bool mayClose = !self || self->MayClose(dialog, path);
        if (mayClose && self)
            self->checkedName_ = path;
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, mayClose ? 0 : 1);
        return mayClose ? 0 : 1;
    }
    return 0;
}

} // namespace quillet
