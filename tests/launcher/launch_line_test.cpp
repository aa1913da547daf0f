#include "launcher/launch_line.h"
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// The launcher's arguments: the launch line cut by the one token rule, ending at the first empty one.
std::vector<std::wstring> ArgsOf(const std::wstring& line)
{
    std::vector<std::wstring> args;
    std::size_t pos = 0;
    for (std::wstring arg = ReadCmdToken(line, pos); !arg.empty(); arg = ReadCmdToken(line, pos))
        args.push_back(arg);
    return args;
}

TEST(ArgsOfCommandLine, DropsTheProgramAndEndsAtTheFirstEmptyArgument)
{
    const struct {
        std::wstring commandLine;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"\"C:\\Program Files\\Quillet\\quillet.exe\" /OC8 /BS\"D:\\My Books\\b.db\" /BD x.exe",
         {L"/OC8", L"/BSD:\\My Books\\b.db", L"/BD", L"x.exe"}},
        {L"quillet.exe", {}},
        {L"quillet.exe \"\"", {}},
        {L"quillet.exe   ", {}},
        // A backslash before a quote is no escape, unlike the C run time's argv.
        {L"q.exe /BD\"C:\\My Dir\\\" x.exe", {L"/BDC:\\My Dir\\", L"x.exe"}},
        {L"q.exe a \"\" b", {L"a", L"b"}},
        {L"q.exe a \"", {L"a"}},
        // The own command line has no bound on an argument's length.
        {L"q.exe " + std::wstring(5000, L'y'), {std::wstring(5000, L'y')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArgsOfCommandLine(c.commandLine), c.args) << c.commandLine;
}

struct ParseCase {
    std::wstring line;
    TLaunchArgs expected;
};

void ExpectSame(const TLaunchArgs& got, const TLaunchArgs& want, const std::wstring& line)
{
    EXPECT_EQ(got.BackupCount, want.BackupCount) << line;
    EXPECT_EQ(got.BackupSource, want.BackupSource) << line;
    EXPECT_EQ(got.BackupDest, want.BackupDest) << line;
    EXPECT_EQ(got.StartupFolder, want.StartupFolder) << line;
    EXPECT_EQ(got.Target, want.Target) << line;
    EXPECT_EQ(got.TargetParams, want.TargetParams) << line;
}

TEST(ParseLaunchArgs, ReadsLaunchLines)
{
    const ParseCase cases[] = {
        {L"/OC5 /BSD:\\Ledger\\books.db /BD /ADD:\\Ledger C:\\Apps\\ledger.exe",
         {5, L"D:\\Ledger\\books.db", L"", L"D:\\Ledger", L"C:\\Apps\\ledger.exe", L""}},
        {L"/OC8 \"/BSD:\\My Books\\books.db\" /BD \"C:\\Program Files\\Ledger\\ledger.exe\" "
         L"\"D:\\My Books\\books.db\" -x",
         {8, L"D:\\My Books\\books.db", L"", L"", L"\"C:\\Program Files\\Ledger\\ledger.exe\"",
          L"\"D:\\My Books\\books.db\" -x"}},
        {L"/O /BS D:\\x.db C:\\Apps\\ledger.exe -Open", {1, L"", L"", L"", L"D:\\x.db", L"C:\\Apps\\ledger.exe"}},
        // Quotes right after the switch enclose the value alone.
        {L"/OS /BS\"D:\\My Books\\books.db\" /BD\"E:\\Safe Copies\" C:\\Apps\\ledger.exe -x",
         {0, L"D:\\My Books\\books.db", L"E:\\Safe Copies", L"", L"C:\\Apps\\ledger.exe", L"-x"}},
        // No count switch: the simple copy.
        {L"/BSa.db x.exe", {0, L"a.db", L"", L"", L"x.exe", L""}},
        // Switches after the target count; of two equal switches the later one counts.
        {L"x.exe p1 /BSa.db /OC3 p2 /bsb.db -oc4 /ADone /adtwo", {4, L"b.db", L"", L"two", L"x.exe", L"p1 p2"}},
        // Parameters that begin like a switch, in any case, are consumed as that switch.
        {L"x.exe -Open /bdx keep", {1, L"", L"x", L"", L"x.exe", L"keep"}},
        // Letter case is compared upper-cased: the long s (U+017F) upper-cases to S, so "/B\x017F" is "/BS".
        {L"x.exe /B\x017F" L"a.db", {0, L"a.db", L"", L"", L"x.exe", L""}},
        // A tab but no blank: not quoted again.
        {L"\"x.exe\" \"a\tb\"", {0, L"", L"", L"", L"x.exe", L"a\tb"}},
        // Values keep their case and are not trimmed.
        {L"\"/BS  Data.DB \" x", {0, L"  Data.DB ", L"", L"", L"x", L""}},
        // Nothing but switches: no target.
        {L"/OC2 /BSa.db /BD", {2, L"a.db", L"", L"", L"", L""}},
        // A lone "--" before the target ends the switches: the program's own switches reach it.
        {L"/OC2 /BSa.db /BD -- x.exe -o /open -bdir \"-AD q\"",
         {2, L"a.db", L"", L"", L"x.exe", L"-o /open -bdir \"-AD q\""}},
        {L"-- /OC3 -BSb.db", {0, L"", L"", L"", L"/OC3", L"-BSb.db"}},
        // Quotes are dropped by the splitting, so a quoted "--" is the same marker.
        {L"/BSa.db \"--\" -oc4", {0, L"a.db", L"", L"", L"-oc4", L""}},
        {L"-- -- -o", {0, L"", L"", L"", L"--", L"-o"}},
        {L"/OC2 --", {2, L"", L"", L"", L"", L""}},
        // After the target "--" is a parameter like any other, and switches still count.
        {L"x.exe -- -oc4 p", {4, L"", L"", L"", L"x.exe", L"-- p"}},
        // Only a lone "--" is the marker.
        {L"--x -oc4 ---", {4, L"", L"", L"", L"--x", L"---"}},
    };
    for (const auto& c : cases)
        ExpectSame(ParseLaunchArgs(ArgsOf(c.line)), c.expected, c.line);
}

TEST(ParseLaunchArgs, CountOption)
{
    const struct {
        std::wstring arg;
        int count;
    } cases[] = {
        {L"/OS", 0},           {L"/os", 0},        {L"-oS", 0},
        {L"/OSX", 1},          {L"/O", 1},         {L"/OC", 1},
        {L"/OC0", 1},          {L"/OC-4", 1},      {L"/OCabc", 1},
        {L"/O12", 2},          {L"/OC5000", 5000}, {L"/OC2147483647", 2147483647},
        {L"/OC2147483648", 1}, {L"/OC+7", 7},      {L"/OC 5", 1},
        {L"-Open", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLaunchArgs({c.arg, L"x.exe"}).BackupCount, c.count) << c.arg;
}

TEST(ParseLaunchArgs, SwitchWithBlankBeforeItsValue)
{
    const TLaunchArgs a = ParseLaunchArgs(ArgsOf(L"/BS D:\\x.db /BD E:\\h x.exe"));
    EXPECT_EQ(a.BackupSource, L"");
    EXPECT_EQ(a.BackupDest, L"");
    EXPECT_EQ(a.Target, L"D:\\x.db");
    EXPECT_EQ(a.TargetParams, L"E:\\h x.exe");
}

struct ComposeCase {
    TLaunchFields fields;
    std::wstring line;
};

TEST(ComposeLaunchLine, WritesTheLine)
{
    const ComposeCase cases[] = {
        {{false, 5, L"D:\\Ledger\\books.db", L"", L"D:\\Ledger", L"C:\\Apps\\ledger.exe"},
         L"/OC5 /BSD:\\Ledger\\books.db /BD /ADD:\\Ledger C:\\Apps\\ledger.exe"},
        {{true, 8, L"D:\\My Books\\books.db", L"E:\\Safe Copies", L"c:\\apps\\", L"C:\\Apps\\ledger.exe -x"},
         L"/OS /BS\"D:\\My Books\\books.db\" /BD\"E:\\Safe Copies\" C:\\Apps\\ledger.exe -x"},
        // Empty startup folder: no "/AD"; empty target: a space ends the line.
        {{false, 1024, L"", L"", L"", L""}, L"/OC1024 /BS /BD "},
        // Without its final backslash the folder differs from the target's folder part.
        {{false, 3, L"a.db", L"", L"C:\\Apps", L"C:\\Apps\\x.exe"}, L"/OC3 /BSa.db /BD /ADC:\\Apps C:\\Apps\\x.exe"},
        {{false, 3, L"a.db", L"", L"D:\\My Work", L"\"C:\\Program Files\\x.exe\" -p"},
         L"/OC3 /BSa.db /BD /AD\"D:\\My Work\" \"C:\\Program Files\\x.exe\" -p"},
        // A drive's root: the folder part ends at the colon.
        {{false, 2, L"a.db", L"", L"c:", L"C:x.exe"}, L"/OC2 /BSa.db /BD C:x.exe"},
        // A parameter that begins with a switch prefix, in any case, gets "--" before the target.
        {{false, 2, L"a.db", L"", L"", L"C:\\LO\\soffice.exe -o D:\\x.odt"},
         L"/OC2 /BSa.db /BD -- C:\\LO\\soffice.exe -o D:\\x.odt"},
        {{true, 8, L"a.db", L"", L"", L"x.exe /Open"}, L"/OS /BSa.db /BD -- x.exe /Open"},
        {{true, 8, L"a.db", L"", L"", L"x.exe -bdir"}, L"/OS /BSa.db /BD -- x.exe -bdir"},
        {{true, 8, L"a.db", L"", L"", L"x.exe \"-ad q\""}, L"/OS /BSa.db /BD -- x.exe \"-ad q\""},
        // A program whose name reads as a switch or as the marker itself.
        {{true, 8, L"a.db", L"", L"", L"-Odd.exe p"}, L"/OS /BSa.db /BD -- -Odd.exe p"},
        {{true, 8, L"a.db", L"", L"", L"-- p"}, L"/OS /BSa.db /BD -- -- p"},
        // Parameters that only look alike stay without "--".
        {{true, 8, L"a.db", L"", L"", L"x.exe -x /q -- --o /b -a"}, L"/OS /BSa.db /BD x.exe -x /q -- --o /b -a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeLaunchLine(c.fields), c.line);
}

TEST(ComposeLaunchLine, ReadsBackThroughTheLauncher)
{
    const TLaunchFields fields{false,
                               12,
                               L"D:\\My Books\\books.db",
                               L"E:\\Safe Copies",
                               L"D:\\Work Dir",
                               L"\"C:\\Program Files\\x.exe\" -p \"q r\""};
    const TLaunchArgs a = ParseLaunchArgs(ArgsOf(ComposeLaunchLine(fields)));
    ExpectSame(a,
               {12, L"D:\\My Books\\books.db", L"E:\\Safe Copies", L"D:\\Work Dir", L"\"C:\\Program Files\\x.exe\"",
                L"-p \"q r\""},
               L"round trip");

    // The program's own switches come back as its parameters, and the backup values stay.
    const TLaunchFields switches{false, 3, L"a.db", L"h", L"", L"x.exe -o /BDz \"-bs y\" --"};
    const std::wstring line = ComposeLaunchLine(switches);
    ExpectSame(ParseLaunchArgs(ArgsOf(line)), {3, L"a.db", L"h", L"", L"x.exe", L"-o /BDz \"-bs y\" --"}, line);
    const TLoadedFields loaded = ReadLaunchLineForEditor(L"quillet.exe " + line);
    EXPECT_EQ(loaded.target, switches.target);
    EXPECT_EQ(loaded.count, 3);
    EXPECT_EQ(loaded.dest, L"h");
}

// The values a line cannot carry, as the fuzz target's round trip found and skips them: each comes
// back changed. (A tab inside a value that also holds a blank is carried: the value is quoted.)
TEST(ComposeLaunchLine, WhatTheLineCannotCarry)
{
    const ComposeCase cases[] = {
        // A count below 0 (the line says "/OS" for 0, or a number from 1).
        {{false, -5, L"a.db", L"", L"", L"x.exe"}, L"/OC-5 /BSa.db /BD x.exe"},
        // A double quote: the reader drops it, and what follows it is a quoted run.
        {{false, 2, L"D:\\a\"b.db", L"", L"", L"x.exe"}, L"/OC2 /BSD:\\a\"b.db /BD x.exe"},
        // A tab in a path without a blank: written bare, it cuts the path.
        {{false, 2, L"D:\\a\tb.db", L"", L"", L"x.exe"}, L"/OC2 /BSD:\\a\tb.db /BD x.exe"},
        {{false, 2, L"D:\\a b\tc.db", L"", L"", L"x.exe"}, L"/OC2 /BS\"D:\\a b\tc.db\" /BD x.exe"},
        // Parameters come back joined by single blanks; quotes around a word without a blank go.
        {{false, 2, L"a.db", L"", L"", L"\"x.exe\"  -a\t-b "}, L"/OC2 /BSa.db /BD \"x.exe\"  -a\t-b "},
        // A startup folder that is the folder part of the whole Target text is left out.
        {{false, 2, L"a.db", L"", L"x.exe D:\\", L"x.exe D:\\f.txt"}, L"/OC2 /BSa.db /BD x.exe D:\\f.txt"},
    };
    const TLaunchArgs back[] = {
        {1, L"a.db", L"", L"", L"x.exe", L""},
        {2, L"D:\\ab.db /BD x.exe", L"", L"", L"", L""},
        {2, L"D:\\a", L"", L"", L"b.db", L"x.exe"},
        {2, L"D:\\a b\tc.db", L"", L"", L"x.exe", L""},
        {2, L"a.db", L"", L"", L"x.exe", L"-a -b"},
        {2, L"a.db", L"", L"", L"x.exe", L"D:\\f.txt"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ComposeLaunchLine(cases[i].fields), cases[i].line);
        ExpectSame(ParseLaunchArgs(ArgsOf(cases[i].line)), back[i], cases[i].line);
    }
}

struct EditorCase {
    std::wstring command;
    TLoadedFields expected;
};

TEST(ReadLaunchLineForEditor, DiffersFromTheLauncher)
{
    const EditorCase cases[] = {
        // No "/O": the editor shows 8 numbered copies.
        {L"C:\\q\\quillet.exe /BSa.db /BD x.exe -p", {false, 8, L"a.db", L"", L"", L"x.exe -p"}},
        {L"C:\\q\\quillet.exe /os /BSa.db x.exe", {true, 8, L"a.db", L"", L"", L"x.exe"}},
        // The number goes to the spinner as read: not raised to 1, no upper bound here either.
        {L"quillet.exe /OC0 x", {false, 0, L"", L"", L"", L"x"}},
        {L"quillet.exe /OC-4 x", {false, -4, L"", L"", L"", L"x"}},
        {L"quillet.exe /OCabc x", {false, 1, L"", L"", L"", L"x"}},
        {L"quillet.exe /OC5000 x", {false, 5000, L"", L"", L"", L"x"}},
        // A later "/O" replaces the simple choice.
        {L"quillet.exe /OS /OC3 x", {false, 3, L"", L"", L"", L"x"}},
        // A later "/OS" selects the simple copy; the number read before stays for the spinner.
        {L"quillet.exe /OC5 /OS x", {true, 5, L"", L"", L"", L"x"}},
        {L"\"C:\\Program Files\\Quillet\\quillet.exe\" /OC5 \"/BSD:\\My Books\\b.db\" /BD\"E:\\S C\" "
         L"/AD\"D:\\W D\" \"C:\\Program Files\\x.exe\" \"p q\" -r",
         {false, 5, L"D:\\My Books\\b.db", L"E:\\S C", L"D:\\W D", L"\"C:\\Program Files\\x.exe\" \"p q\" -r"}},
        {L"quillet.exe /OC2 /AD", {false, 2, L"", L"", L"", L""}},
        // "--" before the target: the rest goes to the Target field, switches and all; the marker does not.
        {L"quillet.exe /OC2 /BSa.db /BD -- x.exe -o /open \"-bd q\"",
         {false, 2, L"a.db", L"", L"", L"x.exe -o /open \"-bd q\""}},
        {L"quillet.exe -- /BSa.db", {false, 8, L"", L"", L"", L"/BSa.db"}},
        {L"quillet.exe -- -- -o", {false, 8, L"", L"", L"", L"-- -o"}},
        // After the target "--" is a parameter, and switches still count.
        {L"quillet.exe x.exe -- -oc3", {false, 3, L"", L"", L"", L"x.exe --"}},
    };
    for (const auto& c : cases) {
        const TLoadedFields f = ReadLaunchLineForEditor(c.command);
        EXPECT_EQ(f.simple, c.expected.simple) << c.command;
        EXPECT_EQ(f.count, c.expected.count) << c.command;
        EXPECT_EQ(f.source, c.expected.source) << c.command;
        EXPECT_EQ(f.dest, c.expected.dest) << c.command;
        EXPECT_EQ(f.startupFolder, c.expected.startupFolder) << c.command;
        EXPECT_EQ(f.target, c.expected.target) << c.command;
    }
}

TEST(ReadLaunchLineForEditor, ArgumentsPastTheBoundSplit)
{
    const std::wstring longArg(5000, L'p');
    const TLoadedFields f = ReadLaunchLineForEditor(L"quillet.exe x.exe " + longArg);
    EXPECT_EQ(f.target, L"x.exe " + std::wstring(4096, L'p') + L" " + std::wstring(904, L'p'));
}

TEST(PathParts, DefaultStartupFolder)
{
    const struct {
        std::wstring target, folder;
    } cases[] = {
        {L"C:\\Apps\\ledger.exe", L"C:\\Apps"},
        {L"C:\\ledger.exe", L"C:"},
        {L"\"C:\\Program Files\\Ledger\\ledger.exe\"", L"C:\\Program Files\\Ledger"},
        {L"ledger.exe", L""},
        {L"", L""},
        {L"D:ledger.exe", L"D:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultStartupFolder(c.target), c.folder) << c.target;

    // The folder of a target read from a launch line with a blank in its path carries no quote.
    const TLaunchArgs a = ParseLaunchArgs(ArgsOf(L"/BSa.db \"C:\\My Apps\\x.exe\""));
    EXPECT_EQ(DefaultStartupFolder(a.Target), L"C:\\My Apps");
}

} // namespace
} // namespace quillet
