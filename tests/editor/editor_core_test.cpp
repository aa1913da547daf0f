/*
 * Exercises the editor's side-effect-free helpers through table-driven gtest cases: form placement
 * and DPI scaling, which actions are enabled, message-box and about texts, shortcut path handling,
 * count-field parsing, seconds in listed copy times and the recent-files order. Each loop wraps
 * its case in SCOPED_TRACE so a failure names the row that broke. The tests share no state and can
 * run in any order. Expected strings are compared whole, so any change to a box's wording or line
 * breaks must be made here too.
 */
#include "editor/actions.h"
#include "editor/count_field.h"
#include "editor/editor_texts.h"
#include "editor/form_layout.h"
#include "editor/link_paths.h"
#include "editor/listed_times.h"
#include "widgets/dialog_filter.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace quillet {

// Lives in the same namespace as TRect so gtest finds it by argument-dependent lookup and prints a
// failing rectangle as {x, y, w, h} instead of raw bytes.
void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

TEST(FormLayout, GroupsStayInPlaceWithAndWithoutComposition)
{
    // Both composition states must give the same three group rectangles; only toolbar pieces react
    // to composition.
    for (bool composition : {false, true}) {
        SCOPED_TRACE(composition ? "composition on" : "composition off");
        const auto g = GroupPlaces(composition);
        EXPECT_EQ(g[0], (TRect{8, 44, 496, 154}));
        EXPECT_EQ(g[1], (TRect{8, 206, 496, 88}));
        EXPECT_EQ(g[2], (TRect{8, 302, 496, 115}));
        // The last group ends at 302 + 115 = 417, which must still fit inside the client area.
        EXPECT_LE(g[2].y + g[2].h, kClientHeight);
    }
}

TEST(FormLayout, ToolbarShiftsRightAndBevelsShowOnlyWithoutComposition)
{
    // Each row holds a control's x without and with composition, and whether it stays visible when
    // composition is on.
    struct Case {
        TCtl id;
        int plainX, composedX;
        bool visibleComposed;
    };
    // Toolbar buttons sit 2 pixels further right without composition (78 against 76). The bevels
    // are hidden under composition. Group members such as edBSrc and gbLink keep the same x in
    // both states.
    const Case cases[] = {
        {TCtl::agbNew, 2, 0, true},     {TCtl::agbOpen, 78, 76, true},     {TCtl::agbSave, 166, 164, true},
        {TCtl::bvl2, 242, 240, false},  {TCtl::agbBackup, 248, 246, true}, {TCtl::agbRestore, 340, 338, true},
        {TCtl::bvl1, 432, 430, false},  {TCtl::agbAbout, 438, 436, true},  {TCtl::bvlTop, 0, 0, false},
        {TCtl::edBSrc, 112, 112, true}, {TCtl::gbLink, 8, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ControlDef(c.id).name);
        EXPECT_EQ(ControlPlace(c.id, {false, 96}).x, c.plainX);
        EXPECT_EQ(ControlPlace(c.id, {true, 96}).x, c.composedX);
        // Without composition every listed control is visible, bevels included.
        EXPECT_TRUE(ControlVisible(c.id, false));
        EXPECT_EQ(ControlVisible(c.id, true), c.visibleComposed);
    }
    // The top bevel spans the full 512-pixel width as a 2-pixel line at y 38.
    EXPECT_EQ(ControlPlace(TCtl::bvlTop, {false, 96}), (TRect{0, 38, 512, 2}));
}

TEST(FormLayout, GroupMembersSitInsideTheirGroupAndScaleByEdges)
{
    struct Case {
        TCtl id;
        int dpi;
        TRect expected;
    };
    // At 96 DPI the rows are the design values. At higher DPI the left and right (and top and
    // bottom) edges are scaled separately and the size is their difference. For edBCount at 144,
    // the top is 157 * 1.5 = 235.5 -> 236 and the bottom is 180 * 1.5 = 270, giving height 34
    // where scaling 23 directly would give 35. Its right edge, 294 + 63 = 357, equals the
    // spinner's left edge. agbOpen at 120 gives 78 * 1.25 = 97.5 -> 98.
    const Case cases[] = {
        {TCtl::edBSrc, 96, {112, 64, 355, 23}},
        {TCtl::udBCount, 96, {238, 157, 15, 23}},
        {TCtl::sbRun, 96, {418, 257, 75, 25}},
        {TCtl::sbProps, 96, {418, 381, 75, 25}},
        {TCtl::imgSIcon, 96, {20, 322, 48, 48}},
        // 150 %: 112 -> 168, 112 + 355 = 467 -> 700.5 -> 701.
        {TCtl::edBSrc, 144, {168, 96, 533, 35}},
        {TCtl::edBCount, 144, {294, 236, 63, 34}}, // 157 * 1.5 = 235.5 -> 236
        {TCtl::udBCount, 144, {357, 236, 23, 34}}, // flush with the edit at any DPI
        {TCtl::agbOpen, 120, {98, 3, 105, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(ControlDef(c.id).name) + L" at " + std::to_wstring(c.dpi));
        EXPECT_EQ(ControlPlace(c.id, {false, c.dpi}), c.expected);
    }
}

TEST(FormLayout, ScaleRoundsToNearest)
{
    // ScaleToDpi multiplies by dpi / 96 and rounds halves away from zero: 2 * 1.25 = 2.5 -> 3, and
    // -2 * 1.25 = -2.5 -> -3.
    EXPECT_EQ(ScaleToDpi(425, 96), 425);
    EXPECT_EQ(ScaleToDpi(425, 144), 638); // 637.5
    EXPECT_EQ(ScaleToDpi(1, 120), 1);     // 1.25
    EXPECT_EQ(ScaleToDpi(2, 120), 3);     // 2.5
    EXPECT_EQ(ScaleToDpi(-2, 120), -3);
    EXPECT_EQ(ScaleToDpi(512, 192), 1024);
}

// A control with a negative tab value is skipped. Glow buttons are checked against the window
// group whatever their own group field says, so a toolbar button may not share a tab number with
// another window-level control.
TEST(FormLayout, TabOrderIsUniqueInsideEachGroup)
{
    std::set<std::pair<TGroup, int>> seen;
    for (const TControlDef& def : ControlTable()) {
        if (def.tab < 0)
            continue;
        const TGroup g = def.kind == TControlKind::GlowButton ? TGroup::Window : def.group;
        EXPECT_TRUE(seen.insert({g, def.tab}).second) << "duplicate tab in " << static_cast<int>(g);
    }
}

TEST(Availability, FollowsTheFieldsAndTheFileBeingEdited)
{
    using A = TActionId;
    struct Case {
        const wchar_t* source;
        const wchar_t* target;
        bool editing;
        bool save, sedit, backup, restore, run;
    };
    // Save needs both fields filled; SEdit depends only on the editing flag; Backup and Restore
    // need a source; Run needs a target. A field of blanks counts as filled, so no trimming takes
    // place.
    const Case cases[] = {
        {L"", L"", false, false, false, false, false, false},
        {L"D:\\a.db", L"", false, false, false, true, true, false},
        {L"", L"C:\\x.exe", false, false, false, false, false, true},
        {L"D:\\a.db", L"C:\\x.exe", false, true, false, true, true, true},
        {L"", L"", true, false, true, false, false, false},
        {L" ", L" ", false, true, false, true, true, true}, // blanks count as text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(L"source '") + c.source + L"' target '" + c.target + L"'");
        const TAvailabilityInputs in{c.source, c.target, c.editing};
        EXPECT_EQ(ActionAvailable(A::acSave, in), c.save);
        EXPECT_EQ(ActionAvailable(A::acSEdit, in), c.sedit);
        EXPECT_EQ(ActionAvailable(A::acBackup, in), c.backup);
        EXPECT_EQ(ActionAvailable(A::acRestore, in), c.restore);
        EXPECT_EQ(ActionAvailable(A::acRun, in), c.run);
        // New, Open, Exit and About are expected enabled in every row.
        for (A always : {A::acNew, A::acOpen, A::acExit, A::acAbout})
            EXPECT_TRUE(ActionAvailable(always, in));
    }
}

TEST(EditorTexts, FilterPairsBecomeZeroSeparatedAndTheAboutTextHasElevenLines)
{
    const std::wstring f = DialogFilter(kOdLinkTexts.filter);
    // The explicit length 50 keeps the embedded zeros, which would otherwise end the literal at
    // the first one. That is 22 + 1 + 5 + 1 + 15 + 1 + 3 + 1, plus the closing zero pair.
    EXPECT_EQ(f, std::wstring(L"Shortcut files (*.lnk)\0*.lnk\0All files (*.*)\0*.*\0\0", 50));

    const std::wstring about = AboutText(L"9.8.7");
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // Splits on CRLF; the piece after the last separator is appended at 148, so a trailing CRLF
    // would add an empty last line.
    for (std::size_t at; (at = about.find(L"\r\n", start)) != std::wstring::npos; start = at + 2)
        lines.push_back(about.substr(start, at - start));
    lines.push_back(about.substr(start));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], L"Quillet");
    EXPECT_EQ(lines[6], L"Select a shortcut of desired application (via Open or drag & drop).");
    EXPECT_EQ(lines[10], L"From now the data will be backed up on each application start.");
    for (int empty : {1, 4, 5, 9})
        EXPECT_TRUE(lines[empty].empty());
    // The rights holder with the release, and the licence the program ships under.
    EXPECT_EQ(lines[2], L"Version 9.8.7, copyright (c) 2026 The Quillet developers");
    EXPECT_EQ(lines[3], L"Released under the MIT License.");
}

// The boxes that the window tests under Wine cannot bring up: a cancelled copy (Wine's copy never
// reports progress) and a restore whose last move failed after the Recycle Bin took the data file.
TEST(EditorTexts, TheBoxesOfACancelledCopyAndOfAFailureAfterTheBin)
{
    // The copy's name is the data file's name followed by a numbered ~N~ suffix.
    const std::wstring copy = L"C:\\h\\a.db.~2~", data = L"C:\\a.db";
    struct Case {
        TBoxText box;
        std::wstring text;
        TBoxKind kind;
    };
    // Box texts follow one pattern: heading, blank line, source, "->  " and destination, then a
    // blank line and the detail. With an empty folder the destination shows as "?". An empty
    // parameter string still leaves one space after the program path. Without a reason no detail
    // section follows.
    const Case cases[] = {
        {BackupCancelledBox(data, L"C:\\h\\"),
         L"Backup was cancelled.\r\n\r\nC:\\a.db\r\n->  C:\\h\\\r\n\r\nNo copy was written.", TBoxKind::Information},
        {RestoreCancelledBox(copy, data),
         L"Restore was cancelled.\r\n\r\nC:\\h\\a.db.~2~\r\n->  C:\\a.db\r\n\r\nThe data file was not changed.",
         TBoxKind::Information},
        {RestoreFailedBox(copy, data, L"Access is denied", true),
         L"Restore failed.\r\n\r\nC:\\h\\a.db.~2~\r\n->  C:\\a.db\r\n\r\nAccess is denied\r\n\r\n"
         L"The previous data file is in the Recycle Bin: nothing is lost.",
         TBoxKind::Warning},
        {RestoreFailedBox(copy, data, L"Access is denied", false),
         L"Restore failed.\r\n\r\nC:\\h\\a.db.~2~\r\n->  C:\\a.db\r\n\r\nAccess is denied", TBoxKind::Warning},
        {BackupFailedBox(data, L"", L"x"), L"Backup failed.\r\n\r\nC:\\a.db\r\n->  ?\r\n\r\nx", TBoxKind::Warning},
        {RunCannotExecuteBox(L"x.exe", L""), L"Cannot execute!\r\n\r\nx.exe ", TBoxKind::Warning},
        {RunCannotExecuteBox(L"C:\\x.exe", L"-a", L"The system cannot find the file specified"),
         L"Cannot execute!\r\n\r\nC:\\x.exe -a\r\n\r\nThe system cannot find the file specified", TBoxKind::Warning},
        {SaveFailedBox(L"C:\\s\\Books.lnk", L"Access is denied"),
         L"The shortcut could not be saved.\r\n\r\nC:\\s\\Books.lnk\r\n\r\nAccess is denied", TBoxKind::Warning},
        {SaveMissingSourceBox(data),
         L"The data file does not exist.\r\n\r\nC:\\a.db\r\n\r\nNo copy will be made until it exists. Save the "
         L"shortcut anyway?",
         TBoxKind::RiskyQuestion},
        {SaveSourceIsFolderBox(L"C:\\Ledger"),
         L"The data file is a folder, not a file.\r\n\r\nC:\\Ledger\r\n\r\nNo copy will be made of a folder. Save "
         L"the shortcut anyway?",
         TBoxKind::RiskyQuestion},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.text, c.text);
        EXPECT_EQ(c.box.kind, c.kind);
    }
}

// The boxes of the copy store's newer outcomes, and the Restore list's item text.
TEST(EditorTexts, TheBoxesOfAnUnchangedDataFileAndOfWhereThePreviousFileIs)
{
    const std::wstring copy = L"C:\\h\\a.db.~2~", data = L"C:\\a.db", nl = L"\r\n";
    struct Case {
        TBoxText box;
        std::wstring text;
        TBoxKind kind;
    };
    // Texts are built from the same path pieces, so they test wording rather than path formatting.
    const Case cases[] = {
        {BackupUnchangedBox(data, copy),
         L"Backup was not needed." + nl + nl + data + nl + L"->  " + copy + nl + nl +
             L"The data file has not changed: the newest copy already holds this state.",
         TBoxKind::Information},
        {RestoreSucceededBox(copy, data, TPreviousFile::InBin),
         L"Restore was successfully finished." + nl + nl + copy + nl + L"->  " + data + nl + nl +
             L"The previous data file is in the Recycle Bin.",
         TBoxKind::Information},
        {RestoreSucceededBox(copy, data, TPreviousFile::DeletedForGood),
         L"Restore was successfully finished." + nl + nl + copy + nl + L"->  " + data + nl + nl +
             L"The previous data file was deleted for good: the Recycle Bin could not keep it.",
         TBoxKind::Information},
        {RestoreSucceededBox(copy, data, TPreviousFile::None),
         L"Restore was successfully finished." + nl + nl + copy + nl + L"->  " + data, TBoxKind::Information},
        {RestoreFailedBox(copy, data, L"Access is denied", TPreviousFile::DeletedForGood),
         L"Restore failed." + nl + nl + copy + nl + L"->  " + data + nl + nl + L"Access is denied" + nl + nl +
             L"The previous data file was deleted for good; the stored copy is still where it was.",
         TBoxKind::Warning},
        {RestoreFailedBox(copy, data, L"Access is denied", TPreviousFile::InBin),
         RestoreFailedBox(copy, data, L"Access is denied", true).text, TBoxKind::Warning},
        // Its Yes loses the file for good: No is the default button.
        {RestoreReplaceForGoodBox(copy, data),
         L"The Recycle Bin cannot keep the current data file." + nl + nl + copy + nl + L"-> " + data + nl + nl +
             L"Replace it anyway? It will be deleted for good.",
         TBoxKind::RiskyQuestion},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.text, c.text);
        EXPECT_EQ(c.box.kind, c.kind);
    }
    // An item is name, tab, time, three spaces, size.
    EXPECT_EQ(RestoreItemText(L"a.db.~12~", L"3/4/2021 5:06 AM", L"3.00 MB"), L"a.db.~12~\t3/4/2021 5:06 AM   3.00 MB");
}

TEST(LinkPaths, LabelLocationAndExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* label;
        const wchar_t* location;
        bool isLink;
    };
    // The label drops only the last extension, and the location is the folder without its trailing
    // backslash, or empty when there is no separator. The .lnk test ignores letter case and looks
    // only at the final path component, so neither a .lnk folder nor a .lnk.bak file counts.
    const Case cases[] = {
        {L"C:\\Users\\Public\\Desktop\\Budget.lnk", L"Budget", L"C:\\Users\\Public\\Desktop", true},
        {L"D:\\a.b.lnk", L"a.b", L"D:", true},
        {L"D:\\Budget.LNK", L"Budget", L"D:", true},
        {L"D:\\x\\Budget.Lnk", L"Budget", L"D:\\x", true},
        {L"D:\\notes.txt", L"notes", L"D:", false},
        {L"D:\\a.lnk.bak", L"a.lnk", L"D:", false},
        {L"D:\\dir.lnk\\file", L"file", L"D:\\dir.lnk", false},
        {L"noext", L"noext", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LinkLabel(c.path), c.label);
        EXPECT_EQ(LinkLocation(c.path), c.location);
        EXPECT_EQ(IsLinkFileName(c.path), c.isLink);
    }
}

TEST(LinkPaths, SaveDropsOnlyTheLastExtension)
{
    struct Case {
        const wchar_t* chosen;
        const wchar_t* file;
    };
    // The chosen name's last extension, if any, is replaced by .lnk. A dot in a folder name is not
    // taken as an extension.
    const Case cases[] = {
        {L"C:\\s\\Books", L"C:\\s\\Books.lnk"},
        {L"C:\\s\\Books.txt", L"C:\\s\\Books.lnk"},
        {L"C:\\s\\my.books.lnk", L"C:\\s\\my.books.lnk"},
        {L"C:\\my.dir\\Books", L"C:\\my.dir\\Books.lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(SaveTargetFor(c.chosen).File(), c.file);
    }
    // The folder part keeps its trailing backslash, unlike LinkLocation.
    EXPECT_EQ(SaveTargetFor(L"C:\\s\\Books.txt").folder, L"C:\\s\\");
}

TEST(EditorTexts, AReasonWithoutSystemTextIsTheCode)
{
    // The code is written as 0x followed by eight uppercase hex digits, zero-padded.
    EXPECT_EQ(ErrorCodeText(0x80004005UL), L"Error 0x80004005");
    EXPECT_EQ(ErrorCodeText(5), L"Error 0x00000005");
}

// The count field's text after it leaves the focus: the count that will be used. The spinner stands at
// 8 and groups digits with ','.
TEST(CountField, TheTextShowsTheCountThatWillBeUsed)
{
    struct Case {
        const wchar_t* text;
        int count;
        bool stands;
    };
    // Numbers outside 1..1024 are clamped and mark the text as not standing. Text that does not
    // parse, including a bare sign, a fraction or badly grouped separators such as "10,24" or
    // ",024", falls back to the spinner's position 8. Surrounding blanks and a leading plus are
    // accepted. Overlong digit strings clamp to the nearer bound rather than overflowing.
    const Case cases[] = {
        {L"0", 1, false},
        {L"1", 1, true},
        {L"1024", 1024, true},
        {L"1,024", 1024, true},
        {L"1025", 1024, false},
        {L"5000", 1024, false},
        {L"5,000", 1024, false},
        {L"-3", 1, false},
        {L"text", 8, false},
        {L"", 8, false},
        {L" 12 ", 12, true},
        {L"+7", 7, true},
        {L"2.5", 8, false},
        {L"12abc", 8, false},
        {L"10,24", 8, false},
        {L",024", 8, false},
        {L"1,0240", 8, false},
        {L"99999999999999999999", 1024, false},
        {L"-99999999999999999999", 1, false},
        {L"-", 8, false},
    };
    for (const Case& c : cases) {
        // Narrows by copying each wide character, which is enough for these ASCII-only cases.
        SCOPED_TRACE(testing::Message() << "text " << std::string(c.text, c.text + std::wcslen(c.text)));
        const TCountReading reading = ReadCountText(c.text, 8, L',', kCountLowest, kCountHighest);
        EXPECT_EQ(reading.count, c.count);
        EXPECT_EQ(reading.textStands, c.stands);
    }
    // Another locale's separator; none at all takes plain digits only.
    EXPECT_EQ(ReadCountText(L"1.024", 8, L'.', 1, 1024).count, 1024);
    EXPECT_TRUE(ReadCountText(L"1.024", 8, L'.', 1, 1024).textStands);
    // With no separator, "1,024" no longer parses and the count falls back to position 8.
    EXPECT_EQ(ReadCountText(L"1,024", 8, L'\0', 1, 1024).count, 8);
    // A position outside the range (never the spinner's) still gives a count inside it.
    EXPECT_EQ(ReadCountText(L"", 0, L',', 1, 1024).count, 1);
}

// Copies made within one minute show their seconds; the others do not.
TEST(ListedTimes, SecondsShowOnlyWhereTwoCopiesShareAMinute)
{
    // a and b differ by one minute. otherDay and otherHour share a's minute value but differ in
    // day or hour, so they must not count as the same minute.
    const TListedMinute a{2026, 12, 16, 18, 5}, b{2026, 12, 16, 18, 6}, otherDay{2026, 12, 17, 18, 5},
        otherHour{2026, 12, 16, 19, 5};
    struct Case {
        std::vector<TListedMinute> times;
        std::vector<bool> shown;
    };
    // An entry shows seconds only when another entry has the same full minute; order does not
    // matter, and an empty list gives an empty result.
    const Case cases[] = {
        {{}, {}},
        {{a}, {false}},
        {{a, b}, {false, false}},
        {{a, b, a}, {true, false, true}},
        {{b, a, a, a}, {false, true, true, true}},
        {{a, otherDay, otherHour}, {false, false, false}},
        {{b, b}, {true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsShown(c.times), c.shown);
}

TEST(LinkPaths, RecentListMovesExactMatchesAndInsertsOthersFirst)
{
    // PutRecentFirst moves an exact, case-sensitive match to the front, keeping the order of the
    // rest. Anything else is inserted at the front; the list is never trimmed.
    std::vector<std::wstring> recent;
    PutRecentFirst(recent, L"C:\\a.lnk");
    EXPECT_EQ(recent, (std::vector<std::wstring>{L"C:\\a.lnk"}));
    PutRecentFirst(recent, L"C:\\b.lnk");
    PutRecentFirst(recent, L"C:\\c.lnk");
    PutRecentFirst(recent, L"C:\\a.lnk");
    EXPECT_EQ(recent, (std::vector<std::wstring>{L"C:\\a.lnk", L"C:\\c.lnk", L"C:\\b.lnk"}));
    PutRecentFirst(recent, L"C:\\A.lnk"); // letter case counts
    EXPECT_EQ(recent, (std::vector<std::wstring>{L"C:\\A.lnk", L"C:\\a.lnk", L"C:\\c.lnk", L"C:\\b.lnk"}));
    // Of two equal entries only the upper one moves.
    std::vector<std::wstring> twice{L"x", L"y", L"y"};
    // Only the first matching entry moves to the front; the later duplicate stays where it is.
    PutRecentFirst(twice, L"y");
    EXPECT_EQ(twice, (std::vector<std::wstring>{L"y", L"x", L"y"}));
}

} // namespace
} // namespace quillet
