#pragma once
// ShellLinker: shell shortcut files through the shell's shortcut object (Windows only).
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>

#include <windows.h>
#include <shlobj.h>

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
    std::uint8_t WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
};

bool GetLinkInfo(const std::wstring& fileName, TLinkInfo& info);
bool CreateLink(const std::wstring& fileName, const std::wstring& path, const std::wstring& description,
                const std::wstring& workDir, const std::wstring& arguments, const std::wstring& iconPath,
                std::int32_t iconIndex, std::uint16_t hotKey, std::uint8_t windowState, const ITEMIDLIST* idList);
bool SaveLinkInfo(const std::wstring& name, const std::wstring& folder, const TLinkInfo& info);

struct IconDeleter {
    void operator()(HICON h) const noexcept { DestroyIcon(h); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;
// The icon the shell shows for the file; null when none. The caller owns it.
UniqueIcon GetFileIcon(const std::wstring& fileName, bool large);

int WindowStateToShowCmd(std::uint8_t windowState);
std::uint8_t ShowCmdToWindowState(int showCmd);

}  // namespace quillet
