/*
 * Decides whether copying the data file leaves the reserve free on the volume that receives it,
 * climbing from the receiving folder to its nearest existing parent before asking that volume's
 * space. Only a network or device error gives Unreachable; any other look that cannot tell gives
 * Enough.
 */
#include "backup/free_space_win.h"

#include "backup/free_space.h"
#include "shell/file_presence.h"
#include "shell/long_path_win.h"
#include "shell/path_parts.h"

namespace quillet {

TRoom LookForRoom(const std::wstring& dataFile, const std::wstring& receivingFolder, const TRoomCalls& calls)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A data file that cannot be looked at leaves the decision to the copy itself.
    if (!GetFileAttributesExW(FileCallPath(dataFile).c_str(), GetFileExInfoStandard, &data))
        return TRoom::Enough;
    const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;

    // The history folder may not exist yet: its volume is that of the nearest folder that does.
    std::wstring folder = receivingFolder.empty() ? L"." : receivingFolder;
    for (;;) {
        const DWORD attributes = calls.attributes(FileCallPath(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            break;
        // Read at once after the failing look, so the error is still its own; an offline place is
        // asked nothing more.
        if (attributes == INVALID_FILE_ATTRIBUTES && IsOfflineError(GetLastError()))
            return TRoom::Unreachable;
        if (folder == L".")
            return TRoom::Enough;
        const std::wstring parent = ParentFolder(folder);
        // Never above a share's root or to the current drive's root: that would measure another volume.
        const bool aboveShare = parent.size() >= 2 && parent[0] == L'\\' && parent[1] == L'\\' &&
                                parent.find(L'\\', 2) == std::wstring::npos;
        if (parent == folder || parent == L"\\" || aboveShare)
            return TRoom::Enough;
        // A relative name with no folder part falls back to the current folder, the last one
        // tried.
        folder = parent.empty() ? L"." : parent;
    }
    ULARGE_INTEGER freeToCaller, total;
    if (!calls.freeSpace(FileCallPath(WithFinalBackslash(folder)).c_str(), &freeToCaller, &total, nullptr))
        return IsOfflineError(GetLastError()) ? TRoom::Unreachable : TRoom::Enough;
    const bool room = CopyLeavesReserve(size, freeToCaller.QuadPart, total.QuadPart);
    SetLastError(ERROR_SUCCESS);
    return room ? TRoom::Enough : TRoom::TooLittle;
}

bool RoomForCopy(const std::wstring& dataFile, const std::wstring& receivingFolder)
{
    return LookForRoom(dataFile, receivingFolder) != TRoom::TooLittle;
}

} // namespace quillet
