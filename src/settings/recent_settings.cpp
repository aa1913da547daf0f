/*
 * Builds the settings folder and file paths, and moves the recent list between the settings
 * document and the window. Reading keeps the Recent section's lines as written, a start takes the
 * leading lines that hold no zero character, and a close rebuilds the section from the window's
 * list merged with the lines the file already held.
 */
#include "settings/recent_settings.h"

#include "shell/text_utils.h"

#include <algorithm>

namespace quillet {

std::wstring SettingsFolderIn(const std::wstring& appData)
{
    // The empty check keeps a missing folder empty instead of turning it into a relative
    // "Quillet".
    return appData.empty() ? std::wstring() : appData + kSettingsFolderName;
}

std::wstring SettingsFileIn(const std::wstring& appData)
{
    return appData.empty() ? std::wstring() : SettingsFolderIn(appData) + L'\\' + kSettingsFileName;
}

TIniDocument ReadSettingsText(std::string_view bytes, const TAnsiCodePage& ansi)
{
    return ReadIniText(bytes, ansi, {kRecentSection});
}

std::vector<std::wstring> RecentLinesToExamine(const TIniDocument& document)
{
    std::vector<std::wstring> lines;
    const TIniSection* recent = FindSection(document, kRecentSection);
    if (!recent)
        return lines;
    // Lines are skipped after this cut, not before it. If the third of 30 lines holds a zero
    // character, 24 lines come back.
    const std::size_t count = std::min(recent->lines.size(), kRecentLinesExamined);
    for (std::size_t i = 0; i < count; ++i)
        if (recent->lines[i].find(L'\0') == std::wstring::npos)
            lines.push_back(recent->lines[i]);
    return lines;
}

void StoreRecentList(TIniDocument& document, const std::vector<std::wstring>& recent,
                     const std::vector<std::wstring>& skippedAtStart)
{
    // The lines are copied before EraseSection removes the section they live in.
    std::vector<std::wstring> fileLines;
    if (TIniSection* section = FindSection(document, kRecentSection))
        fileLines = section->lines;
    EraseSection(document, kRecentSection);

    std::vector<std::wstring> lines, upper;
    for (const std::wstring& entry : recent) {
        const std::wstring key = UpperCaseText(entry);
        const auto same = std::find(upper.begin(), upper.end(), key);
        if (same != upper.end()) {
            // Example: "a.txt", "B.txt", "A.TXT" gives "A.TXT", "B.txt". The entry keeps its first
            // position but takes the later spelling.
            lines[static_cast<std::size_t>(same - upper.begin())] = entry;
            continue;
        }
        lines.push_back(entry);
        upper.push_back(key);
    }

    std::vector<std::wstring> skipped;
    for (const std::wstring& line : skippedAtStart)
        skipped.push_back(UpperCaseText(line));
    std::size_t merged = 0;
    for (const std::wstring& line : fileLines) {
        // merged counts only the lines that are kept, so dropped duplicates and skipped lines do
        // not use up the limit.
        if (merged == kRecentLinesMerged)
            break;
        // A line holding a zero character names no file.
        if (line.find(L'\0') != std::wstring::npos)
            continue;
        const std::wstring key = UpperCaseText(line);
        if (std::find(upper.begin(), upper.end(), key) != upper.end() ||
            std::find(skipped.begin(), skipped.end(), key) != skipped.end())
            continue;
        lines.push_back(line);
        upper.push_back(key);
        ++merged;
    }
    // The section is pushed at the end, which places it after all other sections.
    if (!lines.empty())
        document.sections.push_back(TIniSection{kRecentSection, std::move(lines)});
}

} // namespace quillet
