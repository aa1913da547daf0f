/*
 * Holds the store's portable rules: which history entries are copies of a data file and their
 * numbers, where simple and numbered copies go, whether two last-write times may be one state, the
 * next copy number and the copy rotation gives up. NumberedCopies feeds NextCopyNumber and
 * RotationVictim: it keeps numbered copies newest first and sets the numbers held by folders or
 * links aside as taken. No file is touched.
 */
#include "backup/backup_plan.h"

#include "shell/path_parts.h"
#include "shell/text_utils.h"

#include <algorithm>

namespace quillet {

std::optional<std::int32_t> CopyNumberOf(std::wstring_view entryName, std::wstring_view dataFileName)
{
    constexpr std::wstring_view kOpen = L".~";
    // The shortest copy name is the data file name, ".~", one digit and "~": for "books.db" (8
    // characters) at least 12.
    if (dataFileName.empty() || entryName.size() < dataFileName.size() + kOpen.size() + 2)
        return std::nullopt;
    if (!SameTextIgnoringCase(entryName.substr(0, dataFileName.size()), dataFileName))
        return std::nullopt;
    std::wstring_view rest = entryName.substr(dataFileName.size());
    if (rest.substr(0, kOpen.size()) != kOpen || rest.back() != L'~')
        return std::nullopt;
    // For "books.db.~12~" rest is ".~12~" and digits is "12".
    const std::wstring_view digits = rest.substr(kOpen.size(), rest.size() - kOpen.size() - 1);
    // The writer never puts a leading zero: each number has exactly one name.
    if (digits.empty() || digits.size() > 10 || digits.front() == L'0')
        return std::nullopt;
    // Ten digits reach at most 9999999999, which fits in 64 bits, so "4294967296" is read whole
    // and then refused by the INT32_MAX check.
    std::int64_t value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::wstring SimpleCopyPath(const std::wstring& dataFile, const std::wstring& dest)
{
    if (dest.empty())
        return dataFile + L".bak";
    return WithFinalBackslash(dest) + ExtractFileName(dataFile) + L".bak";
}

std::wstring HistoryFolder(const std::wstring& dataFile, const std::wstring& dest)
{
    if (dest.empty())
        return ExtractFilePath(dataFile) + L"__history\\";
    return WithFinalBackslash(dest);
}

std::wstring NumberedCopyPath(const std::wstring& historyFolder, const std::wstring& dataFile, std::int32_t number)
{
    return historyFolder + ExtractFileName(dataFile) + L".~" + std::to_wstring(number) + L"~";
}

std::wstring HistorySearchPattern(const std::wstring& historyFolder, const std::wstring& dataFile)
{
    return historyFolder + ExtractFileName(dataFile) + L".*";
}

bool NearlySameTime(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t kTwoSeconds = 20'000'000;               // in 100-ns ticks
    constexpr std::uint64_t kQuarterHour = 15ull * 60 * 10'000'000; // the smallest shift of local time
    constexpr std::uint64_t kDay = 96 * kQuarterHour;
    // Taken as a distance so that the unsigned subtraction never wraps.
    const std::uint64_t apart = a > b ? a - b : b - a;
    if (apart > kDay + kTwoSeconds)
        return false;
    // Worked through: 1 h 1 s apart leaves off 1 s, true; 14 min 59 s leaves 1 s to the next
    // quarter, true; 7 min leaves 7 min both ways, false.
    const std::uint64_t off = apart % kQuarterHour;
    return off <= kTwoSeconds || kQuarterHour - off <= kTwoSeconds;
}

bool EmptyKeepsCopies(std::uint64_t stateSize, const std::optional<TCopyEntry>& newest)
{
    // With no newest copy there is nothing to keep, so an empty state is copied.
    return stateSize == 0 && newest && newest->size > 0;
}

bool OnlineOnly(std::uint32_t attributes)
{
    constexpr std::uint32_t kOffline = 0x1000;              // FILE_ATTRIBUTE_OFFLINE
    constexpr std::uint32_t kRecallOnDataAccess = 0x400000; // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
    return (attributes & (kOffline | kRecallOnDataAccess)) != 0;
}

std::vector<TCopyEntry> NumberedCopies(std::vector<TCopyEntry> found, std::wstring_view dataFileName,
                                       std::vector<std::int32_t>* taken)
{
    std::vector<TCopyEntry> copies;
    for (TCopyEntry& entry : found) {
        const auto number = CopyNumberOf(entry.name, dataFileName);
        if (!number)
            continue;
        // A folder or link under a copy's name is never listed, but its number must not be reused.
        if (entry.nameOnly) {
            if (taken)
                taken->push_back(*number);
            continue;
        }
        entry.number = *number;
        copies.push_back(std::move(entry));
    }
    // Descending, so front() is the newest copy that Capture and HoldsDataFile compare against.
    std::sort(copies.begin(), copies.end(),
              [](const TCopyEntry& a, const TCopyEntry& b) { return a.number > b.number; });
    return copies;
}

std::optional<std::int32_t> NextCopyNumber(const std::vector<TCopyEntry>& copies, std::int32_t atLeast,
                                           const std::vector<std::int32_t>& taken)
{
    std::int32_t highest = 0;
    for (const TCopyEntry& copy : copies)
        highest = std::max(highest, copy.number);
    // highest + 1 would overflow the 32-bit number here.
    if (highest == INT32_MAX)
        return std::nullopt;
    // Copies 7 and 3, atLeast 1, taken {8, 9}: next goes 8, 9, then 10.
    std::int32_t next = std::max(highest + 1, atLeast);
    while (std::find(taken.begin(), taken.end(), next) != taken.end()) {
        if (next == INT32_MAX)
            return std::nullopt;
        ++next;
    }
    return next;
}

std::optional<TCopyEntry> RotationVictim(const std::vector<TCopyEntry>& copies, std::int32_t own,
                                         std::int32_t backupCount)
{
    std::optional<TCopyEntry> lowest;
    std::int32_t others = 0;
    for (const TCopyEntry& copy : copies) {
        // The new copy never counts toward the limit and is never its own victim.
        if (copy.number == own)
            continue;
        ++others;
        if (!lowest || copy.number < lowest->number)
            lowest = copy;
    }
    // backupCount 3, copies 10, 9, 8, 7, own 10: three others, victim 7. Own 5 beside 6, 7, 8:
    // lowest 6 is newer, none.
    if (others < backupCount || !lowest || lowest->number > own)
        return std::nullopt;
    return lowest;
}

} // namespace quillet
