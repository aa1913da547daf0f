#pragma once
// ShellLinker: shell shortcut files through the shell's shortcut object (Windows only).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <shlobj.h>
#include <windows.h>

namespace quillet {

struct ItemIdListDeleter {
    void operator()(ITEMIDLIST* p) const noexcept { CoTaskMemFree(p); }
};
using ItemIdList = std::unique_ptr<ITEMIDLIST, ItemIdListDeleter>;

struct TLinkInfo {
    std::wstring Path;
    ItemIdList IDList;
    std::wstring WorkDir;
    std::wstring Arguments;
    std::wstring Description;
    std::wstring IconPath;
    std::int32_t IconIndex = 0;
    std::uint16_t HotKey = 0;
    std::uint8_t WindowState = 0; // 0 normal, 1 minimised, 2 maximised
};

bool GetLinkInfo(const std::wstring& fileName, TLinkInfo& info);
// A write that fails leaves the failing call's code in *failure when given (S_OK on success): the
// shell's own HRESULT, or the Win32 error in HRESULT form for a name or text the file cannot hold. The
// thread's last error is no guide after COM calls.
bool CreateLink(const std::wstring& fileName, const std::wstring& path, const std::wstring& description,
                const std::wstring& workDir, const std::wstring& arguments, const std::wstring& iconPath,
                std::int32_t iconIndex, std::uint16_t hotKey, std::uint8_t windowState, const ITEMIDLIST* idList,
                HRESULT* failure = nullptr);
bool SaveLinkInfo(const std::wstring& name, const std::wstring& folder, const TLinkInfo& info,
                  HRESULT* failure = nullptr);

struct IconDeleter {
    void operator()(HICON h) const noexcept { DestroyIcon(h); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
// The icon the shell shows for the file; null when none. The caller owns it.
UniqueIcon GetFileIcon(const std::wstring& fileName, bool large);

int WindowStateToShowCmd(std::uint8_t windowState);
std::uint8_t ShowCmdToWindowState(int showCmd);

} // namespace quillet
