// Environment expansion, the shell's special folders and its folder picker.
#include "shell/shell_folders.h"

#include <shlobj.h>

#include <optional>

#include "shell/com_ptr.h"
#include "shell/file_exists.h"
#include "shell/item_dialog.h"
#include "shell/picker_clamp.h"

namespace quillet {

std::wstring BrowseStartFolder;
POINT BrowseOrigin{};

std::wstring ExpandEnvStrings(const std::wstring& text)
{
    try {
        DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
        // The environment may grow between the two calls; a count above the buffer asks for more.
        for (int attempt = 0; size != 0 && attempt < 4; ++attempt) {
            std::wstring buffer(size, L'\0');
            const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), size);
            if (needed == 0)
                break;
            if (needed <= size) {
                buffer.resize(buffer.find(L'\0'));
                return buffer;
            }
            size = needed;
        }
        return text;
    } catch (...) {
        return text;
    }
}

std::wstring GetSpecialFolderPath(int csidl)
{
    try {
        PIDLIST_ABSOLUTE idList = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &idList)) || !idList)
            return std::wstring();
        wchar_t buffer[MAX_PATH + 1] = {};
        const BOOL converted = SHGetPathFromIDListW(idList, buffer);
        CoTaskMemFree(idList);
        if (!converted || buffer[0] == L'\0')
            return std::wstring();
        std::wstring path = buffer;
        // A folder at a drive's root already ends in its separator.
        if (path.back() != L'\\')
            path += L'\\';
        return path;
    } catch (...) {
        return std::wstring();
    }
}

std::wstring GetAppDataPath()
{
    return GetSpecialFolderPath(CSIDL_APPDATA);
}

namespace {

// A buffer from the shell's allocator, handed back to it on every path.
class ShellBuffer {
public:
    ShellBuffer(IMalloc* allocator, std::size_t chars)
        : allocator_(allocator), data_(static_cast<wchar_t*>(allocator->Alloc(chars * sizeof(wchar_t))))
    {
        if (data_)
            data_[0] = L'\0';
    }
    ~ShellBuffer()
    {
        if (data_)
            allocator_->Free(data_);
    }
    ShellBuffer(const ShellBuffer&) = delete;
    ShellBuffer& operator=(const ShellBuffer&) = delete;
    wchar_t* Get() const { return data_; }

private:
    IMalloc* allocator_;
    wchar_t* data_;
};

} // namespace

bool BrowseForFolderEx(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                       POINT origin, UINT flags)
{
    try {
        ComPtr<IMalloc> allocator;
        if (FAILED(SHGetMalloc(allocator.Put())) || !allocator)
            return false;
        // The new-style dialog hosts COM controls and needs an apartment on this thread.
        std::optional<ComScope> com;
        if (flags & BIF_NEWDIALOGSTYLE)
            com.emplace();
        ShellBuffer buffer(allocator.Get(), MAX_PATH);
        if (!buffer.Get())
            return false;

        BrowseStartFolder = initialFolder;
        BrowseOrigin = origin;

        BROWSEINFOW info{};
        info.hwndOwner = owner;
        info.pszDisplayName = buffer.Get();
        info.lpszTitle = title.c_str();
        info.ulFlags = flags | BIF_RETURNONLYFSDIRS;
        info.lpfn = BrowseCallbackProc;
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
        if (!chosen)
            return false;

        // The buffer still holds the display name: a chosen item without a file-system path must
        // not hand that name back as a path.
        if (!SHGetPathFromIDListW(chosen, buffer.Get()))
            buffer.Get()[0] = L'\0';
        allocator->Free(chosen);
        folder = buffer.Get();
        return !folder.empty();
    } catch (...) {
        return false;
    }
}

namespace {

// The folder itself when it exists, else its nearest existing parent; empty when none exists.
std::wstring NearestExistingFolder(std::wstring folder)
{
    while (!folder.empty()) {
        if (IsFolder(folder))
            return folder;
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
            folder.pop_back();
        const std::size_t cut = folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            return std::wstring();
        folder.resize(cut + 1);
    }
    return folder;
}

} // namespace

bool BrowseForFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder, std::wstring& folder,
                     POINT origin)
{
    // Today's picker: the Common Item Dialog picking folders, owned by the window (modal), at the
    // origin on the owner's monitor, opening in the start folder or its nearest existing parent.
    BrowseStartFolder = initialFolder;
    BrowseOrigin = origin;
    TItemDialogRequest request;
    request.kind = TDialogKind::Folder;
    request.owner = owner;
    request.title = title;
    request.folder = NearestExistingFolder(initialFolder);
    request.origin = origin;
    std::wstring chosen;
    switch (RunItemDialog(request, chosen)) {
    case TDialogOutcome::Chosen:
        folder = chosen;
        return true;
    case TDialogOutcome::Cancelled:
        return false;
    case TDialogOutcome::Unavailable:
        break;
    }
    return BrowseForFolderEx(owner, title, initialFolder, folder, origin, BIF_NEWDIALOGSTYLE);
}

int CALLBACK BrowseCallbackProc(HWND wnd, UINT msg, LPARAM, LPARAM)
{
    if (msg != BFFM_INITIALIZED)
        return 0;
    RECT rect{};
    if (GetWindowRect(wnd, &rect)) {
        // Kept on the owner's monitor, which need not be the primary one.
        const RECT work = DialogWorkArea(GetWindow(wnd, GW_OWNER));
        const PickerRect placed = PlacePicker(PickerRect{rect.left, rect.top, rect.right, rect.bottom},
                                              BrowseOrigin.x, BrowseOrigin.y,
                                              PickerRect{work.left, work.top, work.right, work.bottom});
        MoveWindow(wnd, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, FALSE);
    }
    const bool selected = !BrowseStartFolder.empty() && IsFolder(BrowseStartFolder);
    if (selected)
        SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(BrowseStartFolder.c_str()));
    TDialogRecord record;
    record.kind = TDialogKind::Folder;
    record.itemDialog = false;
    record.window = wnd;
    record.owner = GetWindow(wnd, GW_OWNER);
    record.options = FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM;
    record.folder = selected ? BrowseStartFolder : std::wstring();
    ReportDialogShown(record);
    return 0;
}

} // namespace quillet
