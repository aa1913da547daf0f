#pragma once
// What one unattended launch did, as the journal line and the notice tell it. Portable: the launcher
// fills the record from the file and shell calls; the texts are made here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// A local date and time as the system gives it.
struct TLocalTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Why a copy was or was not written. NoDataFile and Unchanged are normal: nothing is wrong then.
enum class TCopyOutcome {
    Written,             // the copy is in place
    NoDataFile,          // no data file named
    DataFileMissing,     // the data file named is not there, and no copy of it was found
    DataFileIsFolder,    // a folder stands where the data file is named
    DataFileEmpty,       // the data file is empty and its newest copy is not: the copies are kept
    DataFileGone,        // the data file is missing, but copies of it exist: it was there and is gone
    MissingCopiesUnread, // the data file is missing and its copies' folder did not answer: whether it
                         // ever had a copy is unknown; copiesError says why
    Unchanged,           // the data file equals the newest copy
    NotEnoughSpace,      // the copy would have left less than the reserve on its volume
    Failed,              // the copy, its move into place or its folder failed; CopyError says why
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
    std::wstring copyPath;  // the copy written
    std::wstring copyError; // the system error text of a failed copy
    // Why the newest copy could not be read to compare with the data file: the copy was written, and
    // nothing rotated out. Empty when it was read (or there was none).
    std::wstring newestUnread;
    // Captures that launches ended after their start had left: put in place as the copies they are, or
    // removed because their bytes were not the ones captured.
    std::vector<std::wstring> recovered;
    std::vector<std::wstring> capturesRemoved;
    // The folder the copies go to (the history folder or the .bak's), in full, when it was looked at after
    // the start; empty when it was not (its place had not answered before the start).
    std::wstring copyFolder;
    std::optional<TNewestCopy> newestCopy;
    std::wstring copiesError; // the system's reason when copyFolder did not answer that look
    std::wstring folder;
    TFolderOutcome folderOutcome = TFolderOutcome::None;
    std::wstring folderError;
    std::wstring program; // the target alone: its parameters may hold what the journal must not keep
    bool started = false;
    std::wstring startError; // the shell's reason when the program was not started
    // Portable mode asked for, the folder beside the program not writable: why (the journal then went
    // to the user's folder).
    std::wstring portableError;
};

// One journal line, UTF-8, ending in CR LF: fields parted by " | ", which no Windows path holds:
//   <yyyy-mm-dd hh:mm:ss> | <outcome> | data <file> | <copy> | folder <folder>[ <state>] | <start> <program>
// The copy field ends in ", recovered <path>" for each capture put in place and ", capture removed, not
// whole: <path>" for each capture removed.
// Control characters become blanks, so that a line is always one line.
std::string FormatJournalLine(const TLaunchReport& report);

// The outcome field: "ok", or what went wrong ("no copy", "no data file", "data file empty", "data file
// missing", "copies not read", "newest copy not read", "folder not current", "not started", "portable
// folder not writable: <reason>"), joined by ", ".
std::wstring OutcomeText(const TLaunchReport& report);

// Whether the launch needs a notice: a copy that was due and not written, a named data file that is not
// there, is a folder or is empty over its copies, one that is gone (or missing with copies that cannot be
// read), an existing startup folder that could not be made current, a program that did not start.
bool NeedsNotice(const TLaunchReport& report);

struct TNotice {
    std::wstring title; // at most kNoticeTitleChars
    std::wstring text;  // at most kNoticeTextChars, lines parted by "\n"
    // The data file may need a copy put back: a click opens the shortcut in the editor, where Restore is.
    bool wayBack = false;
};
constexpr std::size_t kNoticeTitleChars = 63;
constexpr std::size_t kNoticeTextChars = 255;

// The notice of a launch that needs one (see NeedsNotice). today decides whether a copy's date shows
// its year.
TNotice NoticeFor(const TLaunchReport& report, const TLocalTime& today);

// "14 Dec", or "14 Dec 2025" when the year is not today's.
std::wstring ShortDateText(const TLocalTime& date, const TLocalTime& today);

// The journal's size limit, and what stays of a journal past it: the newest whole lines of the
// second half, without the zero bytes that a power cut can leave where a line was being written (a
// line of nothing else goes with them). None when the text is within the limit.
constexpr std::size_t kJournalLimit = 1u << 20;
std::optional<std::string> TrimmedJournal(std::string_view text, std::size_t limit = kJournalLimit);

// UTF-16 (on Windows; UTF-32 natively) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view text);

} // namespace quillet
