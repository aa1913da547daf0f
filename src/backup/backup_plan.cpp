#include "backup/backup_plan.h"

#include "shell/int_text.h"
#include "shell/path_parts.h"

namespace quillet {

std::int32_t CopyNumberOfEntry(std::wstring_view entryName)
{
    const auto dot = entryName.find_last_of(L'.');
    if (dot == std::wstring_view::npos)
        return 0;
    const std::wstring_view ext = entryName.substr(dot);
    // Drop ".~" in front and "~" behind.
    if (ext.size() < 3)
        return 0;
    return ParseInt32(ext.substr(2, ext.size() - 3)).value_or(0);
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

void TNumberingPlan::AddEntry(std::wstring_view entryName)
{
    ++count_;
    const std::int32_t number = CopyNumberOfEntry(entryName);
    if (number > highest_)
        highest_ = number;
    if (number < lowest_)
        lowest_ = number;
}

std::optional<std::int32_t> TNumberingPlan::NewNumber() const
{
    // The next number must stay above every copy found, or the new copy would overwrite one.
    if (highest_ == INT32_MAX)
        return std::nullopt;
    return highest_ + 1;
}

} // namespace quillet
