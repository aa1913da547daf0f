// The settings file's text codec and the recent list's rules, as tables of cases.
#include "settings/ini_text.h"
#include "settings/recent_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillet {
namespace {

using Lines = std::vector<std::wstring>;

// Builds a byte string from values 0 to 255, each stored as one char, so bytes above 0x7F need no
// escape sequences.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Writes each UTF-16 code unit low byte first and adds no mark, so u"A" becomes 41 00. Utf16BE
// below writes the high byte first, giving 00 41.
std::string Utf16LE(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string Utf16BE(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// Byte order marks that the encoding cases put before the text; the reader takes the file's
// encoding from them.
const std::string kUtf8Mark = Bytes({0xEF, 0xBB, 0xBF});
const std::string kLEMark = Bytes({0xFF, 0xFE});
const std::string kBEMark = Bytes({0xFE, 0xFF});

// ---- Reading: lines, sections, trimming, comments, "=" ----

struct ReadCase {
    // name becomes the generated test name through the lambda given to INSTANTIATE_TEST_SUITE_P,
    // so it must hold letters and digits only. PrintTo shows only the name, which keeps raw bytes
    // out of failure messages.
    const char* name;
    std::string bytes;
    std::vector<TIniSection> sections;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheSectionsAndLines)
{
    // No case has a mark, so each is read through the Latin-1 code page and reported as Ansi.
    const TIniDocument doc = ReadIniText(GetParam().bytes, Latin1CodePage());
    EXPECT_EQ(doc.encoding, TIniEncoding::Ansi);
    EXPECT_EQ(doc.sections, GetParam().sections);
}

// In " \t[ Recent ] \x01" both the line and the name inside the brackets are trimmed, giving
// Recent. 0x7F is kept at the start of a line, so trimming stops there and the tab after it stays.
// Only the first = loses its blanks, so "a \t= b = c" gives "a=b = c". A repeated section joins
// the first one under the first spelling, and "[]" opens a section with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(ReadCase{"Empty", "", {}},
                      ReadCase{"Typical",
                               "[Recent]\r\nC:\\a.lnk\r\nD:\\b c.lnk\r\n\r\n",
                               {{L"Recent", {L"C:\\a.lnk", L"D:\\b c.lnk"}}}},
                      ReadCase{"LinesBeforeTheFirstSectionDropped", "x=1\r\nloose\r\n[S]\r\ny\r\n", {{L"S", {L"y"}}}},
                      ReadCase{"EmptyLinesAndCommentsDropped",
                               "[S]\r\n\r\n;comment\r\n   ; indented comment\r\n \t \r\na;b\r\n",
                               {{L"S", {L"a;b"}}}},
                      ReadCase{"TrimmedOfBlanksAndControlsAtBothEnds",
                               " \t[ Recent ] \x01\r\n \x7f\t C:\\x y.lnk \t\x1f\r\n",
                               {{L"Recent", {L"\x7f\t C:\\x y.lnk"}}}},
                      ReadCase{"BlanksAroundTheFirstEqualsRemoved",
                               "[S]\r\na \t= b = c\r\n = x\r\nk=\t\r\n=\r\nno equals here\r\n",
                               {{L"S", {L"a=b = c", L"=x", L"k=", L"=", L"no equals here"}}}},
                      ReadCase{"SectionsMatchIgnoringCaseAndRepeatsJoinTheFirst",
                               "[recent]\r\nx\r\n[Other]\r\ny\r\n[RECENT]\r\nz\r\n",
                               {{L"recent", {L"x", L"z"}}, {L"Other", {L"y"}}}},
                      ReadCase{"LinesEndAtCrLfCrOrLf", "[S]\na\rb\r\nc\n\rd", {{L"S", {L"a", L"b", L"c", L"d"}}}},
                      ReadCase{"OnlyABracketedLineStartsASection",
                               "[S]\r\n[\r\n]x[\r\n[x\r\n[]\r\nin empty\r\n",
                               {{L"S", {L"[", L"]x[", L"[x"}}, {L"", {L"in empty"}}}},
                      ReadCase{"AnEmptySectionIsKept", "[A]\r\n[B]\r\nb\r\n", {{L"A", {}}, {L"B", {L"b"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Encodings: each read and written back byte for byte ----

struct EncodingCase {
    const char* name;
    std::string bytes;
    TIniEncoding encoding;
    std::vector<TIniSection> sections;
    friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

class IniEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Writing must give back the input byte for byte, so the writer emits CRLF after each line, an
// empty line after each section and the same mark it read.
TEST_P(IniEncoding, ReadsTheTextAndWritesTheSameBytes)
{
    const TIniDocument doc = ReadIniText(GetParam().bytes, Latin1CodePage());
    EXPECT_EQ(doc.encoding, GetParam().encoding);
    EXPECT_EQ(doc.sections, GetParam().sections);
    EXPECT_EQ(WriteIniText(doc, Latin1CodePage()), GetParam().bytes);
}

// A Greek folder, a CJK name and a character beyond U+FFFF (a pair of surrogates in UTF-16).
const std::wstring kWideLine = L"C:\\\u0391\u03b8\u03ae\u03bd\u03b1\\\u65e5\u672c\U0001F600.lnk";
// These hold the same text as kWideLine in UTF-16 and in UTF-8. The three must stay in step, since
// the cases compare what is read from one form against another.
const std::u16string kWideLine16 = u"C:\\\u0391\u03b8\u03ae\u03bd\u03b1\\\u65e5\u672c\U0001F600.lnk";
const std::string kWideLine8 =
    "C:\\\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\\\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.lnk";

// Without a mark the code page decides: Latin-1 reads byte E9 as U+00E9 and writes it back as one
// byte. A mark alone reads as no sections yet keeps its encoding. A lone surrogate, whether the
// unit D800 in UTF-16 or its three-byte form in UTF-8, is read as that single unit and written
// back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEncoding,
    ::testing::Values(EncodingCase{"AnsiWithoutMark",
                                   "[Recent]\r\nC:\\Caf\xe9\\a.lnk\r\n\r\n[K]\r\na=b\r\n\r\n",
                                   TIniEncoding::Ansi,
                                   {{L"Recent", {L"C:\\Caf\u00e9\\a.lnk"}}, {L"K", {L"a=b"}}}},
                      EncodingCase{"Utf8WithMark",
                                   kUtf8Mark + "[Recent]\r\n" + kWideLine8 + "\r\n\r\n",
                                   TIniEncoding::Utf8,
                                   {{L"Recent", {kWideLine}}}},
                      EncodingCase{"Utf16LittleEndianWithMark",
                                   kLEMark + Utf16LE(u"[Recent]\r\n" + kWideLine16 + u"\r\n\r\n"),
                                   TIniEncoding::Utf16LE,
                                   {{L"Recent", {kWideLine}}}},
                      EncodingCase{"Utf16BigEndianWithMark",
                                   kBEMark + Utf16BE(u"[Recent]\r\n" + kWideLine16 + u"\r\n\r\n"),
                                   TIniEncoding::Utf16BE,
                                   {{L"Recent", {kWideLine}}}},
                      EncodingCase{"MarkAloneIsAnEmptyFileThatKeepsItsEncoding", kUtf8Mark, TIniEncoding::Utf8, {}},
                      // A name the file system allows but Unicode does not (a lone surrogate) still comes back whole.
                      EncodingCase{"Utf16LoneSurrogateKept",
                                   kLEMark + Utf16LE(u"[S]\r\na\xD800z\r\n\r\n"),
                                   TIniEncoding::Utf16LE,
                                   {{L"S", {std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"z"}}}},
                      EncodingCase{"Utf8LoneSurrogateKept",
                                   kUtf8Mark + "[S]\r\na\xED\xA0\x80z\r\n\r\n",
                                   TIniEncoding::Utf8,
                                   {{L"S", {std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"z"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniText, IllFormedUtf8ReadsAsReplacementCharacters)
{
    // The expected line fixes the count: one U+FFFD where C3 is cut short by z, and three for the
    // run FF E6 97 that the CR ends. The line still ends at that CR.
    const TIniDocument doc = ReadIniText(kUtf8Mark + "[S]\r\na\xC3z\xFF\xE6\x97\r\n", Latin1CodePage());
    ASSERT_EQ(doc.sections.size(), 1u);
    EXPECT_EQ(doc.sections[0].lines, Lines{L"a\uFFFDz\uFFFD\uFFFD\uFFFD"});
}

TEST(IniText, AnOddLastByteOfUtf16ReadsAsAReplacementCharacter)
{
    // Seven UTF-16 units are followed by one leftover byte. The odd byte gives U+FFFD, and the
    // last line is kept even though no line end follows it.
    const TIniDocument doc = ReadIniText(kLEMark + Utf16LE(u"[S]\r\nab") + "c", Latin1CodePage());
    ASSERT_EQ(doc.sections.size(), 1u);
    EXPECT_EQ(doc.sections[0].lines, Lines{L"ab\uFFFD"});
}

TEST(IniText, TheAnsiCodePageIsTheOneHandedIn)
{
    // A code page that maps every byte one up shows that both directions go through it.
    TAnsiCodePage shifted{[](std::string_view bytes) {
                              std::wstring text;
                              for (char b : bytes)
                                  text.push_back(b == '\r' || b == '\n' ? b : static_cast<wchar_t>(b + 1));
                              return text;
                          },
                          [](std::wstring_view text, std::string& bytes) {
                              for (wchar_t c : text)
                                  bytes.push_back(c == L'\r' || c == L'\n' ? static_cast<char>(c)
                                                                           : static_cast<char>(c - 1));
                              return true;
                          }};
    const TIniDocument doc = ReadIniText("ZQdbdms\\\r\nb\r\n", shifted);
    ASSERT_EQ(doc.sections.size(), 1u);
    EXPECT_EQ(doc.sections[0].name, L"Recent");
    EXPECT_EQ(doc.sections[0].lines, Lines{L"c"});
    // Writing moves each character back down by one and adds the empty line that ends a section.
    EXPECT_EQ(WriteIniText(doc, shifted), "ZQdbdms\\\r\nb\r\n\r\n");
}

// ---- The mend: a text the ANSI code page cannot hold is written in UTF-8 with its mark ----

TEST(IniText, AnAnsiFileWithALineTheCodePageCannotHoldIsWrittenAsUtf8WithItsMark)
{
    TIniDocument doc = ReadIniText("[Other]\r\nk=Caf\xe9\r\n\r\n", Latin1CodePage());
    ASSERT_EQ(doc.encoding, TIniEncoding::Ansi);
    doc.sections.push_back({L"Recent", {kWideLine, L"C:\\plain.lnk"}});

    // Latin-1 holds é but not kWideLine, so EncodingForWrite chooses UTF-8. The whole file is then
    // re-encoded: the Other section's E9 byte becomes C3 A9, and the mark leads the file.
    EXPECT_EQ(EncodingForWrite(doc, Latin1CodePage()), TIniEncoding::Utf8);
    const std::string bytes = WriteIniText(doc, Latin1CodePage());
    EXPECT_EQ(bytes,
              kUtf8Mark + "[Other]\r\nk=Caf\xC3\xA9\r\n\r\n[Recent]\r\n" + kWideLine8 + "\r\nC:\\plain.lnk\r\n\r\n");
    // And it reads back whole, with the other section as it was.
    const TIniDocument again = ReadIniText(bytes, Latin1CodePage());
    EXPECT_EQ(again.encoding, TIniEncoding::Utf8);
    EXPECT_EQ(again.sections, doc.sections);
}

TEST(IniText, AnAnsiFileTheCodePageHoldsStaysAnsi)
{
    // é fits Latin-1, so the file stays Ansi and é is written as the single byte E9.
    const TIniDocument doc{TIniEncoding::Ansi, {{L"Recent", {L"C:\\Caf\u00e9.lnk"}}}};
    EXPECT_EQ(EncodingForWrite(doc, Latin1CodePage()), TIniEncoding::Ansi);
    EXPECT_EQ(WriteIniText(doc, Latin1CodePage()), "[Recent]\r\nC:\\Caf\xe9.lnk\r\n\r\n");
}

TEST(IniText, AFileWithAMarkKeepsItsEncodingWhateverTheText)
{
    // A UTF-16 file keeps its encoding whatever its lines hold, and writing then reading gives
    // back an equal document.
    for (TIniEncoding encoding : {TIniEncoding::Utf16LE, TIniEncoding::Utf16BE}) {
        const TIniDocument doc{encoding, {{L"Recent", {kWideLine}}}};
        EXPECT_EQ(EncodingForWrite(doc, Latin1CodePage()), encoding);
        EXPECT_EQ(ReadIniText(WriteIniText(doc, Latin1CodePage()), Latin1CodePage()), doc);
    }
}

TEST(IniText, SectionsAreFoundAndErasedIgnoringCase)
{
    // FindSection returns the first section whose name matches ignoring case, or null.
    // EraseSection removes every match, so both recent and RECENT go and only K remains.
    TIniDocument doc{TIniEncoding::Ansi, {{L"recent", {L"a"}}, {L"K", {}}, {L"RECENT", {L"b"}}}};
    ASSERT_NE(FindSection(doc, L"Recent"), nullptr);
    EXPECT_EQ(FindSection(doc, L"Recent")->lines, Lines{L"a"});
    EXPECT_EQ(FindSection(doc, L"Missing"), nullptr);
    EraseSection(doc, L"Recent");
    EXPECT_EQ(doc.sections, (std::vector<TIniSection>{{L"K", {}}}));
}

// ---- The recent list ----

TEST(RecentSettings, TheFileLivesInTheQuilletFolderOfTheApplicationDataFolder)
{
    // The folder is the given path, here ending in a backslash, with Quillet added, and the file
    // is Config.ini inside it. An empty folder gives empty results rather than a relative path.
    EXPECT_EQ(SettingsFolderIn(L"C:\\Users\\u\\AppData\\Roaming\\"), L"C:\\Users\\u\\AppData\\Roaming\\Quillet");
    EXPECT_EQ(SettingsFileIn(L"C:\\Users\\u\\AppData\\Roaming\\"),
              L"C:\\Users\\u\\AppData\\Roaming\\Quillet\\Config.ini");
    // Without an application-data folder there is no settings file (not one in the current folder).
    EXPECT_EQ(SettingsFolderIn(L""), L"");
    EXPECT_EQ(SettingsFileIn(L""), L"");
}

TEST(RecentSettings, AStartExaminesTheFirst25LinesInFileOrder)
{
    // RecentLinesToExamine finds the section ignoring case (rEcEnT) and returns at most its first
    // 25 lines in file order. A shorter section comes back whole, and a document without the
    // section gives no lines.
    TIniDocument doc{TIniEncoding::Ansi, {{L"Other", {L"o"}}, {L"rEcEnT", {}}}};
    Lines all;
    for (int i = 0; i < 30; ++i)
        all.push_back(L"C:\\" + std::to_wstring(i) + L".lnk");
    doc.sections[1].lines = all;
    EXPECT_EQ(RecentLinesToExamine(doc), Lines(all.begin(), all.begin() + 25));

    doc.sections[1].lines.resize(3);
    EXPECT_EQ(RecentLinesToExamine(doc), Lines(all.begin(), all.begin() + 3));

    EXPECT_EQ(RecentLinesToExamine(TIniDocument{}), Lines{});
}

TEST(RecentSettings, ALineWithAZeroCharacterNamesNoFileButCountsAsExamined)
{
    TIniDocument doc{TIniEncoding::Ansi, {{L"Recent", {}}}};
    for (int i = 0; i < 26; ++i)
        doc.sections[0].lines.push_back(L"C:\\" + std::to_wstring(i) + L".lnk");
    doc.sections[0].lines[1] = std::wstring(L"C:\\a.lnk") + L'\0' + L"x";
    const Lines examined = RecentLinesToExamine(doc);
    ASSERT_EQ(examined.size(), 24u);
    EXPECT_EQ(examined[0], L"C:\\0.lnk");
    EXPECT_EQ(examined[1], L"C:\\2.lnk");
    EXPECT_EQ(examined.back(), L"C:\\24.lnk");
}

// before holds the file's sections, recent the window's list, and after the sections that
// StoreRecentList must leave. Skipped lines are matched ignoring case and are never kept.
struct StoreCase {
    const char* name;
    std::vector<TIniSection> before;
    Lines recent;
    std::vector<TIniSection> after;
    Lines skipped = {}; // lines this window skipped at start as missing
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }
};

class RecentStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(RecentStore, WritesTheListAfterAllOtherSections)
{
    // StoreRecentList removes every section named Recent in any case and appends one spelled
    // Recent after the rest. The window's list comes first, then the file's existing lines that
    // neither equal a list entry nor were skipped, in file order. An empty result gives no
    // section.
    TIniDocument doc{TIniEncoding::Ansi, GetParam().before};
    StoreRecentList(doc, GetParam().recent, GetParam().skipped);
    EXPECT_EQ(doc.sections, GetParam().after);
}

// With list new.lnk and file lines old and NEW, NEW matches new ignoring case and is dropped,
// while old stays below. In the other editor's case, gone was skipped, MINE duplicates mine,
// Theirs2.LNK repeats theirs2 and the NUL line names no file, which leaves theirs2 and theirs1.
// Within the list, entries equal ignoring case keep the first one's place and the last one's
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentStore,
    ::testing::Values(
        StoreCase{"NoFile", {}, {L"C:\\b.lnk", L"C:\\a.lnk"}, {{L"Recent", {L"C:\\b.lnk", L"C:\\a.lnk"}}}},
        StoreCase{"NoFileAndNoEntriesGivesNoSection", {}, {}, {}},
        StoreCase{"TheListGoesLastAndTheFilesLinesItLacksStayBelowIt",
                  {{L"First", {L"k=v"}}, {L"recent", {L"C:\\old.lnk", L"C:\\NEW.lnk"}}, {L"Last", {L"x"}}},
                  {L"C:\\new.lnk"},
                  {{L"First", {L"k=v"}}, {L"Last", {L"x"}}, {L"Recent", {L"C:\\new.lnk", L"C:\\old.lnk"}}}},
        StoreCase{"AnEmptyListWithEveryLineSkippedDropsTheSectionAndKeepsTheOthers",
                  {{L"Recent", {L"C:\\old.lnk"}}, {L"Other", {L"a=b", L"bare"}}},
                  {},
                  {{L"Other", {L"a=b", L"bare"}}},
                  {L"c:\\OLD.LNK"}},
        StoreCase{"AnotherEditorsEntriesStayInFileOrderButNotTheMissingOnes",
                  {{L"Recent",
                    {L"C:\\theirs2.lnk", L"C:\\gone.lnk", L"c:\\MINE.lnk", L"C:\\theirs1.lnk", L"C:\\Theirs2.LNK",
                     std::wstring(L"C:\\z.lnk\0x", 10)}}},
                  {L"C:\\mine.lnk", L"C:\\loaded.lnk"},
                  {{L"Recent", {L"C:\\mine.lnk", L"C:\\loaded.lnk", L"C:\\theirs2.lnk", L"C:\\theirs1.lnk"}}},
                  {L"C:\\gone.lnk"}},
        StoreCase{"EqualIgnoringCaseTakesTheUpperPlaceAndTheLowerSpelling",
                  {},
                  {L"C:\\Data\\Budget.lnk", L"C:\\b.lnk", L"c:\\DATA\\budget.LNK", L"C:\\c.lnk"},
                  {{L"Recent", {L"c:\\DATA\\budget.LNK", L"C:\\b.lnk", L"C:\\c.lnk"}}}},
        StoreCase{"ThreeSpellingsEndInTheLast",
                  {},
                  {L"C:\\A.lnk", L"C:\\a.lnk", L"c:\\A.LNK"},
                  {{L"Recent", {L"c:\\A.LNK"}}}},
        StoreCase{"EqualLinesBecomeOne",
                  {},
                  {L"C:\\x.lnk", L"C:\\y.lnk", L"C:\\x.lnk"},
                  {{L"Recent", {L"C:\\x.lnk", L"C:\\y.lnk"}}}},
        StoreCase{"LettersBeyondAsciiCompareIgnoringCase",
                  {},
                  {L"C:\\\u00c4rger.lnk", L"C:\\\u00e4rger.lnk", L"C:\\\u0391.lnk", L"C:\\\u03b1.lnk"},
                  {{L"Recent", {L"C:\\\u00e4rger.lnk", L"C:\\\u03b1.lnk"}}}},
        // The long s is already lower case and upper-cases to S: equal to s by upper-casing, not by lower-casing.
        StoreCase{"EqualityIsByUpperCasing",
                  {},
                  {L"C:\\\u017f.lnk", L"C:\\b.lnk", L"C:\\s.lnk"},
                  {{L"Recent", {L"C:\\s.lnk", L"C:\\b.lnk"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentSettings, AtMost25LinesOfTheFileAreKeptBelowTheList)
{
    Lines file;
    for (int i = 0; i < 40; ++i)
        file.push_back(L"C:\\" + std::to_wstring(i) + L".lnk");
    TIniDocument doc{TIniEncoding::Ansi, {{L"Recent", file}}};
    // Two of the first lines are this window's, one it skipped: the 25 kept are the next ones.
    StoreRecentList(doc, {L"C:\\mine.lnk", L"C:\\0.lnk", L"C:\\2.lnk"}, {L"C:\\1.lnk"});
    Lines expected{L"C:\\mine.lnk", L"C:\\0.lnk", L"C:\\2.lnk"};
    for (int i = 3; i < 28; ++i)
        expected.push_back(L"C:\\" + std::to_wstring(i) + L".lnk");
    EXPECT_EQ(doc.sections, (std::vector<TIniSection>{{L"Recent", expected}}));
}

TEST(RecentSettings, ARecentPathIsReadAsWrittenWhileOtherSectionsJoinAroundEquals)
{
    // ReadSettingsText trims Recent lines at both ends but keeps the blanks around their =, so a
    // path containing " = " survives. In Other, k = v still becomes k=v, as ReadIniText gives it.
    const TIniDocument doc = ReadSettingsText(
        "[Other]\r\nk = v\r\n[Recent]\r\n  C:\\Links\\Sales = 2024.lnk \t\r\nC:\\a =b.lnk\r\n", Latin1CodePage());
    EXPECT_EQ(RecentLinesToExamine(doc), (Lines{L"C:\\Links\\Sales = 2024.lnk", L"C:\\a =b.lnk"}));
    EXPECT_EQ(FindSection(doc, L"Other")->lines, Lines{L"k=v"});
}

TEST(RecentSettings, ATypicalFileIsTheSectionItsPathsAndAnEmptyLine)
{
    // Empty text gives a document with no sections. Storing two paths with nothing skipped gives
    // the section name, each path on its own CRLF line, and a closing empty line.
    TIniDocument doc = ReadIniText("", Latin1CodePage());
    StoreRecentList(doc, {L"C:\\Users\\Public\\Desktop\\Budget.lnk", L"D:\\a b\\c.lnk"});
    EXPECT_EQ(WriteIniText(doc, Latin1CodePage()),
              "[Recent]\r\nC:\\Users\\Public\\Desktop\\Budget.lnk\r\nD:\\a b\\c.lnk\r\n\r\n");
}

} // namespace
} // namespace quillet
