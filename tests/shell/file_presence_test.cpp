#include "shell/file_presence.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include "../file_fixture.h"

#include <windows.h>
#endif

namespace quillet {
namespace {

TEST(FilePresence, ErrorRule)
{
    const struct {
        std::uint32_t error;
        bool rootThere;
        TPresence presence;
    } cases[] = {
        {2, true, TPresence::Missing},       // file not found
        {2, false, TPresence::Unreachable},  // in the root of a drive that is not there (Wine's answer)
        {3, true, TPresence::Missing},       // path not found on a drive that is there
        {3, false, TPresence::Unreachable},  // an unplugged stick, an unmapped letter
        {5, true, TPresence::Unreachable},   // access denied
        {21, true, TPresence::Unreachable},  // device not ready
        {53, false, TPresence::Unreachable}, // bad network path
        {67, false, TPresence::Unreachable}, // bad network name
        {64, true, TPresence::Unreachable},  // network name deleted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(PresenceOfError(c.error, c.rootThere), c.presence);
    }
}

// The errors after which a place is asked nothing more: it does not answer at all.
TEST(FilePresence, OfflineErrors)
{
    // Not ready, network paths and shares gone, the network busy or not answering, a drive without its
    // medium, a device unplugged, a mapped drive whose connection is down.
    for (std::uint32_t error : {21u, 53u, 54u, 58u, 64u, 67u, 121u, 1112u, 1167u, 1201u, 1203u, 1231u, 1232u, 2250u})
        EXPECT_TRUE(IsOfflineError(error)) << error;
    // A cloud file whose provider is not running, has no network or does not answer in time.
    for (std::uint32_t error : {362u, 388u, 389u, 404u, 426u, 475u})
        EXPECT_TRUE(IsOfflineError(error)) << error;
    // Missing, refused or in use: the place answered.
    for (std::uint32_t error : {0u, 2u, 3u, 5u, 32u, 112u, 183u})
        EXPECT_FALSE(IsOfflineError(error)) << error;
}

TEST(FilePresence, Root)
{
    const struct {
        std::wstring path, root;
    } cases[] = {
        {L"C:\\Ledger\\books.db", L"C:\\"},
        {L"d:", L"d:\\"},
        {L"\\\\srv\\share\\a\\b.db", L"\\\\srv\\share\\"},
        {L"\\\\srv\\share", L"\\\\srv\\share\\"},
        {L"//srv/share/b.db", L"\\\\srv\\share\\"},
        {L"\\\\?\\C:\\a\\b", L"C:\\"},
        {L"\\\\?\\UNC\\srv\\share\\a", L"\\\\srv\\share\\"},
        {L"\\\\srv", L""},
        {L"\\\\srv\\\\x", L""},
        {L"books.db", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PresenceRoot(c.path), c.root);
    }
}

#ifdef _WIN32
// A drive letter no volume answers to, as an unplugged stick leaves behind.
std::wstring UnmappedDrive()
{
    const DWORD drives = GetLogicalDrives();
    for (int i = 25; i >= 3; --i)
        if (!(drives & (1u << i)))
            return std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    return {};
}

TEST(FilePresence, ProbeUnderTheSystem)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + UniqueName(L"presence");
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring file = dir + L"\\books.db";
    WriteAll(file, "data");
    EXPECT_EQ(ProbePath(file).presence, TPresence::File);
    EXPECT_EQ(ProbePath(dir).presence, TPresence::Folder);
    EXPECT_EQ(ProbePath(dir + L"\\gone.db").presence, TPresence::Missing);
    EXPECT_EQ(ProbePath(dir + L"\\no folder\\gone.db").presence, TPresence::Missing);
    RemoveTree(dir);

    const std::wstring drive = UnmappedDrive();
    ASSERT_FALSE(drive.empty());
    const TPresenceResult unplugged = ProbePath(drive + L"Ledger\\books.db");
    EXPECT_EQ(unplugged.presence, TPresence::Unreachable);
    EXPECT_NE(unplugged.error, 0u);
    // A file right in the root of a drive that is not there (Wine answers "file not found" here).
    const TPresenceResult inRoot = ProbePath(drive + L"books.db");
    EXPECT_EQ(inRoot.presence, TPresence::Unreachable);
    EXPECT_NE(inRoot.error, 0u);
    // The root of a drive that is there still tells a missing file.
    EXPECT_EQ(ProbePath(std::wstring(temp).substr(0, 3) + UniqueName(L"gone") + L".db").presence, TPresence::Missing);
}
#endif

} // namespace
} // namespace quillet
