// Which face the arguments choose: only one argument naming an existing shortcut file opens the editor.
#include "launcher/start_mode.h"

#include <gtest/gtest.h>

#include <set>

namespace quillet {
namespace {

TEST(StartMode, OnlyOneExistingShortcutFileOpensTheEditor)
{
    const std::set<std::wstring> files = {L"C:\\Links\\Books.lnk", L"C:\\Links\\Upper.LNK", L"C:\\notes.txt",
                                          L"C:\\Links\\a.lnk.bak"};
    const auto isFile = [&](const std::wstring& path) { return files.count(path) > 0; };
    struct Case {
        std::vector<std::wstring> args;
        std::wstring expected;
    };
    const Case cases[] = {
        {{L"C:\\Links\\Books.lnk"}, L"C:\\Links\\Books.lnk"},
        {{L"C:\\Links\\Upper.LNK"}, L"C:\\Links\\Upper.LNK"},
        {{}, L""},
        {{L"C:\\Links\\Gone.lnk"}, L""},              // no such file: a launch line
        {{L"C:\\notes.txt"}, L""},                    // not a shortcut
        {{L"C:\\Links\\a.lnk.bak"}, L""},             // only the last extension counts
        {{L"C:\\Links\\Books.lnk", L"-x"}, L""},      // two arguments: a launch line
        {{L"/OC8", L"/BSC:\\Links\\Books.lnk"}, L""}, // a launch line naming a shortcut as data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : std::to_string(c.args.size()) + " arguments");
        EXPECT_EQ(ShortcutToEdit(c.args, isFile), c.expected);
    }
}

} // namespace
} // namespace quillet
