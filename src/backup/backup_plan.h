#pragma once
// The backup store's portable half: where copies lie, how they are named, and which number
// the next copy gets. No file is touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The number a history entry carries in its extension ".~N~"; 0 when the extension holds none
// (".bak", ".~x~", no extension).
std::int32_t CopyNumberOfEntry(std::wstring_view entryName);

// "<destination>\<name>.bak", or the data file's path with ".bak" when there is no destination.
std::wstring SimpleCopyPath(const std::wstring& dataFile, const std::wstring& dest);
// The destination with a final backslash, or "__history\" in the data file's folder.
std::wstring HistoryFolder(const std::wstring& dataFile, const std::wstring& dest);
// "<history folder><name>.~N~".
std::wstring NumberedCopyPath(const std::wstring& historyFolder, const std::wstring& dataFile, std::int32_t number);
// "<history folder><name>.*".
std::wstring HistorySearchPattern(const std::wstring& historyFolder, const std::wstring& dataFile);

// Feed it every entry that counts, then ask for the new number and what rotation deletes.
class TNumberingPlan {
public:
    void AddEntry(std::wstring_view entryName);

    std::int32_t Lowest() const { return lowest_; }

    // One above the highest found; none when the highest is already the largest 32-bit number.
    std::optional<std::int32_t> NewNumber() const;
    // Rotation removes the lowest copy once the folder held at least backupCount entries.
    bool RotationDue(std::int32_t backupCount) const { return count_ >= backupCount; }

private:
    std::int32_t count_ = 0;
    std::int32_t highest_ = 0;
    std::int32_t lowest_ = INT32_MAX;
};

} // namespace quillet
