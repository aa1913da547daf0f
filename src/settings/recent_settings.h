#pragma once
// The recent list in the settings file: where the file lives, which lines a start looks at, and how
// a close writes the list. Portable.
#include "settings/ini_text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

inline constexpr wchar_t kSettingsFolderName[] = L"Quillet";
inline constexpr wchar_t kSettingsFileName[] = L"Config.ini";
inline constexpr wchar_t kRecentSection[] = L"Recent";
// A start looks at this many lines of the section at most, whether or not their files exist.
inline constexpr std::size_t kRecentLinesExamined = 25;

// The settings folder under the application-data folder (given with its trailing backslash), and
// the file in it; both empty when there is no application-data folder.
std::wstring SettingsFolderIn(const std::wstring& appData);
std::wstring SettingsFileIn(const std::wstring& appData);

// The settings file's text as the program reads it: the recent section's lines are paths, trimmed at
// both ends and otherwise kept as written (a name may hold " = ").
TIniDocument ReadSettingsText(std::string_view bytes, const TAnsiCodePage& ansi);

// The lines of the recent section that a start examines, in file order. A line holding a zero
// character names no file and is left out (it still counts as examined).
std::vector<std::wstring> RecentLinesToExamine(const TIniDocument& document);

// At most this many lines of another window's list are kept by a close.
inline constexpr std::size_t kRecentLinesMerged = 25;

// The close, over the file as it is at that moment: the recent section is removed and made again,
// after all other sections. First this window's list, top to bottom: an entry equal to an earlier one
// ignoring case (by upper-casing) takes that line's place, spelled as the later entry. Then the lines
// the section held and the list lacks (ignoring case), in file order and at most kRecentLinesMerged
// of them, so that another editor's entries stay; a line this window skipped at start as missing
// (skippedAtStart, ignoring case) is not kept. An empty result leaves no section.
void StoreRecentList(TIniDocument& document, const std::vector<std::wstring>& recent,
                     const std::vector<std::wstring>& skippedAtStart = {});

} // namespace quillet
