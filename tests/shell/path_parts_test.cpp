/*
 * Tests the pure string helpers that split and adjust paths. Only a backslash separates parts; a
 * drive colon also bounds a file name, and a slash is ordinary text. ParentFolder is the folder
 * part with one final backslash removed. For example, "C:\\ledger.exe" gives folder "C:\\" and
 * parent "C:".
 */
#include "shell/path_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(PathParts, FolderNameAndParent)
{
    // "\\a" gives folder "\\" and parent "", since dropping the one backslash leaves nothing.
    // "C:ledger.exe" gives "C:" for both, as there is no backslash to drop.
    const struct {
        std::wstring path, folder, name, parent;
    } cases[] = {
        {L"C:\\Apps\\ledger.exe", L"C:\\Apps\\", L"ledger.exe", L"C:\\Apps"},
        {L"C:\\ledger.exe", L"C:\\", L"ledger.exe", L"C:"},
        {L"C:ledger.exe", L"C:", L"ledger.exe", L"C:"},
        {L"ledger.exe", L"", L"ledger.exe", L""},
        {L"C:\\Apps\\", L"C:\\Apps\\", L"", L"C:\\Apps"},
        {L"\\\\srv\\share\\a.db", L"\\\\srv\\share\\", L"a.db", L"\\\\srv\\share"},
        {L"\\a", L"\\", L"a", L""},
        // Only one final backslash goes.
        {L"C:\\a\\\\b", L"C:\\a\\\\", L"b", L"C:\\a\\"},
        // A slash is no separator here.
        {L"C:/a/b.db", L"C:", L"/a/b.db", L"C:"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ParentFolder(c.path), c.parent);
    }
}

// A backslash is added only when missing, so an empty folder becomes a lone backslash.
TEST(PathParts, FinalBackslash)
{
    EXPECT_EQ(WithFinalBackslash(L"E:\\copies"), L"E:\\copies\\");
    EXPECT_EQ(WithFinalBackslash(L"E:\\copies\\"), L"E:\\copies\\");
    EXPECT_EQ(WithFinalBackslash(L"E:"), L"E:\\");
    EXPECT_EQ(WithFinalBackslash(L""), L"\\");
}

// Only a bare letter plus colon gets its backslash. "1:" is not a drive letter, and "C:Apps" is
// left drive-relative.
TEST(PathParts, ABareDriveAsStartupFolderIsItsRoot)
{
    const struct {
        std::wstring folder, current;
    } cases[] = {
        {L"C:", L"C:\\"},
        {L"z:", L"z:\\"},
        {L"C:\\", L"C:\\"},
        {L"C:\\Apps", L"C:\\Apps"},
        {L"C:Apps", L"C:Apps"},
        {L"1:", L"1:"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderToMakeCurrent(c.folder), c.current) << c.folder;
}

// A backslash is inserted after the colon of a letter drive unless one is already there. A slash
// after the colon also leaves the path unchanged, and "1:x" is no drive.
TEST(PathParts, AFolderOnADriveWithoutItsRootIsTakenFromTheRoot)
{
    const struct {
        std::wstring folder, rooted;
    } cases[] = {
        {L"E:", L"E:\\"},
        {L"e:Copies", L"e:\\Copies"},
        {L"E:Copies\\Ledger", L"E:\\Copies\\Ledger"},
        {L"E:\\Copies", L"E:\\Copies"},
        {L"E:/Copies", L"E:/Copies"},
        {L"Copies", L"Copies"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"1:x", L"1:x"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DriveRooted(c.folder), c.rooted) << c.folder;
}

// Only the last dot after the final backslash or colon counts. "D:\\dir.lnk\\file" has no
// extension, and "trailing." gives "." and "trailing".
TEST(PathParts, ExtensionIsTheLastDotOfTheFileName)
{
    const struct {
        std::wstring path, extension, without;
    } cases[] = {
        {L"D:\\a.b.lnk", L".lnk", L"D:\\a.b"},
        {L"D:\\Budget.LNK", L".LNK", L"D:\\Budget"},
        {L"D:\\dir.lnk\\file", L"", L"D:\\dir.lnk\\file"},
        {L"C:x.y", L".y", L"C:x"},
        {L"D:.\\x", L"", L"D:.\\x"},
        {L"noext", L"", L"noext"},
        {L"trailing.", L".", L"trailing"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExtension(c.path), c.extension);
        EXPECT_EQ(WithoutExtension(c.path), c.without);
    }
}

} // namespace
} // namespace quillet
