/*
 * Tests the command-line helpers: quoting a value, splitting text into tokens, and taking the
 * parameters that follow the program. The splitting cases pin one rule for both readers. A quote
 * opens or closes a run in which blanks are kept, and a backslash never escapes a quote. A pair of
 * quotes with nothing between them yields no token. Any control character separates tokens, and an
 * embedded NUL ends the text. The bounded reader cuts unquoted text at 4096 characters.
 */
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// The loop stops at the first empty token. ReadCmdToken already skips bare quote pairs (see the
// "\"\" \"\" x" case), so an empty return here only means the text is used up.
std::vector<std::wstring> SplitAll(std::wstring_view text)
{
    std::vector<std::wstring> tokens;
    std::size_t pos = 0;
    for (;;) {
        // pos is passed by reference and advanced past each token, so the calls must run in order.
        std::wstring token = ReadCmdToken(text, pos);
        if (token.empty())
            return tokens;
        tokens.push_back(token);
    }
}

struct QuoteCase {
    std::wstring value;
    wchar_t quote;
    std::wstring expected;
};

// Inner quote characters are doubled before enclosing: "it's" with ' becomes 'it''s', and "'abc"
// becomes '''abc'. A value already starting and ending with the quote is kept as it is, as is a
// lone quote character.
TEST(QuoteIfNeeded, EnclosesUnlessEmptyOrAlreadyEnclosed)
{
    const QuoteCase cases[] = {
        {L"", L'"', L""},
        {L"\"C:\\Program Files\\x.exe\"", L'"', L"\"C:\\Program Files\\x.exe\""},
        {L"\"", L'"', L"\""},
        {L"C:\\Program Files\\x.exe", L'"', L"\"C:\\Program Files\\x.exe\""},
        {L"it's", L'\'', L"'it''s'"},
        {L"'abc", L'\'', L"'''abc'"},
        {L"a \"b\" c", L'"', L"\"a \"\"b\"\" c\""},
        {L"x", L'"', L"\"x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfNeeded(c.value, c.quote), c.expected) << "value: " << c.value;
}

// Only a space triggers quoting, after which inner quotes are doubled as in QuoteIfNeeded; a tab
// or a bare quote leaves the value untouched.
TEST(QuoteIfBlank, QuotesOnlyValuesWithABlank)
{
    const struct {
        std::wstring value, expected;
    } cases[] = {
        {L"C:\\Apps\\x.exe", L"C:\\Apps\\x.exe"},
        {L"C:\\My Apps\\x.exe", L"\"C:\\My Apps\\x.exe\""},
        {L"\"C:\\My Apps\\x.exe\"", L"\"C:\\My Apps\\x.exe\""},
        {L"a \"b\"", L"\"a \"\"b\"\"\""},
        // A tab is no blank here; a quote without a blank stays bare.
        {L"a\tb", L"a\tb"},
        {L"say\"hi", L"say\"hi"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfBlank(c.value), c.expected) << "value: " << c.value;
}

struct SplitCase {
    std::wstring text;
    std::vector<std::wstring> tokens;
};

// "a\"b c\"d" gives "ab cd", because a run may open mid-token. "\"C:\\x y" has no closing quote,
// so the run lasts to the end. The wstring built with length 7 carries a NUL that stops reading
// after "b".
TEST(ReadCmdToken, SplitsByTheOneRule)
{
    const SplitCase cases[] = {
        {L"\"a\"\"b\"", {L"ab"}},
        {L"C:\\Tools\\x.exe -a \"b c\"", {L"C:\\Tools\\x.exe", L"-a", L"b c"}},
        {L"\"C:\\Program Files\\x.exe\"   -a", {L"C:\\Program Files\\x.exe", L"-a"}},
        {L"a\"b c\"d", {L"ab cd"}},
        {L"\"C:\\My Dir\\\" -a", {L"C:\\My Dir\\", L"-a"}},
        {L"\"\" \"\" x", {L"x"}},
        {L"a\tb\r\nc\x01"
         L"d",
         {L"a", L"b", L"c", L"d"}},
        {L"\"C:\\x y", {L"C:\\x y"}},
        {L"", {}},
        {L"   \t ", {}},
        {L"\"", {}},
        {L"x \"\"", {L"x"}},
        {L"x \"\"\"\" y", {L"x", L"y"}},
        {L"\x00e9t\x00e9 \x4e2d\x6587", {L"\x00e9t\x00e9", L"\x4e2d\x6587"}},
        {std::wstring(L"a b\0c d", 7), {L"a", L"b"}},
        {L"/BS\"D:\\My Books\\books.db\" \"/BSD:\\My Books\\books.db\"",
         {L"/BSD:\\My Books\\books.db", L"/BSD:\\My Books\\books.db"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAll(c.text), c.tokens) << "text: " << c.text;
}

// The position is left on the separator after the token. Worked through "  ab \"c d\"e  f": "ab"
// ends at index 4, and "c de" ends at index 11, the space after e. Once the text is used up, every
// further call returns empty.
TEST(ReadCmdToken, PositionStopsAtTheSeparatorAfterTheToken)
{
    const std::wstring text = L"  ab \"c d\"e  f";
    std::size_t pos = 0;
    EXPECT_EQ(ReadCmdToken(text, pos), L"ab");
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(ReadCmdToken(text, pos), L"c de");
    EXPECT_EQ(pos, 11u);
    EXPECT_EQ(ReadCmdToken(text, pos), L"f");
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(ReadCmdToken(text, pos), L"");
    EXPECT_EQ(ReadCmdToken(text, pos), L"");
}

// 5000 x's split into 4096 and 904, with pos stopping mid-run at 4096. CmdParamCount uses the same
// bound, so "p " plus this text counts three parameters: 4096 x's, 904 x's, y.
TEST(ReadCmdToken, UnquotedTokenEndsAtTheBound)
{
    const std::wstring text = std::wstring(5000, L'x') + L" y";
    std::size_t pos = 0;
    EXPECT_EQ(ReadCmdToken(text, pos), std::wstring(4096, L'x'));
    EXPECT_EQ(pos, 4096u);
    EXPECT_EQ(ReadCmdToken(text, pos), std::wstring(904, L'x'));
    EXPECT_EQ(ReadCmdToken(text, pos), L"y");
    EXPECT_EQ(CmdParamCount(L"p " + text), 3);
}

TEST(ReadCmdToken, QuotedRunIsReadWholePastTheBound)
{
    const std::wstring longRun = std::wstring(3000, L'a') + L' ' + std::wstring(3000, L'b');
    std::size_t pos = 0;
    const std::wstring text = L"\"" + longRun + L"\"tail next";
    // The run carries the token past the bound; the bound then stops the unquoted tail at once.
    EXPECT_EQ(ReadCmdToken(text, pos), longRun);
    EXPECT_EQ(ReadCmdToken(text, pos), L"tail");
    EXPECT_EQ(ReadCmdToken(text, pos), L"next");

    // A run that opens just below the bound and never closes still ends at the end of the text.
    const std::wstring open = std::wstring(4095, L'c') + L"\"" + std::wstring(100, L'd') + L" e";
    pos = 0;
    // The space and e belong to the token, because the run opened just before the bound never
    // closes.
    EXPECT_EQ(ReadCmdToken(open, pos), std::wstring(4095, L'c') + std::wstring(100, L'd') + L" e");
    EXPECT_EQ(pos, open.size());
}

TEST(ReadCmdTokenUnbounded, ReadsAnyLength)
{
    const std::wstring text = std::wstring(10000, L'z') + L" /OS";
    std::size_t pos = 0;
    EXPECT_EQ(ReadCmdTokenUnbounded(text, pos), std::wstring(10000, L'z'));
    EXPECT_EQ(ReadCmdTokenUnbounded(text, pos), L"/OS");
    EXPECT_EQ(ReadCmdTokenUnbounded(text, pos), L"");

    // Otherwise the same rule: backslash before a quote is no escape, empty pairs are dropped.
    pos = 0;
    const std::wstring rule = L"\"C:\\My Dir\\\" \"\" \"a\"\"b\"";
    EXPECT_EQ(ReadCmdTokenUnbounded(rule, pos), L"C:\\My Dir\\");
    EXPECT_EQ(ReadCmdTokenUnbounded(rule, pos), L"ab");
    EXPECT_EQ(ReadCmdTokenUnbounded(rule, pos), L"");
}

struct ParamCase {
    std::wstring text;
    int count;
    std::wstring paramsText;
};

// CmdParamsText returns the raw text after the program token, with leading spaces skipped but a
// tab kept ("\t-a  b"). Quotes are left in place. "x.exe \"\" y" counts one parameter, since the
// empty pair is no token.
TEST(CmdParams, CountAndParameterPart)
{
    const ParamCase cases[] = {
        {L"C:\\Tools\\x.exe -a \"b c\"", 2, L"-a \"b c\""},
        {L"\"C:\\Program Files\\x.exe\"   -a", 1, L"-a"},
        {L"x.exe", 0, L""},
        {L"\"x.exe\"", 0, L""},
        {L"", 0, L""},
        {L"x.exe\t-a  b", 2, L"\t-a  b"},
        {L"x.exe   \"p q\"  -R ", 2, L"\"p q\"  -R "},
        {L"x.exe \"\" y", 1, L"\"\" y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CmdParamCount(c.text), c.count) << "text: " << c.text;
        EXPECT_EQ(CmdParamsText(c.text), c.paramsText) << "text: " << c.text;
    }
}

// Index 0 is the program; indices past the end and negative ones give empty. Bare quote pairs are
// skipped before counting.
TEST(CmdParams, NthToken)
{
    const std::wstring text = L"\"C:\\Program Files\\x.exe\" -a \"b c\"";
    EXPECT_EQ(CmdParamStr(text, 0), L"C:\\Program Files\\x.exe");
    EXPECT_EQ(CmdParamStr(text, 1), L"-a");
    EXPECT_EQ(CmdParamStr(text, 2), L"b c");
    EXPECT_EQ(CmdParamStr(text, 3), L"");
    EXPECT_EQ(CmdParamStr(text, 100), L"");
    EXPECT_EQ(CmdParamStr(text, -1), L"");
    EXPECT_EQ(CmdParamStr(L"\"\" \"\" x", 0), L"x");
    EXPECT_EQ(CmdParamStr(L"", 0), L"");
}

// Traced: "say \"hi\"" quotes to "\"say \"\"hi\"\"\"". Each doubled quote closes and reopens the
// run, so splitting yields "say hi".
TEST(CmdParams, QuotingThenSplittingLosesInnerQuotes)
{
    const std::wstring value = L"say \"hi\"";
    EXPECT_EQ(CmdParamStr(L"p " + QuoteIfNeeded(value), 1), L"say hi");
    const std::wstring plain = L"C:\\Program Files\\x.exe";
    EXPECT_EQ(CmdParamStr(QuoteIfNeeded(plain), 0), plain);
}

} // namespace
} // namespace quillet
