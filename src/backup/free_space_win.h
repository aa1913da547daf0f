#pragma once
// The free-space rule on a real volume (Windows only; the rule itself is portable, in free_space.h).
#include <windows.h>

#include <string>

namespace quillet {

// The file calls the look for room makes: the system's, or a test's that counts them.
struct TRoomCalls {
    DWORD(WINAPI* attributes)(LPCWSTR path) = GetFileAttributesW;
    BOOL(WINAPI* freeSpace)
    (LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
     PULARGE_INTEGER totalFree) = GetDiskFreeSpaceExW;
};

enum class TRoom {
    Enough,      // the copy leaves the reserve free, or the space cannot be told (left to the copy)
    TooLittle,   // the copy would leave less than the reserve free
    Unreachable, // the receiving place does not answer (a network or device error); the last error says why
};

// Whether a copy of the data file into the folder (or, while it does not exist yet, its nearest
// existing parent) leaves the reserve free. The first look that reaches the folder decides about a
// place that does not answer: nothing more is asked there, since each call could wait out the
// network's timeout.
TRoom LookForRoom(const std::wstring& dataFile, const std::wstring& receivingFolder,
                  const TRoomCalls& calls = TRoomCalls());

// LookForRoom's answer as a yes: false only for TooLittle.
bool RoomForCopy(const std::wstring& dataFile, const std::wstring& receivingFolder);

} // namespace quillet
