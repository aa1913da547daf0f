#pragma once
// What one unattended launch did, as the journal line and the notice tell it. Portable: the launcher
// fills the record from the file and shell calls; the texts are made here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// A local date and time as the system gives it.
struct TLocalTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Why a copy was or was not written. NoDataFile and Unchanged are normal: nothing is wrong then.
enum class TCopyOutcome {
    Written,        // the copy is in place
    NoDataFile,     // no data file named, or none there and never a copy of it
    DataFileGone,   // the data file is missing, but copies of it exist: it was there and is gone
    Unchanged,      // the data file equals the newest copy
    NotEnoughSpace, // the copy would have left less than the reserve on its volume
    Failed,         // the copy, its move into place or its folder failed; CopyError says why
};

enum class TFolderOutcome {
    None,     // no startup folder
    Current,  // made current
    NotFound, // no such folder: the current folder stays, which is normal
    Failed,   // an existing folder that could not be made current; FolderError says why
};

// The newest stored copy of the data file: its file name and the date of the state it holds.
struct TNewestCopy {
    std::wstring name;
    TLocalTime date;
};

struct TLaunchReport {
    TLocalTime when;
    std::wstring dataFile;
    TCopyOutcome copy = TCopyOutcome::NoDataFile;
    std::wstring copyPath;   // the copy written
    std::wstring copyError;  // the system error text of a failed copy
    std::wstring copyFolder; // the folder the copies go to (the history folder or the .bak's), in full
    std::optional<TNewestCopy> newestCopy;
    std::wstring folder;
    TFolderOutcome folderOutcome = TFolderOutcome::None;
    std::wstring folderError;
    std::wstring program; // the target alone: its parameters may hold what the journal must not keep
    bool started = false;
    std::wstring startError; // the shell's reason when the program was not started
};

// One journal line, UTF-8, ending in CR LF: fields parted by " | ", which no Windows path holds:
//   <yyyy-mm-dd hh:mm:ss> | <outcome> | data <file> | <copy> | folder <folder>[ <state>] | <start> <program>
// Control characters become blanks, so that a line is always one line.
std::string FormatJournalLine(const TLaunchReport& report);

// The outcome field: "ok", or what went wrong ("no copy", "data file missing", "folder not current",
// "not started"), joined by ", ".
std::wstring OutcomeText(const TLaunchReport& report);

// Whether the launch needs a notice: a copy that was due and not written, a data file that is gone, an
// existing startup folder that could not be made current, a program that did not start.
bool NeedsNotice(const TLaunchReport& report);

struct TNotice {
    std::wstring title; // at most kNoticeTitleChars
    std::wstring text;  // at most kNoticeTextChars, lines parted by "\n"
};
constexpr std::size_t kNoticeTitleChars = 63;
constexpr std::size_t kNoticeTextChars = 255;

// The notice of a launch that needs one (see NeedsNotice). today decides whether a copy's date shows
// its year.
TNotice NoticeFor(const TLaunchReport& report, const TLocalTime& today);

// "14 Dec", or "14 Dec 2025" when the year is not today's.
std::wstring ShortDateText(const TLocalTime& date, const TLocalTime& today);

// The journal's size limit, and what stays of a journal past it: the newest whole lines of the
// second half. None when the text is within the limit.
constexpr std::size_t kJournalLimit = 1u << 20;
std::optional<std::string> TrimmedJournal(std::string_view text, std::size_t limit = kJournalLimit);

// UTF-16 (on Windows; UTF-32 natively) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view text);

} // namespace quillet
