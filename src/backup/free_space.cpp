/*
 * Turns the free-space reserve rule into numbers and names the folder a backup writes into.
 */
#include "backup/free_space.h"

#include "backup/backup_plan.h"
#include "shell/path_parts.h"

namespace quillet {

std::uint64_t CopyReserve(std::uint64_t volumeBytes)
{
    constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 30;
    // A 10 GiB volume reserves 512 MiB; from 20 GiB up, 1 GiB.
    const std::uint64_t share = volumeBytes / 20;
    return share < kMostReserved ? share : kMostReserved;
}

bool CopyLeavesReserve(std::uint64_t copyBytes, std::uint64_t freeBytes, std::uint64_t volumeBytes)
{
    // Tested first so that the unsigned subtraction cannot wrap.
    return copyBytes <= freeBytes && freeBytes - copyBytes >= CopyReserve(volumeBytes);
}

std::wstring ReceivingFolder(const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    if (backupCount <= 0)
        return ExtractFilePath(SimpleCopyPath(dataFile, dest));
    return HistoryFolder(dataFile, dest);
}

} // namespace quillet
