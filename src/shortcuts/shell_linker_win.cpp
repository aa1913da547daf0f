// ShellLinker: reads and writes shortcut files through the shell's shortcut object (the wide-text
// IShellLinkW, so that every character of every field survives) and fetches file icons.
#include "shortcuts/shell_linker.h"

#include <commctrl.h>
#include <cwchar>
#include <new>
#include <optional>
#include <shellapi.h>
#include <shobjidl.h>
#include <string_view>

#include "shell/com_ptr.h"

namespace quillet {
namespace {

// What the shortcut format and the shell object can hold, in characters without the terminator.
// Path, working folder and icon file are MAX_PATH buffers inside the shell object; a description
// longer than INFOTIPSIZE is not kept by Windows. Arguments can never be longer than a process's
// command line (32,767 characters with the terminator); Wine's writer also drops longer ones.
constexpr std::size_t kPathLimit = MAX_PATH - 1;
constexpr std::size_t kDescriptionLimit = INFOTIPSIZE - 1;
constexpr std::size_t kArgumentsLimit = 32767 - 1;
// A shortcut file name longer than this is refused, as the shell object's own name buffer would.
constexpr std::size_t kFileNameLimit = MAX_PATH;

// The getters cut a text silently at the buffer's end and still answer S_OK. A text that fills the
// buffer is therefore read again with a larger one; the last size holds any text the format can store.
constexpr int kFirstTextBuffer = 1024;
constexpr int kLastTextBuffer = 1 << 17;

// The whole text, empty when the shell delivers none, nothing when it cannot be read whole.
template <class Getter> std::optional<std::wstring> ReadWholeText(Getter get)
{
    bool delivered = false;
    for (int cch = kFirstTextBuffer; cch <= kLastTextBuffer; cch *= 2) {
        std::wstring buffer(static_cast<std::size_t>(cch), L'\0');
        if (FAILED(get(buffer.data(), cch)))
            continue; // a shell that refuses a small buffer may take a larger one
        delivered = true;
        buffer[cch - 1] = L'\0';
        const std::size_t length = std::wcslen(buffer.c_str());
        if (length < static_cast<std::size_t>(cch) - 1) {
            buffer.resize(length);
            return buffer;
        }
    }
    if (!delivered)
        return std::wstring();
    return std::nullopt;
}

struct ShellLinkObject {
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
};

std::optional<ShellLinkObject> CreateShellLinkObject()
{
    ShellLinkObject object;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, object.link.PutVoid())))
        return std::nullopt;
    if (FAILED(object.link->QueryInterface(IID_IPersistFile, object.file.PutVoid())))
        return std::nullopt;
    return object;
}

std::optional<std::wstring> ReadDescription(IShellLinkW* link)
{
    return ReadWholeText([link](wchar_t* buffer, int cch) { return link->GetDescription(buffer, cch); });
}

std::optional<std::wstring> ReadArguments(IShellLinkW* link)
{
    return ReadWholeText([link](wchar_t* buffer, int cch) { return link->GetArguments(buffer, cch); });
}

// Wine keeps a target's path only in the ANSI form of the shortcut's link information, so a
// character outside the code page reads back as '?', a character no file name can hold. The
// identifier list keeps the real names; "\\?\" is the one place a path may hold '?'.
bool LostCharacters(const std::wstring& path)
{
    const std::wstring_view prefix = L"\\\\?\\";
    const std::size_t start = std::wstring_view(path).starts_with(prefix) ? prefix.size() : 0;
    return path.find(L'?', start) != std::wstring::npos;
}

std::wstring PathOfIdList(const ITEMIDLIST* idList)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!idList || !SHGetPathFromIDListW(idList, buffer))
        return std::wstring();
    return buffer;
}

// Fills every field but IDList; false when a text cannot be read whole.
bool ReadFields(IShellLinkW* link, TLinkInfo& info)
{
    auto path = ReadWholeText([link](wchar_t* buffer, int cch) {
        WIN32_FIND_DATAW findData{};
        return link->GetPath(buffer, cch, &findData, SLGP_RAWPATH);
    });
    auto description = ReadDescription(link);
    auto workDir = ReadWholeText([link](wchar_t* buffer, int cch) { return link->GetWorkingDirectory(buffer, cch); });
    auto arguments = ReadArguments(link);
    int iconIndex = 0;
    auto iconPath = ReadWholeText(
        [link, &iconIndex](wchar_t* buffer, int cch) { return link->GetIconLocation(buffer, cch, &iconIndex); });
    if (!path || !description || !workDir || !arguments || !iconPath)
        return false;

    info.Path = std::move(*path);
    info.Description = std::move(*description);
    info.WorkDir = std::move(*workDir);
    info.Arguments = std::move(*arguments);
    info.IconPath = iconPath->empty() ? info.Path : std::move(*iconPath);
    info.IconIndex = iconIndex;
    WORD hotKey = 0;
    if (SUCCEEDED(link->GetHotkey(&hotKey)))
        info.HotKey = hotKey;
    int showCmd = SW_SHOWNORMAL;
    if (SUCCEEDED(link->GetShowCmd(&showCmd)))
        info.WindowState = ShowCmdToWindowState(showCmd);
    return true;
}

bool FitsShortcut(const std::wstring& path, const std::wstring& description, const std::wstring& workDir,
                  const std::wstring& arguments, const std::wstring& iconPath)
{
    return path.size() <= kPathLimit && workDir.size() <= kPathLimit && iconPath.size() <= kPathLimit &&
           description.size() <= kDescriptionLimit && arguments.size() <= kArgumentsLimit;
}

} // namespace

int WindowStateToShowCmd(std::uint8_t windowState)
{
    switch (windowState) {
    case 1:
        return SW_SHOWMINNOACTIVE;
    case 2:
        return SW_SHOWMAXIMIZED;
    default:
        return SW_SHOWNORMAL;
    }
}

std::uint8_t ShowCmdToWindowState(int showCmd)
{
    switch (showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        return 1;
    case SW_SHOWMAXIMIZED:
        return 2;
    default:
        return 0;
    }
}

bool GetLinkInfo(const std::wstring& fileName, TLinkInfo& info)
{
    info = TLinkInfo{};
    try {
        if (fileName.size() > kFileNameLimit)
            return false;
        ComScope com;
        auto object = CreateShellLinkObject();
        if (!object)
            return false;
        if (FAILED(object->file->Load(fileName.c_str(), STGM_READ)))
            return false;

        TLinkInfo read;
        if (!ReadFields(object->link.Get(), read))
            return false;
        PIDLIST_ABSOLUTE idList = nullptr;
        if (SUCCEEDED(object->link->GetIDList(&idList)))
            read.IDList.reset(idList);
        if (LostCharacters(read.Path)) {
            const std::wstring whole = PathOfIdList(read.IDList.get());
            if (!whole.empty()) {
                if (read.IconPath == read.Path)
                    read.IconPath = whole;
                read.Path = whole;
            }
        }
        info = std::move(read);
        return info.IDList != nullptr;
    } catch (...) {
        info = TLinkInfo{};
        return false;
    }
}

namespace {

// The shortcut written from the given values; the failing call's code when it is not.
HRESULT WriteLink(const std::wstring& fileName, const std::wstring& path, const std::wstring& description,
                  const std::wstring& workDir, const std::wstring& arguments, const std::wstring& iconPath,
                  std::int32_t iconIndex, std::uint16_t hotKey, std::uint8_t windowState, const ITEMIDLIST* idList)
{
    // Nothing that the shortcut cannot hold whole is written: the checks come before the object is
    // touched, so a refused write leaves any existing file as it was.
    if (fileName.empty())
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    if (fileName.size() > kFileNameLimit)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!FitsShortcut(path, description, workDir, arguments, iconPath))
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    ComScope com;
    ShellLinkObject object;
    HRESULT hr =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, object.link.PutVoid());
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = object.link->QueryInterface(IID_IPersistFile, object.file.PutVoid())))
        return hr;
    IShellLinkW* link = object.link.Get();
    if (FAILED(hr = link->SetPath(path.c_str())))
        return hr;
    // After SetPath, so that a given identifier list decides the target over the path.
    if (idList && FAILED(hr = link->SetIDList(idList)))
        return hr;
    if (FAILED(hr = link->SetDescription(description.c_str())) ||
        FAILED(hr = link->SetWorkingDirectory(workDir.c_str())) || FAILED(hr = link->SetArguments(arguments.c_str())) ||
        FAILED(hr = link->SetIconLocation(iconPath.c_str(), iconIndex)))
        return hr;
    if (hotKey != 0 && FAILED(hr = link->SetHotkey(hotKey)))
        return hr;
    if (FAILED(hr = link->SetShowCmd(WindowStateToShowCmd(windowState))))
        return hr;

    // The two free texts are limited differently by different shells; what the object would save
    // must be what was given.
    if (ReadDescription(link) != description || ReadArguments(link) != arguments)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    hr = object.file->Save(fileName.c_str(), TRUE);
    // A shell that fails without saying why still failed.
    return FAILED(hr) ? hr : (hr == S_OK ? S_OK : E_FAIL);
}

} // namespace

bool CreateLink(const std::wstring& fileName, const std::wstring& path, const std::wstring& description,
                const std::wstring& workDir, const std::wstring& arguments, const std::wstring& iconPath,
                std::int32_t iconIndex, std::uint16_t hotKey, std::uint8_t windowState, const ITEMIDLIST* idList,
                HRESULT* failure)
{
    HRESULT hr = E_FAIL;
    try {
        hr = WriteLink(fileName, path, description, workDir, arguments, iconPath, iconIndex, hotKey, windowState,
                       idList);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    if (failure)
        *failure = hr;
    return hr == S_OK;
}

bool SaveLinkInfo(const std::wstring& name, const std::wstring& folder, const TLinkInfo& info, HRESULT* failure)
{
    try {
        // Joined as they are: a folder that already ends in a backslash gives a doubled one, which the
        // file system reads as one; a dot in the name is part of the name.
        const std::wstring fileName = folder + L"\\" + name + L".lnk";
        return CreateLink(fileName, info.Path, info.Description, info.WorkDir, info.Arguments, info.IconPath,
                          info.IconIndex, info.HotKey, info.WindowState, info.IDList.get(), failure);
    } catch (...) {
        // Only the joining can fail, for want of memory.
        if (failure)
            *failure = E_OUTOFMEMORY;
        return false;
    }
}

UniqueIcon GetFileIcon(const std::wstring& fileName, bool large)
{
    // SHGetFileInfoW with SHGFI_ICON wants COM initialised on the thread.
    ComScope com;
    SHFILEINFOW fileInfo{};
    const UINT flags = SHGFI_ICON | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
    if (SHGetFileInfoW(fileName.c_str(), 0, &fileInfo, sizeof fileInfo, flags) == 0)
        return UniqueIcon();
    return UniqueIcon(fileInfo.hIcon);
}

} // namespace quillet
