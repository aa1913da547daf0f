#include "launcher/launch_win.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(WideFromExceptionText, Utf8ElseAnsi)
{
    EXPECT_EQ(WideFromExceptionText(""), L"");
    EXPECT_EQ(WideFromExceptionText("bad allocation"), L"bad allocation");
    EXPECT_EQ(WideFromExceptionText("Gr\xC3\xB6\xC3\x9F"
                                    "e \xE2\x82\xAC"),
              L"Gr\x00F6\x00DF"
              L"e \x20AC");

    // Not UTF-8: read in the ANSI code page, whatever that maps the byte to.
    const char ansi[] = "Gr\xF6\xDF"
                        "e";
    wchar_t expected[16] = {};
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, expected, 16);
    EXPECT_EQ(WideFromExceptionText(ansi), expected);
    EXPECT_EQ(WideFromExceptionText(ansi).size(), 5u);
}

} // namespace
} // namespace quillet
