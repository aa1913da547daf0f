// The shortcut the window shows when it opens: the one named on the command line, else the most
// recent one. A shortcut on a network share is loaded only once the window shows, through a posted
// message, so that an offline server delays the fields and not the window.
#include "editor/frm_quillet.h"

#include <algorithm>

namespace quillet {

namespace {

// The full path of a name given on the command line, which may be relative to the current folder.
std::wstring FullPathOf(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

} // namespace

bool TfrmQuillet::OnNetwork(const std::wstring& path) const
{
    // "\\server\share\..." and "\\?\UNC\server\..."; a "\\?\C:\..." path is on its drive.
    // Forward slashes are separators as well ("//server/share/...").
    std::wstring rest = path;
    std::replace(rest.begin(), rest.end(), L'/', L'\\');
    if (rest.rfind(L"\\\\?\\", 0) == 0) {
        rest = rest.substr(4);
        if (rest.size() >= 4 && _wcsnicmp(rest.c_str(), L"UNC\\", 4) == 0)
            return true;
    } else if (rest.rfind(L"\\\\", 0) == 0) {
        return true;
    }
    if (rest.size() < 2 || rest[1] != L':')
        return false;
    const std::wstring root = rest.substr(0, 2) + L"\\";
    const UINT type = driveType_ ? driveType_(root) : GetDriveTypeW(root.c_str());
    return type == DRIVE_REMOTE;
}

void TfrmQuillet::LoadFirstLink()
{
    std::wstring first = startLink_.empty() ? std::wstring() : FullPathOf(startLink_);
    // The command line's shortcut (also "Edit with Quillet") was asked for: one that cannot be read
    // is told. The most recent one is only offered, and stays silent.
    const bool asked = !first.empty();
    if (first.empty() && !recent_.empty())
        first = recent_.front();
    if (first.empty())
        return;
    if (OnNetwork(first)) {
        deferredLink_ = first;
        deferredAsked_ = asked;
        PostMessageW(Handle(), kMsgLoadDeferredLink, 0, 0);
        return;
    }
    if (LoadLink(first) || !asked)
        return;
    // Told once the window shows, rather than in a box before it.
    deferredLink_ = first;
    deferredAsked_ = true;
    PostMessageW(Handle(), kMsgLoadDeferredLink, 0, 0);
}

void TfrmQuillet::LoadDeferredLink()
{
    const std::wstring link = std::exchange(deferredLink_, std::wstring());
    if (link.empty())
        return;
    if (std::exchange(deferredAsked_, false))
        OpenLink(link);
    else
        LoadLink(link);
}

} // namespace quillet
