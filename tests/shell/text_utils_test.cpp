#include "shell/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(Trim, DropsCodesUpToTheBlankFromBothEndsOnly)
{
    const struct {
        std::wstring text, trimmed;
    } cases[] = {
        {L"  a b  ", L"a b"},
        {L"\t\r\n\x01x\x1F ", L"x"},
        {std::wstring(L"\0a\0", 3), L"a"},
        // Code 33 and above stay, the no-break space too.
        {L"!a!", L"!a!"},
        {L"\x00A0" L"a\x00A0", L"\x00A0" L"a\x00A0"},
        {L"   ", L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(c.text), c.trimmed);
}

TEST(TextCase, MapsLettersBeyondAscii)
{
    EXPECT_EQ(LowerCaseText(L"C:\\\x00C4PFEL\\Z"), L"c:\\\x00E4pfel\\z");
    EXPECT_EQ(UpperCaseText(L"\x00E4s"), L"\x00C4S");
    EXPECT_EQ(LowerCaseText(L""), L"");
    EXPECT_TRUE(SameTextIgnoringCase(L"C:\\APPS\\\x00C4", L"c:\\apps\\\x00E4"));
    EXPECT_FALSE(SameTextIgnoringCase(L"C:\\Apps", L"C:\\Apps\\"));
    EXPECT_FALSE(SameTextIgnoringCase(L"a", L""));
}

TEST(TextCase, AsciiCaseIgnoresOnlyTheLettersAToZ)
{
    EXPECT_TRUE(SameTextIgnoringAsciiCase(L"C:\\Data\\Copies", L"c:\\DATA\\copies"));
    EXPECT_TRUE(SameTextIgnoringAsciiCase(L"", L""));
    // Letters beyond ASCII count as different in another case; so do the characters next to A and Z.
    EXPECT_FALSE(SameTextIgnoringAsciiCase(L"C:\\\x00C4pfel", L"C:\\\x00E4pfel"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase(L"@[", L"`{"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase(L"C:\\a", L"C:\\a\\"));
}

} // namespace
} // namespace quillet
