// The Common Item Dialog run for the editor: options, filters, start folder and proposed name set,
// placed on the owner's monitor when it first shows its folder, and the close query in OnFileOk.
#include "shell/item_dialog.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "shell/com_ptr.h"
#include "shell/picker_clamp.h"

namespace quillet {

namespace {

std::function<void(const TDialogRecord&)> gObserver;
bool gUnavailable = false;
std::optional<RECT> gWorkArea;

PickerRect ToPicker(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

std::wstring ItemPath(IShellItem* item)
{
    wchar_t* path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return std::wstring();
    std::wstring result = path;
    CoTaskMemFree(path);
    return result;
}

// The chosen item's path. A save dialog given no default extension returns the name as typed on
// Windows; Wine's appends the selected filter's extension all the same, which is taken off again.
std::wstring ChosenPath(IFileDialog* dialog, IShellItem* item, TDialogKind kind)
{
    std::wstring path = ItemPath(item);
    wchar_t* typed = nullptr;
    if (kind != TDialogKind::Save || path.empty() || FAILED(dialog->GetFileName(&typed)) || !typed)
        return path;
    std::wstring name = typed;
    CoTaskMemFree(typed);
    name.erase(0, name.find_last_of(L"\\/:") == std::wstring::npos ? 0 : name.find_last_of(L"\\/:") + 1);
    const std::size_t cut = path.find_last_of(L'\\') + 1;
    const std::wstring chosenName = path.substr(cut);
    if (!name.empty() && chosenName.size() > name.size() + 1 && chosenName.compare(0, name.size(), name) == 0 &&
        chosenName[name.size()] == L'.' && chosenName.find_first_of(L".", name.size() + 1) == std::wstring::npos)
        path.resize(cut + name.size());
    return path;
}

// The dialog's events: where it goes once its window exists, what it shows, and the close query.
class TDialogEvents final : public IFileDialogEvents {
public:
    TDialogEvents(const TItemDialogRequest& request, TDialogRecord record)
        : request_(request), record_(std::move(record))
    {
    }

    // IUnknown: the object lives on the caller's stack for the whole of Show.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override
    {
        try {
            ComPtr<IShellItem> item;
            if (FAILED(dialog->GetResult(item.Put())))
                return S_OK;
            // Read here: once the dialog has closed it no longer tells the name typed.
            chosen_ = ChosenPath(dialog, item.Get(), request_.kind);
            // S_FALSE keeps the dialog open.
            return !request_.canClose || request_.canClose(Window(dialog), chosen_) ? S_OK : S_FALSE;
        } catch (...) {
            return S_OK; // a failure inside the query must not reach the dialog's code
        }
    }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override
    {
        // The first one comes once the window exists, before it shows.
        if (reported_)
            return S_OK;
        reported_ = true;
        try {
            const HWND wnd = Window(dialog);
            Place(wnd);
            record_.window = wnd;
            ComPtr<IShellItem> folder;
            if (SUCCEEDED(dialog->GetFolder(folder.Put())))
                record_.folder = ItemPath(folder.Get());
            wchar_t* name = nullptr;
            if (SUCCEEDED(dialog->GetFileName(&name)) && name) {
                record_.fileName = name;
                CoTaskMemFree(name);
            }
            ReportDialogShown(record_);
        } catch (...) {
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override
    {
        return E_NOTIMPL; // the dialog's own answer
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override
    {
        return E_NOTIMPL;
    }

    bool Shown() const { return reported_; }
    // The path the user last confirmed, as the close query saw it.
    const std::wstring& Chosen() const { return chosen_; }

    // A dialog that never showed a folder is reported all the same, with what it was asked to show.
    void ReportIfNot()
    {
        if (!reported_) {
            reported_ = true;
            ReportDialogShown(record_);
        }
    }

private:
    static HWND Window(IFileDialog* dialog)
    {
        HWND wnd = nullptr;
        ComPtr<IOleWindow> window;
        if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, window.PutVoid())))
            window->GetWindow(&wnd);
        return wnd;
    }

    void Place(HWND wnd) const
    {
        RECT rect{};
        if (!wnd || !GetWindowRect(wnd, &rect))
            return;
        const PickerRect area = ToPicker(DialogWorkArea(request_.owner));
        PickerRect placed = ToPicker(rect);
        if (request_.origin) {
            placed = PlacePicker(placed, request_.origin->x, request_.origin->y, area);
        } else {
            // Where the system put it, unless that is not wholly on the owner's monitor: then centred
            // over the owner there.
            RECT owner{};
            if (request_.owner && GetWindowRect(request_.owner, &owner))
                placed = PlacePicker(placed, placed.left, placed.top, area) == placed
                             ? placed
                             : CentreOver(placed, ToPicker(owner), area);
            else
                placed = PlacePicker(placed, placed.left, placed.top, area);
        }
        if (placed != ToPicker(rect))
            SetWindowPos(wnd, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    const TItemDialogRequest& request_;
    TDialogRecord record_;
    bool reported_ = false;
    std::wstring chosen_;
};

ComPtr<IShellItem> FolderItem(const std::wstring& folder)
{
    ComPtr<IShellItem> item;
    if (!folder.empty() && FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, item.PutVoid())))
        item.Reset();
    return item;
}

} // namespace

void SetDialogObserver(std::function<void(const TDialogRecord&)> observer)
{
    gObserver = std::move(observer);
}

void ReportDialogShown(const TDialogRecord& record)
{
    if (gObserver)
        gObserver(record);
}

void SetItemDialogUnavailable(bool unavailable)
{
    gUnavailable = unavailable;
}

bool ItemDialogUnavailable()
{
    return gUnavailable;
}

void SetDialogWorkArea(std::optional<RECT> area)
{
    gWorkArea = area;
}

RECT DialogWorkArea(HWND owner)
{
    if (gWorkArea)
        return *gWorkArea;
    const HMONITOR monitor =
        owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST) : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TDialogOutcome RunItemDialog(const TItemDialogRequest& request, std::wstring& chosen)
{
    try {
        if (gUnavailable)
            return TDialogOutcome::Unavailable;
        ComScope com;
        if (!com.Usable())
            return TDialogOutcome::Unavailable;
        ComPtr<IFileDialog> dialog;
        const CLSID& clsid = request.kind == TDialogKind::Save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.PutVoid())) ||
            !dialog)
            return TDialogOutcome::Unavailable;

        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        options = (options & ~request.removeOptions) | request.addOptions | FOS_FORCEFILESYSTEM;
        if (request.kind == TDialogKind::Folder)
            options |= FOS_PICKFOLDERS;
        if (FAILED(dialog->SetOptions(options)))
            return TDialogOutcome::Unavailable; // no folder picking here: the older picker serves
        dialog->GetOptions(&options);
        dialog->SetTitle(request.title.c_str());
        if (request.kind != TDialogKind::Folder && !request.filters.empty()) {
            std::vector<COMDLG_FILTERSPEC> specs;
            for (const TDialogFilterPair& f : request.filters)
                specs.push_back({f.description.c_str(), f.patterns.c_str()});
            dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
            dialog->SetFileTypeIndex(1);
        }
        if (const ComPtr<IShellItem> folder = FolderItem(request.folder))
            dialog->SetFolder(folder.Get());
        if (!request.fileName.empty())
            dialog->SetFileName(request.fileName.c_str());

        TDialogRecord record;
        record.kind = request.kind;
        record.owner = request.owner;
        record.title = request.title;
        record.options = options;
        record.fileName = request.fileName;
        record.folder = request.folder;
        TDialogEvents events(request, record);
        DWORD cookie = 0;
        const bool advised = SUCCEEDED(dialog->Advise(&events, &cookie));
        const HRESULT shown = dialog->Show(request.owner);
        if (advised)
            dialog->Unadvise(cookie);
        if (FAILED(shown) && shown != HRESULT_FROM_WIN32(ERROR_CANCELLED) && !events.Shown())
            return TDialogOutcome::Unavailable; // it never came up: the older dialog serves
        events.ReportIfNot();
        if (FAILED(shown))
            return TDialogOutcome::Cancelled;
        ComPtr<IShellItem> result;
        if (FAILED(dialog->GetResult(result.Put())))
            return TDialogOutcome::Cancelled;
        std::wstring path = events.Chosen().empty() ? ItemPath(result.Get()) : events.Chosen();
        if (path.empty())
            return TDialogOutcome::Cancelled; // not an item of the file system
        chosen = std::move(path);
        return TDialogOutcome::Chosen;
    } catch (...) {
        return TDialogOutcome::Cancelled;
    }
}

} // namespace quillet
