#include "shell/file_presence.h"

namespace quillet {

namespace {
constexpr std::uint32_t kFileNotFound = 2; // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kPathNotFound = 3; // ERROR_PATH_NOT_FOUND

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}
} // namespace

TPresence PresenceOfError(std::uint32_t error, bool rootThere)
{
    if (error == kFileNotFound || error == kPathNotFound)
        return rootThere ? TPresence::Missing : TPresence::Unreachable;
    return TPresence::Unreachable;
}

bool IsOfflineError(std::uint32_t error)
{
    switch (error) {
    case 21:   // ERROR_NOT_READY
    case 51:   // ERROR_REM_NOT_LIST
    case 53:   // ERROR_BAD_NETPATH
    case 54:   // ERROR_NETWORK_BUSY
    case 55:   // ERROR_DEV_NOT_EXIST
    case 58:   // ERROR_BAD_NET_RESP
    case 59:   // ERROR_UNEXP_NET_ERR
    case 64:   // ERROR_NETNAME_DELETED
    case 67:   // ERROR_BAD_NET_NAME
    case 121:  // ERROR_SEM_TIMEOUT
    case 1112: // ERROR_NO_MEDIA_IN_DRIVE
    case 1167: // ERROR_DEVICE_NOT_CONNECTED
    case 1201: // ERROR_CONNECTION_UNAVAIL
    case 1203: // ERROR_NO_NET_OR_BAD_PATH
    case 1222: // ERROR_NO_NETWORK
    case 1231: // ERROR_NETWORK_UNREACHABLE
    case 1232: // ERROR_HOST_UNREACHABLE
    case 1236: // ERROR_CONNECTION_ABORTED
    case 2250: // ERROR_NOT_CONNECTED
    // A cloud file (OneDrive's Files On-Demand) whose provider is not running, cannot reach its service
    // or does not answer in time: the bytes are elsewhere and cannot be had now.
    case 362: // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING
    case 388: // ERROR_CLOUD_FILE_NETWORK_UNAVAILABLE
    case 389: // ERROR_CLOUD_FILE_UNSUCCESSFUL
    case 404: // ERROR_CLOUD_FILE_PROVIDER_TERMINATED
    case 426: // ERROR_CLOUD_FILE_REQUEST_TIMEOUT
    case 475: // ERROR_CLOUD_FILE_US_MESSAGE_TIMEOUT
        return true;
    default:
        return false;
    }
}

std::wstring PresenceRoot(const std::wstring& fullPath)
{
    std::wstring p = fullPath;
    bool unc = false;
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        p = p.substr(8);
        unc = true;
    } else if (p.rfind(L"\\\\?\\", 0) == 0) {
        p = p.substr(4);
    } else if (p.size() >= 2 && IsSlash(p[0]) && IsSlash(p[1])) {
        p = p.substr(2);
        unc = true;
    }
    if (!unc) {
        if (p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')))
            return p.substr(0, 2) + L"\\";
        return {};
    }
    // server, then share
    const std::size_t server = p.find_first_of(L"\\/");
    if (server == std::wstring::npos || server == 0)
        return {};
    std::size_t share = p.find_first_of(L"\\/", server + 1);
    if (share == server + 1)
        return {};
    if (share == std::wstring::npos)
        share = p.size();
    std::wstring root = L"\\\\" + p.substr(0, share) + L"\\";
    for (auto& c : root)
        if (c == L'/')
            c = L'\\';
    return root;
}

} // namespace quillet
