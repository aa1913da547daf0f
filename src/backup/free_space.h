#pragma once
// The free-space rule before a copy: a copy must leave a reserve free on the volume that receives it,
// so that filling the disk never breaks the next save of the program about to start. Portable.
#include <cstdint>
#include <string>

namespace quillet {

// The reserve a copy leaves free: the smaller of 1 GiB and 5 % of the volume.
std::uint64_t CopyReserve(std::uint64_t volumeBytes);

// Whether a copy of copyBytes leaves at least the reserve of free space.
bool CopyLeavesReserve(std::uint64_t copyBytes, std::uint64_t freeBytes, std::uint64_t volumeBytes);

// The folder a backup writes into: the simple copy's folder, or the history folder.
std::wstring ReceivingFolder(const std::wstring& dataFile, int backupCount, const std::wstring& dest);

} // namespace quillet
