#include "../file_fixture.h"
#include "launcher/launch_journal_win.h"
#include "launcher/launch_win.h"
#include "shell/shell_execute.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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

// What a message box shown on this thread looked like; the hook closes it with OK.
struct TBoxSeen {
    int count = 0;
    std::wstring text, caption;
    bool owned = false, cancelButton = false, icon = false;
};
TBoxSeen boxSeen;
HHOOK boxHook = nullptr;

// A box without an icon style has no icon picture: its icon static is missing or holds none.
BOOL CALLBACK NoteIcon(HWND child, LPARAM)
{
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        boxSeen.icon = true;
    return TRUE;
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            ++boxSeen.count;
            wchar_t buffer[512] = {};
            GetWindowTextW(box, buffer, 512);
            boxSeen.caption = buffer;
            GetDlgItemTextW(box, 0xFFFF, buffer, 512);
            boxSeen.text = buffer;
            boxSeen.owned = GetWindow(box, GW_OWNER) != nullptr;
            boxSeen.cancelButton = GetDlgItem(box, IDCANCEL) != nullptr;
            EnumChildWindows(box, NoteIcon, 0);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

class RunGuardedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boxSeen = {};
        boxHook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
        ASSERT_NE(boxHook, nullptr);
    }
    void TearDown() override { UnhookWindowsHookEx(boxHook); }
};

TEST_F(RunGuardedTest, StandardExceptionEndsTheStepsInOneBox)
{
    bool after = false;
    RunGuarded([&] {
        throw std::runtime_error("Cannot read the launch line: \xC3\xBC");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(boxSeen.count, 1);
    EXPECT_EQ(boxSeen.caption, L"Quillet");
    EXPECT_EQ(boxSeen.text, L"Cannot read the launch line: \x00FC");
    EXPECT_FALSE(boxSeen.owned);
    // Style 0: OK alone, no icon.
    EXPECT_FALSE(boxSeen.cancelButton);
    EXPECT_FALSE(boxSeen.icon);
}

TEST_F(RunGuardedTest, QuietStepsShowNothing)
{
    bool ran = false;
    RunGuarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(boxSeen.count, 0);
}

TEST_F(RunGuardedTest, OtherExceptionsPassThrough)
{
    EXPECT_THROW(RunGuarded([] { throw 42; }), int);
    EXPECT_EQ(boxSeen.count, 0);
}

// A destination on a share that does not answer: every call that reaches it fails with a network
// error (each could wait out the network's timeout on Windows) and is counted.
std::wstring offlinePlace;
int offlineCalls = 0;
DWORD offlineError = ERROR_BAD_NETPATH;

bool ReachesOfflinePlace(LPCWSTR path)
{
    return std::wstring(path).rfind(offlinePlace, 0) == 0;
}

DWORD WINAPI OfflineAttributes(LPCWSTR path)
{
    if (!ReachesOfflinePlace(path))
        return GetFileAttributesW(path);
    ++offlineCalls;
    SetLastError(offlineError);
    return INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI OfflineFreeSpace(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                             PULARGE_INTEGER totalFree)
{
    if (!ReachesOfflinePlace(folder))
        return GetDiskFreeSpaceExW(folder, freeToCaller, total, totalFree);
    ++offlineCalls;
    SetLastError(offlineError);
    return FALSE;
}

// The store's steps before the start, counted: at a place that does not answer, none may come.
int storeCalls = 0;

bool CountedCapture(TBackupInProgress& backup, const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    ++storeCalls;
    return CaptureCopy(backup, dataFile, backupCount, dest);
}

bool CountedHoldsDataFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest)
{
    ++storeCalls;
    return NewestCopyHoldsDataFile(dataFile, backupCount, dest);
}

// Before the program starts, a destination that does not answer costs one call: the copy counts as
// failed with the network's reason, and nothing more is asked of that place (no walk up its folders, no
// creation, no listing, no copy), nor after the start: the notice says nothing of copies it did not see.
TEST(OfflineDestination, OneCallBeforeTheStartDecides)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + UniqueName(L"quillet-offline-");
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    const std::wstring local = root + L"\\local";
    ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr));
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    WriteAll(root + L"\\books.db", "ledger data");

    const struct {
        const char* what;
        std::wstring dest;   // the destination on the launch line
        std::wstring copies; // the folder the copies go to
        int count;
        DWORD error;
    } cases[] = {
        {"numbered copies three levels below the share", root + L"\\share\\Ledger\\History", root + L"\\share", 3,
         ERROR_BAD_NETPATH},
        {"the .bak in a destination that is there", root + L"\\share", root + L"\\share", 0, ERROR_BAD_NETPATH},
        // A cloud folder whose provider has no network (ERROR_CLOUD_FILE_NETWORK_UNAVAILABLE).
        {"a cloud folder offline", root + L"\\share\\OneDrive", root + L"\\share", 3, 388},
    };
    ASSERT_TRUE(CreateDirectoryW((root + L"\\share").c_str(), nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        offlinePlace = c.copies;
        offlineError = c.error;
        offlineCalls = 0;
        storeCalls = 0;
        DeleteFileW((local + L"\\Quillet\\launches.log").c_str());
        std::vector<TNotice> notices;
        RunUnattended(
            {L"/OC" + std::to_wstring(c.count), L"/BS" + root + L"\\books.db", L"/BD" + c.dest},
            [&notices](const TNotice& n) { notices.push_back(n); },
            TPreStartCalls{TRoomCalls{OfflineAttributes, OfflineFreeSpace}, CountedCapture, CountedHoldsDataFile});
        EXPECT_EQ(offlineCalls, 1);
        EXPECT_EQ(storeCalls, 0);
        // The real place was never written: the launch asked nothing more of it.
        EXPECT_EQ(Names(root + L"\\share"), std::vector<std::wstring>{});
        // The system's text, or the code where this system has none (Wine has no cloud files).
        std::wstring why = SysErrorMessage(c.error);
        if (why.empty())
            why = L"error " + std::to_wstring(c.error);
        const std::string journal = ReadAll(local + L"\\Quillet\\launches.log");
        EXPECT_NE(journal.find("| no copy, not started |"), std::string::npos) << journal;
        EXPECT_NE(journal.find("| no copy: " + std::string(why.begin(), why.end()) + " |"), std::string::npos)
            << journal;
        // The line names no target: the shell's reason as the test gets it for the same request.
        ASSERT_FALSE(ShellExecuteFile(L"", L"", L"", SW_SHOW));
        const std::wstring notStarted = SysErrorMessage(GetLastError());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, L"Quillet: The program");
        EXPECT_EQ(notices[0].text,
                  L"The program could not be started: " + notStarted + L"\nNo copy of books.db was made: " + why);
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    RemoveTree(root);
}

TEST(Journal, ALineCutShortByAPowerCutCostsThatLineAlone)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + UniqueName(L"journal") + L".log";
    const std::string whole = "2026-12-17 16:20:30 | ok | data C:\\Ledger\\books.db | copy C:\\x.~1~\r\n";
    const std::string next = "2026-12-17 16:20:31 | ok | data C:\\Ledger\\books.db | no copy: unchanged\r\n";
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty", "", next},
        {"whole lines", whole, whole + next},
        {"a fragment", whole + "2026-12-17 16:20:30 | ok | data C:\\boo",
         whole + "2026-12-17 16:20:30 | ok | data C:\\boo\r\n" + next},
        {"zero bytes", whole + std::string(40, '\0'), whole + std::string(40, '\0') + "\r\n" + next},
        {"a line without its line feed", whole + "2026\r", whole + "2026\r\r\n" + next},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.before);
        EXPECT_TRUE(AppendToJournal(path, next, kJournalLimit)) << c.what;
        EXPECT_EQ(ReadAll(path), c.after) << c.what;
    }
    DeleteFileW(path.c_str());
}

// The launching thread fails critical errors at once (no "There is no disk in the drive" box holds the
// launch) and is in the apartment ShellExecuteEx asks for; both end with the launch.
bool noBoxesDuringLaunch = false;
HRESULT comDuringLaunch = S_OK;

bool ObservingCapture(TBackupInProgress& backup, const std::wstring& dataFile, int backupCount,
                      const std::wstring& dest)
{
    noBoxesDuringLaunch = (GetThreadErrorMode() & SEM_FAILCRITICALERRORS) != 0;
    // A multithreaded apartment is refused on a thread that is in a single-threaded one already.
    comDuringLaunch = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(comDuringLaunch))
        CoUninitialize();
    return CaptureCopy(backup, dataFile, backupCount, dest);
}

TEST(LaunchThread, NoCriticalErrorBoxAndTheApartmentTheShellAsksFor)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + UniqueName(L"quillet-thread-");
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    SetEnvironmentVariableW(L"LOCALAPPDATA", root.c_str());
    WriteAll(root + L"\\books.db", "ledger data");
    const UINT before = GetThreadErrorMode();
    ASSERT_FALSE(before & SEM_FAILCRITICALERRORS);
    RunUnattended(
        {L"/OC3", L"/BS" + root + L"\\books.db", L"/BD"}, [](const TNotice&) {},
        TPreStartCalls{TRoomCalls{}, ObservingCapture, NewestCopyHoldsDataFile});
    EXPECT_TRUE(noBoxesDuringLaunch);
    EXPECT_EQ(comDuringLaunch, RPC_E_CHANGED_MODE);
    // The thread is given back as it was.
    EXPECT_EQ(GetThreadErrorMode(), before);
    const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_TRUE(SUCCEEDED(after)) << std::hex << after;
    if (SUCCEEDED(after))
        CoUninitialize();
    EXPECT_TRUE(Exists(root + L"\\__history\\books.db.~1~"));
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    RemoveTree(root);
}

} // namespace
} // namespace quillet
