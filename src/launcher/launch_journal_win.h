#pragma once
// The launch journal, launches.log in Quillet's local folder (%LOCALAPPDATA%\Quillet, or "Quillet data"
// beside a portable program): one UTF-8 line per unattended launch
// (Windows only; the line and the trimming rule are portable, in launch_report.h).
#include <cstddef>
#include <string>

namespace quillet {

// The journal's path; empty when Quillet's local folder cannot be told.
std::wstring JournalPath();

// Appends one line with one write to the file opened for appending, so that launches running at
// once never mix their lines; a journal that does not end in a line break (a line cut by a power cut)
// gets one in the same write. Past the limit, the oldest half is then dropped through the staged-file
// discipline. Never throws; false when the line could not be written. The caller's last error stays.
bool AppendToJournal(const std::wstring& path, const std::string& line, std::size_t limit);

} // namespace quillet
