/*
 * Tests for turning a launch report into its journal line and its notice, and for keeping the
 * journal under its byte limit. Almost every test starts from GoodLaunch, a report in which every
 * step succeeded, and changes only the fields a case is about. It then compares
 * FormatJournalLine's UTF-8 line, NeedsNotice's verdict or NoticeFor's title and text with the
 * exact expected strings. Several cases check that names and paths lose line breaks and
 * bidirectional controls, each becoming one space, while other characters pass through. The
 * TrimmedJournal tests check when the journal is cut and where the cut lands.
 */
#include "launcher/launch_report.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// A fixed moment, so every expected journal line can begin with the same stamp; the fields 9, 5, 7
// show as "09:05:07", zero-padded to two digits.
const TLocalTime kWhen{2026, 12, 16, 9, 5, 7};

// The baseline report: copy written, folder made current, program started; NeedsNotice is false
// for it and its journal summary reads "ok".
TLaunchReport GoodLaunch()
{
    TLaunchReport r;
    r.when = kWhen;
    r.dataFile = L"C:\\Data\\books.db";
    r.copy = TCopyOutcome::Written;
    r.copyPath = L"C:\\Data\\__history\\books.db.~13~";
    r.folder = L"C:\\Apps";
    r.folderOutcome = TFolderOutcome::Current;
    r.program = L"C:\\Apps\\ledger.exe";
    r.started = true;
    return r;
}

// Every expected line has the stamp, a summary of what went wrong (or "ok"), then the data, copy,
// folder and program fields, each after " | ", and ends in CRLF.
TEST(JournalLine, EveryOutcomeInOneLine)
{
    // Each change is a lambda with no captures, so it converts to a plain function pointer and
    // fits in this aggregate table.
    const struct {
        const char* what;
        void (*change)(TLaunchReport&);
        std::string line;
    } cases[] = {
        {"success", [](TLaunchReport&) {},
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | copy C:\\Data\\__history\\books.db.~13~ | "
         "folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"copy failed",
         [](TLaunchReport& r) {
             // A failed copy makes the summary "no copy" and puts copyError after "no copy: " in
             // the copy field.
             r.copy = TCopyOutcome::Failed;
             r.copyError = L"The device is not ready";
         },
         "2026-12-16 09:05:07 | no copy | data C:\\Data\\books.db | no copy: The device is not ready | "
         "folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"no data file", [](TLaunchReport& r) { r.copy = TCopyOutcome::NoDataFile; },
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | no copy: no data file | folder C:\\Apps | "
         "started C:\\Apps\\ledger.exe\r\n"},
        {"data file gone",
         [](TLaunchReport& r) {
             // The summary says "data file missing", and the copy field names only the newest
             // copy's file, not its date.
             r.copy = TCopyOutcome::DataFileGone;
             r.newestCopy = TNewestCopy{L"books.db.~4~", TLocalTime{2026, 12, 14}};
         },
         "2026-12-16 09:05:07 | data file missing | data C:\\Data\\books.db | no copy: data file missing, newest "
         "books.db.~4~ | folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"data file named and not there", [](TLaunchReport& r) { r.copy = TCopyOutcome::DataFileMissing; },
         "2026-12-16 09:05:07 | no data file | data C:\\Data\\books.db | no copy: no data file | folder C:\\Apps | "
         "started C:\\Apps\\ledger.exe\r\n"},
        {"a folder where the data file is named", [](TLaunchReport& r) { r.copy = TCopyOutcome::DataFileIsFolder; },
         "2026-12-16 09:05:07 | no data file | data C:\\Data\\books.db | no copy: data file is a folder | "
         "folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"data file empty over its copies",
         [](TLaunchReport& r) {
             // As with a gone data file, only the newest copy's name reaches the line; its date
             // stays out.
             r.copy = TCopyOutcome::DataFileEmpty;
             r.newestCopy = TNewestCopy{L"books.db.~12~", TLocalTime{2026, 12, 14}};
         },
         "2026-12-16 09:05:07 | data file empty | data C:\\Data\\books.db | no copy: data file empty, newest "
         "books.db.~12~ | folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"newest copy not read", [](TLaunchReport& r) { r.newestUnread = L"it is online-only"; },
         "2026-12-16 09:05:07 | newest copy not read | data C:\\Data\\books.db | copy "
         "C:\\Data\\__history\\books.db.~13~; newest copy not read: it is online-only | folder C:\\Apps | "
         "started C:\\Apps\\ledger.exe\r\n"},
        {"data file missing, its copies out of reach",
         [](TLaunchReport& r) {
             // The copies' folder error is shown inside the copy field, after "copies not read: ".
             r.copy = TCopyOutcome::MissingCopiesUnread;
             r.copiesError = L"The network path was not found";
         },
         "2026-12-16 09:05:07 | copies not read | data C:\\Data\\books.db | no copy: data file missing, copies "
         "not read: The network path was not found | folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"copy failed, its folder out of reach",
         [](TLaunchReport& r) {
             // With both errors set, the summary gains "copies not read", but the copy field shows
             // copyError alone.
             r.copy = TCopyOutcome::Failed;
             r.copyError = L"Access is denied";
             r.copiesError = L"Access is denied";
         },
         "2026-12-16 09:05:07 | no copy, copies not read | data C:\\Data\\books.db | no copy: Access is denied | "
         "folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"unchanged", [](TLaunchReport& r) { r.copy = TCopyOutcome::Unchanged; },
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | no copy: unchanged | folder C:\\Apps | "
         "started C:\\Apps\\ledger.exe\r\n"},
        {"free space", [](TLaunchReport& r) { r.copy = TCopyOutcome::NotEnoughSpace; },
         "2026-12-16 09:05:07 | no copy | data C:\\Data\\books.db | no copy: not enough free space | "
         "folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"everything wrong, nothing named",
         [](TLaunchReport& r) {
             // Empty data file and program fields print as "(none)", and the summary lists the
             // faults in the order copy, folder, start.
             r.dataFile.clear();
             r.copy = TCopyOutcome::Failed;
             r.copyError = L"Access is denied";
             r.folderOutcome = TFolderOutcome::Failed;
             r.folderError = L"Access is denied";
             r.program.clear();
             r.started = false;
             r.startError = L"The system cannot find the file specified";
         },
         "2026-12-16 09:05:07 | no copy, folder not current, not started | data (none) | no copy: Access is "
         "denied | folder C:\\Apps not made current: Access is denied | not started (none): The system cannot "
         "find the file specified\r\n"},
        {"portable folder not writable", [](TLaunchReport& r) { r.portableError = L"Access is denied"; },
         "2026-12-16 09:05:07 | portable folder not writable: Access is denied | data C:\\Data\\books.db | copy "
         "C:\\Data\\__history\\books.db.~13~ | folder C:\\Apps | started C:\\Apps\\ledger.exe\r\n"},
        {"portable folder not writable, program not started",
         [](TLaunchReport& r) {
             // The portable error's CR and LF each become a space, which together with the
             // separator's own space gives the three blanks before "|"; "not started" comes before
             // it in the summary.
             r.started = false;
             r.startError = L"Access is denied";
             r.portableError = L"The file exists\r\n";
         },
         "2026-12-16 09:05:07 | not started, portable folder not writable: The file exists   | data "
         "C:\\Data\\books.db | copy C:\\Data\\__history\\books.db.~13~ | folder C:\\Apps | not started "
         "C:\\Apps\\ledger.exe: Access is denied\r\n"},
        {"folder missing, no folder", [](TLaunchReport& r) { r.folderOutcome = TFolderOutcome::NotFound; },
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | copy C:\\Data\\__history\\books.db.~13~ | "
         "folder C:\\Apps not found | started C:\\Apps\\ledger.exe\r\n"},
        {"control characters and letters beyond ASCII",
         [](TLaunchReport& r) {
             // The accented letter and the euro sign come out as UTF-8, CR and LF become spaces,
             // and the "|" inside the name stays as it is.
             r.program = L"C:\\Apps\\l\x00E9\x20AC\r\nfake | line";
             r.folder.clear();
             r.folderOutcome = TFolderOutcome::None;
         },
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | copy C:\\Data\\__history\\books.db.~13~ | "
         "folder (none) | started C:\\Apps\\l\xC3\xA9\xE2\x82\xAC  fake | line\r\n"},
        {"other characters that break a line for some readers",
         [](TLaunchReport& r) {
             // The literal is split because a hex escape takes every hex digit after it: "\x0085b"
             // would be one character. DEL, NEL and the Unicode line and paragraph separators each
             // become one space.
             r.program = L"C:\\Apps\\a\x007F\x0085"
                         L"b\x2028\x2029"
                         L"c.exe";
         },
         "2026-12-16 09:05:07 | ok | data C:\\Data\\books.db | copy C:\\Data\\__history\\books.db.~13~ | "
         "folder C:\\Apps | started C:\\Apps\\a  b  c.exe\r\n"},
    };
    // A fresh GoodLaunch per case keeps one case's changes from reaching the next; SCOPED_TRACE
    // names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLaunchReport r = GoodLaunch();
        c.change(r);
        EXPECT_EQ(FormatJournalLine(r), c.line);
    }
}

// Each step keeps the folder outcome set at the NotFound step, so the later true results hold with
// a folder that was not found too.
TEST(Notice, OnlyForACopyDueAndNotWrittenAFolderThatFailedOrAProgramNotStarted)
{
    TLaunchReport r = GoodLaunch();
    EXPECT_FALSE(NeedsNotice(r));
    r.copy = TCopyOutcome::NoDataFile;
    EXPECT_FALSE(NeedsNotice(r));
    r.copy = TCopyOutcome::Unchanged;
    EXPECT_FALSE(NeedsNotice(r));
    r.folderOutcome = TFolderOutcome::NotFound;
    EXPECT_FALSE(NeedsNotice(r));
    r.copy = TCopyOutcome::Failed;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::NotEnoughSpace;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::DataFileGone;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::MissingCopiesUnread;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::DataFileMissing;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::DataFileIsFolder;
    EXPECT_TRUE(NeedsNotice(r));
    r.copy = TCopyOutcome::DataFileEmpty;
    EXPECT_TRUE(NeedsNotice(r));
    // A copy made without reading the newest one: the data is safe.
    r = GoodLaunch();
    r.newestUnread = L"Access is denied";
    EXPECT_FALSE(NeedsNotice(r));
    r = GoodLaunch();
    r.folderOutcome = TFolderOutcome::Failed;
    EXPECT_TRUE(NeedsNotice(r));
    r = GoodLaunch();
    r.started = false;
    EXPECT_TRUE(NeedsNotice(r));
}

// The title is "Quillet: " plus the data file's name without its folder, and the text's lines are
// joined by "\n".
TEST(Notice, TitleNamesTheDataFileOrTheProgramAndTheTextSaysWhy)
{
    const TLocalTime today{2026, 12, 16};
    TLaunchReport r = GoodLaunch();
    r.copy = TCopyOutcome::Failed;
    r.copyError = L"The device is not ready";
    // The newest copy's date is shown without its time, and without the year when it is today's
    // year: 14 Dec 2026 against 16 Dec 2026 gives "14 Dec".
    r.newestCopy = TNewestCopy{L"books.db.~12~", TLocalTime{2026, 12, 14, 18, 0, 0}};
    TNotice n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: books.db");
    EXPECT_EQ(n.text, L"No copy of books.db was made: The device is not ready\n"
                      L"The newest copy is books.db.~12~ of 14 Dec");

    r.copy = TCopyOutcome::NotEnoughSpace;
    // With no newest copy and no copy folder, the notice has only the reason line.
    r.newestCopy.reset();
    // A folder that was not looked at (its place had not answered) is not said to hold no copy.
    n = NoticeFor(r, today);
    EXPECT_EQ(n.text, L"No copy of books.db was made: not enough free space");
    // The folder looked at is named: copies elsewhere (beside the data file, say) may well exist.
    r.copyFolder = L"D:\\Backups";
    n = NoticeFor(r, today);
    EXPECT_EQ(n.text,
              L"No copy of books.db was made: not enough free space\nThere is no copy of books.db in D:\\Backups yet");
    // A folder that did not answer may hold copies: it is not "no copy yet".
    r.copy = TCopyOutcome::Failed;
    r.copyError = L"Access is denied";
    r.copiesError = L"Access is denied";
    n = NoticeFor(r, today);
    EXPECT_EQ(n.text, L"No copy of books.db was made: Access is denied\nThe copies in D:\\Backups cannot be read: "
                      L"Access is denied");
    // Back to a plain space failure with readable copies, so the next notice shows the newest copy
    // rather than the unreadable folder.
    r.copiesError.clear();
    r.copy = TCopyOutcome::NotEnoughSpace;

    // A program that did not start comes first, and the title names it, without the launch line's quotes.
    r.program = L"\"C:\\My Apps\\ledger.exe\"";
    r.started = false;
    r.startError = L"The system cannot find the file specified";
    r.newestCopy = TNewestCopy{L"books.db.bak", TLocalTime{2025, 3, 2}};
    n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: ledger.exe");
    EXPECT_EQ(n.text, L"ledger.exe could not be started: The system cannot find the file specified\n"
                      L"No copy of books.db was made: not enough free space\n"
                      L"The newest copy is books.db.bak of 2 Mar 2025");

    // A folder failure alone still titles the notice with the program, though it started, and the
    // text has only the folder line.
    r = GoodLaunch();
    r.folderOutcome = TFolderOutcome::Failed;
    r.folderError = L"Access is denied";
    n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: ledger.exe");
    EXPECT_EQ(n.text, L"The startup folder C:\\Apps could not be made current: Access is denied");
}

// A data file that is missing while copies of it exist was there and is gone: said once, with the
// copy that can bring it back.
TEST(Notice, ADataFileThatIsGoneIsSaidWithItsNewestCopy)
{
    // A gone data file gives three lines, the last telling how to restore, and sets wayBack.
    const TLocalTime today{2026, 12, 16};
    TLaunchReport r = GoodLaunch();
    r.copy = TCopyOutcome::DataFileGone;
    r.newestCopy = TNewestCopy{L"books.db.~7~", TLocalTime{2026, 12, 14, 18, 0, 0}};
    TNotice n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: books.db");
    EXPECT_EQ(n.text, L"books.db is missing\nThe newest copy is books.db.~7~ of 14 Dec\n"
                      L"Open this shortcut in Quillet and choose Restore");
    EXPECT_TRUE(n.wayBack);
    // A date from an earlier year is written with its year.
    r.newestCopy = TNewestCopy{L"books.db.bak", TLocalTime{2025, 3, 2}};
    n = NoticeFor(r, today);
    EXPECT_EQ(n.text, L"books.db is missing\nThe newest copy is books.db.bak of 2 Mar 2025\n"
                      L"Open this shortcut in Quillet and choose Restore");
    // With a program that did not start, the program comes first.
    r.started = false;
    r.startError = L"The system cannot find the file specified";
    n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: ledger.exe");
    EXPECT_EQ(n.text, L"ledger.exe could not be started: The system cannot find the file specified\n"
                      L"books.db is missing\nThe newest copy is books.db.bak of 2 Mar 2025\n"
                      L"Open this shortcut in Quillet and choose Restore");

    // Missing, and its copies' folder does not answer: whether it was there nobody can tell, so both
    // are said.
    r = GoodLaunch();
    // The copy folder here is a UNC share; its name appears as is in the notice.
    r.copy = TCopyOutcome::MissingCopiesUnread;
    r.copyFolder = L"\\\\srv\\share\\History";
    r.copiesError = L"The network path was not found";
    n = NoticeFor(r, today);
    EXPECT_EQ(n.title, L"Quillet: books.db");
    EXPECT_EQ(n.text, L"books.db is missing\nThe copies in \\\\srv\\share\\History cannot be read: The network "
                      L"path was not found");
    // No copy to restore is known: no way back is offered.
    EXPECT_FALSE(n.wayBack);
}

// A named data file that is not there, or a folder, protects nothing: said, with where Quillet looked.
// An empty one over copies that are not keeps them, and says which one to restore.
TEST(Notice, ADataFileNotThereOrEmptyIsSaid)
{
    // The folder "looked in" is the data file's parent: a file in a drive's root keeps the
    // trailing backslash ("E:\"), and a quoted path loses its quotes.
    const TLocalTime today{2026, 12, 16};
    const struct {
        const char* what;
        std::wstring dataFile;
        TCopyOutcome copy;
        std::wstring text;
        bool wayBack;
    } cases[] = {
        {"missing", L"C:\\Data\\books.db", TCopyOutcome::DataFileMissing,
         L"No copy of books.db was made: it does not exist\nQuillet looked for it in C:\\Data", false},
        {"missing in a drive's root", L"E:\\books.db", TCopyOutcome::DataFileMissing,
         L"No copy of books.db was made: it does not exist\nQuillet looked for it in E:\\", false},
        {"a folder", L"\"C:\\My Data\\books.db\"", TCopyOutcome::DataFileIsFolder,
         L"No copy of books.db was made: it is a folder\nQuillet looked for it in C:\\My Data", false},
        {"empty", L"C:\\Data\\books.db", TCopyOutcome::DataFileEmpty,
         L"books.db is empty: its copies are kept\nThe newest copy is books.db.~12~ of 14 Dec\n"
         L"Open this shortcut in Quillet and choose Restore",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TLaunchReport r = GoodLaunch();
        r.dataFile = c.dataFile;
        r.copy = c.copy;
        // Only the empty case gets a newest copy, since its text names one and offers the way
        // back.
        if (c.copy == TCopyOutcome::DataFileEmpty)
            r.newestCopy = TNewestCopy{L"books.db.~12~", TLocalTime{2026, 12, 14, 18, 0, 0}};
        const TNotice n = NoticeFor(r, today);
        EXPECT_EQ(n.title, L"Quillet: books.db");
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.wayBack, c.wayBack);
    }
}

// 300 letters make both title and text longer than their limits; each is cut to exactly its limit,
// the last character being the ellipsis U+2026.
TEST(Notice, LongNamesAreCutToWhatTheShellTakes)
{
    TLaunchReport r = GoodLaunch();
    r.dataFile = L"C:\\" + std::wstring(300, L'd') + L".db";
    r.copy = TCopyOutcome::Failed;
    r.copyError = L"The device is not ready";
    // kWhen serves as today, so the date display is not what this test checks.
    const TNotice n = NoticeFor(r, kWhen);
    EXPECT_EQ(n.title.size(), kNoticeTitleChars);
    EXPECT_EQ(n.title.substr(0, 12), L"Quillet: ddd");
    EXPECT_EQ(n.title.back(), L'\x2026');
    EXPECT_EQ(n.text.size(), kNoticeTextChars);
    EXPECT_EQ(n.text.back(), L'\x2026');
}

// A name can be spelled to read as another: "invoice<U+202E>fdp.exe" reads as "invoiceexe.pdf". Every
// name and path shown loses the bidirectional controls; the zero-width joiner (emoji, Indic and
// Persian names) stays.
TEST(Notice, NamesAndPathsShowNoBidirectionalControlInTheNoticeOrTheJournal)
{
    // The two directional marks, the Arabic letter mark, the embeddings and overrides, and the
    // isolates: each must become a space in every shown name.
    const wchar_t controls[] = {0x200E, 0x200F, 0x061C, 0x202A, 0x202B, 0x202C,
                                0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    const std::wstring joiner(1, L'\x200D');
    for (const wchar_t control : controls) {
        SCOPED_TRACE(static_cast<unsigned>(control));
        const std::wstring c(1, control);
        TLaunchReport r = GoodLaunch();
        // The joiner sits next to the control, to show that removing controls leaves the joiner in
        // place.
        r.dataFile = L"C:\\Da" + c + L"ta\\bo" + c + L"oks" + joiner + L".db";
        r.copy = TCopyOutcome::Failed;
        r.copyError = L"Access is denied";
        r.copyPath = L"C:\\Data\\__history\\books.db.~1" + c + L"3~";
        r.folder = L"C:\\Ap" + c + L"ps";
        r.folderOutcome = TFolderOutcome::Failed;
        r.folderError = L"Access is denied";
        r.program = L"C:\\Apps\\invoice" + c + L"fdp" + joiner + L".exe";
        r.started = false;
        r.startError = L"Access is denied";
        // With a newest copy the notice names it; without one, the copy folder is set, so the
        // "There is no copy of" line appears and its data file name is checked instead.
        for (const bool newest : {true, false}) {
            if (newest)
                r.newestCopy = TNewestCopy{L"books" + c + L".db.~12~", TLocalTime{2026, 12, 14}};
            else
                r.newestCopy.reset();
            r.copyFolder = L"D:\\Back" + c + L"ups";
            const TNotice n = NoticeFor(r, kWhen);
            EXPECT_EQ(n.title.find(control), std::wstring::npos) << n.title.c_str();
            EXPECT_EQ(n.text.find(control), std::wstring::npos);
            EXPECT_NE(n.title.find(joiner), std::wstring::npos);
            // "invoice fdp" shows the control became a space, so the name can no longer read as
            // another.
            EXPECT_NE(n.text.find(L"invoice fdp" + joiner + L".exe could not be started"), std::wstring::npos);
            EXPECT_NE(n.text.find(newest ? L"The newest copy is books .db.~12~" : L"There is no copy of bo oks"),
                      std::wstring::npos);
            EXPECT_NE(n.text.find(L"The startup folder C:\\Ap ps could"), std::wstring::npos);
        }
        // The journal is checked once per control, after the notices; Utf8Of(c) gives the
        // control's UTF-8 bytes to search for.
        const std::string line = FormatJournalLine(r);
        EXPECT_EQ(line.find(Utf8Of(c)), std::string::npos) << line;
        EXPECT_NE(line.find(Utf8Of(L"not started C:\\Apps\\invoice fdp" + joiner + L".exe")), std::string::npos)
            << line;
        EXPECT_NE(line.find("data C:\\Da ta\\bo oks"), std::string::npos) << line;
    }
    // A name made of nothing else is blanks, not "(none)": the field was not empty.
    TLaunchReport r = GoodLaunch();
    // A name made only of a control becomes one space: "started", the separator's space, that
    // space, then CRLF.
    r.program = std::wstring(1, L'\x202E');
    EXPECT_NE(FormatJournalLine(r).find("| started  \r\n"), std::string::npos);
    // The copy written, with no copy of the folder in the notice, is a path in the journal too.
    r = GoodLaunch();
    // Split for the same reason as above: "13" after "\x2066" would be taken as more hex digits.
    r.copyPath = L"C:\\Data\\__history\\books.db.~\x2066"
                 L"13~";
    EXPECT_NE(FormatJournalLine(r).find("| copy C:\\Data\\__history\\books.db.~ 13~ |"), std::string::npos);
}

// The names that only some outcomes show: the captures recovered or removed, the copy beside a newest copy
// not read, the newest copy of an empty or gone data file, the folder looked in, the copies' folder that
// did not answer. Each is shown (the fragment is there) and without the control.
TEST(Notice, NamesOfEveryOutcomeShowNoBidirectionalControl)
{
    // U+202E, the right-to-left override, the one that makes "fdp.exe" read backwards.
    const std::wstring c(1, L'\x202E');
    const struct {
        const char* what;
        void (*change)(TLaunchReport&, const std::wstring&);
        std::string inLine;    // in the journal line
        std::wstring inNotice; // in the notice's text; empty: no notice
    } cases[] = {
        {"a recovered capture",
         [](TLaunchReport& r, const std::wstring& c) {
             // A recovered capture is listed in the journal only; NeedsNotice stays false, so no
             // notice is built.
             r.recovered = {L"C:\\Data\\__history\\books.db.~1" + c + L"2~"};
         },
         ", recovered C:\\Data\\__history\\books.db.~1 2~ |", L""},
        {"a capture removed",
         [](TLaunchReport& r, const std::wstring& c) { r.capturesRemoved = {L"C:\\Data\\__history\\~qt" + c + L"1"}; },
         ", capture removed, not whole: C:\\Data\\__history\\~qt 1 |", L""},
        {"the copy beside a newest copy not read",
         [](TLaunchReport& r, const std::wstring& c) {
             r.copyPath = L"C:\\Da" + c + L"ta\\__history\\books.db.~13~";
             r.newestUnread = L"it is online-only";
         },
         "| copy C:\\Da ta\\__history\\books.db.~13~; newest copy not read: it is online-only |", L""},
        {"the newest copy of an empty data file",
         [](TLaunchReport& r, const std::wstring& c) {
             r.copy = TCopyOutcome::DataFileEmpty;
             r.newestCopy = TNewestCopy{L"books.db.~1" + c + L"2~", TLocalTime{2026, 12, 14}};
         },
         "| no copy: data file empty, newest books.db.~1 2~ |", L"The newest copy is books.db.~1 2~"},
        {"the newest copy of a gone data file",
         [](TLaunchReport& r, const std::wstring& c) {
             r.copy = TCopyOutcome::DataFileGone;
             r.newestCopy = TNewestCopy{L"books.db.~1" + c + L"2~", TLocalTime{2026, 12, 14}};
         },
         "| no copy: data file missing, newest books.db.~1 2~ |", L"The newest copy is books.db.~1 2~"},
        {"the folder looked in for a missing data file",
         [](TLaunchReport& r, const std::wstring& c) {
             r.copy = TCopyOutcome::DataFileMissing;
             r.dataFile = L"C:\\Da" + c + L"ta\\books.db";
         },
         "| data C:\\Da ta\\books.db |", L"Quillet looked for it in C:\\Da ta"},
        {"the copies' folder that did not answer",
         [](TLaunchReport& r, const std::wstring& c) {
             r.copy = TCopyOutcome::Failed;
             r.copyError = L"The network path was not found";
             r.copyFolder = L"\\\\nas\\Back" + c + L"ups";
             r.copiesError = L"The network path was not found";
         },
         "| no copy: The network path was not found |", L"The copies in \\\\nas\\Back ups cannot be read"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the good launch, so only its own change decides whether a notice
        // is due.
        TLaunchReport r = GoodLaunch();
        k.change(r, c);
        const std::string line = FormatJournalLine(r);
        EXPECT_EQ(line.find(Utf8Of(c)), std::string::npos) << line;
        EXPECT_NE(line.find(k.inLine), std::string::npos) << line;
        // An empty fragment means no notice, so NeedsNotice must agree with the table before the
        // notice is checked.
        EXPECT_EQ(NeedsNotice(r), !k.inNotice.empty());
        if (!k.inNotice.empty()) {
            const TNotice n = NoticeFor(r, kWhen);
            EXPECT_EQ(n.title.find(c), std::wstring::npos);
            EXPECT_EQ(n.text.find(c), std::wstring::npos);
            EXPECT_NE(n.text.find(k.inNotice), std::wstring::npos);
        }
    }
}

// At or under the limit TrimmedJournal gives no value: the caller leaves the file alone; text of
// exactly the limit (10 bytes against 10) is not trimmed.
TEST(JournalTrim, WithinTheLimitNothingChanges)
{
    EXPECT_FALSE(TrimmedJournal("", 10));
    EXPECT_FALSE(TrimmedJournal("0123456789", 10));
}

// 100 lines of 11 bytes make 1100 bytes, over 1000; the older half, 550 bytes or 50 lines, goes.
TEST(JournalTrim, PastTheLimitTheOldestHalfGoesInWholeLines)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(1000 + i) + "\r\n"; // 11 bytes each
    const auto kept = TrimmedJournal(text, 1000);
    ASSERT_TRUE(kept);
    // 1100 bytes: the second half begins with line 50.
    EXPECT_EQ(kept->substr(0, 11), "line 1050\r\n");
    EXPECT_EQ(kept->size(), 50u * 11);
    // What is kept is exactly the file's tail, byte for byte.
    EXPECT_EQ(text.substr(text.size() - kept->size()), *kept);

    // A half that ends inside a line drops the rest of that line; one that ends at a line's end keeps
    // the next line whole.
    EXPECT_EQ(TrimmedJournal("aaaaaaaa\nbb\ncc\n", 10), std::optional<std::string>("bb\ncc\n"));
    const std::string even = "aaaa\nbbbb\ncccc\ndddd\n"; // 20 bytes, half at 10
    // 20 bytes over a 19-byte limit: halfway is byte 10, just after "bbbb\n", so the kept text
    // starts at "cccc".
    EXPECT_EQ(TrimmedJournal(even, 19), std::optional<std::string>("cccc\ndddd\n"));
    // One line past the limit and no end of line after the half: nothing whole stays.
    EXPECT_EQ(TrimmedJournal(std::string(30, 'x'), 20), std::optional<std::string>(""));
}

// Beyond the cut, the line of zeros is dropped whole, "c\0c" becomes "cc", and the trailing zeros
// with no line end go too.
TEST(JournalTrim, ZeroBytesAreNeverKeptAsText)
{
    // Zero bytes where a power cut kept a line's length but not its data: a line of them goes, and
    // zeros within a line never stay in it.
    const std::string text = std::string(21, 'a') + "\r\n" + "bb\r\n" + std::string(6, '\0') + "\r\n" +
                             std::string("c\0c\r\n", 5) + "dd\r\n" + std::string(3, '\0');
    // The 47-byte text is over the 30-byte limit; the long a-line lies in the older half that is
    // dropped.
    EXPECT_EQ(TrimmedJournal(text, 30), std::optional<std::string>("bb\r\ncc\r\ndd\r\n"));
}

TEST(Utf8Of, EncodesEveryPlane)
{
    // Two- and three-byte sequences: é takes two bytes, € takes three.
    EXPECT_EQ(Utf8Of(L"a\x00E9\x20AC"), "a\xC3\xA9\xE2\x82\xAC");
    // A character beyond the first plane, held as a surrogate pair in a 16-bit wchar_t, must come
    // out as one four-byte sequence.
    EXPECT_EQ(Utf8Of(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace quillet
