// Environment expansion, special folders and the folder picker, under Wine with a real display.
#include "shell/shell_folders.h"

#include "shell/item_dialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <filesystem>
#include <shlobj.h>

namespace fs = std::filesystem;
using namespace quillet;

namespace {

// A fresh folder in the temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t parent[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, parent);
        path_ = std::wstring(parent) + L"quillet-folders-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter_++);
        fs::create_directories(fs::path(path_));
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(fs::path(path_), ec);
    }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    static inline int counter_ = 0;
};

TEST(ExpandEnvStrings, ReplacesDefinedReferencesOnly)
{
    const std::wstring longValue(5000, L'λ');
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLET_TEST_VALUE", L"Ωμέγα Щ 値"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"QUILLET_TEST_LONG", longValue.c_str()));
    SetEnvironmentVariableW(L"QUILLET_TEST_UNDEFINED", nullptr);
    struct Case {
        std::wstring text, expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"plain text", L"plain text"},
        {L"%QUILLET_TEST_UNDEFINED%\\data.txt", L"%QUILLET_TEST_UNDEFINED%\\data.txt"},
        {L"C:\\%QUILLET_TEST_VALUE%\\x", L"C:\\Ωμέγα Щ 値\\x"},
        {L"%QUILLET_TEST_VALUE%%QUILLET_TEST_UNDEFINED%", L"Ωμέγα Щ 値%QUILLET_TEST_UNDEFINED%"},
        {L"[%QUILLET_TEST_LONG%]", L"[" + longValue + L"]"},
        {L"100%", L"100%"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ExpandEnvStrings(c.text) == c.expected) << "text of " << c.text.size() << " characters";
    SetEnvironmentVariableW(L"QUILLET_TEST_VALUE", nullptr);
    SetEnvironmentVariableW(L"QUILLET_TEST_LONG", nullptr);
}

TEST(SpecialFolders, ExistingFoldersEndWithOneBackslash)
{
    const std::wstring paths[] = {GetAppDataPath(), GetSpecialFolderPath(CSIDL_APPDATA),
                                  GetSpecialFolderPath(CSIDL_PROGRAMS), GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS)};
    for (const std::wstring& path : paths) {
        ASSERT_GE(path.size(), 4u);
        EXPECT_EQ(path.back(), L'\\');
        EXPECT_NE(path[path.size() - 2], L'\\');
        EXPECT_TRUE(fs::is_directory(fs::path(path))) << fs::path(path).string();
    }
}

// The folders the shell names, found from the environment the system sets up for the user instead.
std::wstring FromEnvironment(const wchar_t* name, const wchar_t* rest)
{
    wchar_t value[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(name, value, MAX_PATH))
        return {};
    return std::wstring(value) + rest;
}

TEST(SpecialFolders, AreTheUsersAndTheCommonFolders)
{
    const std::wstring appData = FromEnvironment(L"APPDATA", L"\\");
    ASSERT_NE(appData, L"\\");
    EXPECT_EQ(GetAppDataPath(), appData);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), appData);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROGRAMS), appData + L"Microsoft\\Windows\\Start Menu\\Programs\\");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_PROGRAMS),
              FromEnvironment(L"ProgramData", L"\\Microsoft\\Windows\\Start Menu\\Programs\\"));
}

TEST(SpecialFolders, FolderWithoutFileSystemPathGivesEmpty)
{
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_CONTROLS), L""); // the Control Panel is virtual
    EXPECT_EQ(GetSpecialFolderPath(0x7E), L"");           // no such folder
}

// Drives one picker from inside: a thread CBT hook sees the dialog activate, a timer on the same
// thread then reads where it lies and what it selected, and presses a button.
struct PickerVisit {
    UINT command = IDCANCEL;
    std::wstring typed; // today's picker: a folder typed into its name box before the command
    HWND owner = nullptr;
    HWND dialog = nullptr;
    RECT rect{};
    std::wstring selected, selectedParent;
    bool selectedIsRoot = false;
    bool watchdogFired = false;
};

PickerVisit* gVisit = nullptr;
HHOOK gHook = nullptr;

std::wstring TreeItemText(HWND tree, HTREEITEM item)
{
    if (!item)
        return L"<none>";
    wchar_t text[MAX_PATH + 1] = {};
    TVITEMW tvItem{};
    tvItem.mask = TVIF_TEXT;
    tvItem.hItem = item;
    tvItem.pszText = text;
    tvItem.cchTextMax = MAX_PATH + 1;
    TreeView_GetItem(tree, &tvItem);
    return text;
}

BOOL CALLBACK FindTree(HWND child, LPARAM found)
{
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    if (lstrcmpW(cls, WC_TREEVIEWW) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!gVisit || !IsWindowVisible(gVisit->dialog))
        return; // not shown yet: the next tick looks again
    KillTimer(nullptr, id);
    GetWindowRect(gVisit->dialog, &gVisit->rect);
    gVisit->owner = GetWindow(gVisit->dialog, GW_OWNER);
    if (!gVisit->typed.empty()) {
        // The name box: the system's (cmb13) or Wine's (edt1).
        HWND name = GetDlgItem(gVisit->dialog, 0x047C);
        if (!name)
            name = GetDlgItem(gVisit->dialog, 0x0480);
        SetWindowTextW(name, gVisit->typed.c_str());
    }
    HWND tree = nullptr;
    EnumChildWindows(gVisit->dialog, FindTree, reinterpret_cast<LPARAM>(&tree));
    if (tree) {
        const HTREEITEM item = TreeView_GetSelection(tree);
        gVisit->selected = TreeItemText(tree, item);
        gVisit->selectedParent = item ? TreeItemText(tree, TreeView_GetParent(tree, item)) : L"<none>";
        gVisit->selectedIsRoot = item && item == TreeView_GetRoot(tree);
    }
    PostMessageW(gVisit->dialog, WM_COMMAND, gVisit->command, 0);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && gVisit && !gVisit->dialog) {
        wchar_t cls[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) {
            gVisit->dialog = reinterpret_cast<HWND>(wParam);
            SetTimer(nullptr, 0, 20, InspectAndClose);
        }
    }
    return CallNextHookEx(gHook, code, wParam, lParam);
}

BOOL CALLBACK CancelDialogs(HWND wnd, LPARAM)
{
    wchar_t cls[16] = {};
    GetClassNameW(wnd, cls, 16);
    if (lstrcmpW(cls, L"#32770") == 0)
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// A picker that never activates must not hang the run: cancel whatever dialog the thread has.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (gVisit)
        gVisit->watchdogFired = true;
    EnumThreadWindows(GetCurrentThreadId(), CancelDialogs, 0);
}

bool OpenPicker(PickerVisit& visit, const std::wstring& start, std::wstring& folder, POINT origin,
                HWND owner = nullptr)
{
    gVisit = &visit;
    gHook = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 30000, Watchdog);
    const bool result = BrowseForFolder(owner, L"Choose a folder", start, folder, origin);
    KillTimer(nullptr, watchdog);
    UnhookWindowsHookEx(gHook);
    gVisit = nullptr;
    return result;
}

// Wine's picker finds the start folder by comparing each level of the parsed path with the tree's
// items byte for byte, file times included. The first listing of a folder changed since it was last
// read moves its access time (relatime), so a folder first listed between the parse and the tree's
// listing is not found. Listing every level beforehand lets the times settle.
void SettleAccessTimes(const std::wstring& folder)
{
    std::error_code ec;
    for (fs::path level(folder); level.has_relative_path(); level = level.parent_path())
        for (fs::directory_iterator it(level, ec), end; !ec && it != end; it.increment(ec))
            ;
}

std::wstring LeafName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

enum class Where { AtOrigin, OnFarEdges, OnNearEdges };

struct PickerCase {
    const char* name;
    POINT origin;
    Where where;
    std::wstring startLeaf; // inside the test folder; empty: the start folder is empty
    bool startExists;
    UINT command;
};

// The older picker, which serves where the Common Item Dialog cannot be created.
TEST(FolderPicker, TheOlderPickerOpensClampedWithTheStartFolderSelected)
{
    SetItemDialogUnavailable(true);
    struct Restore {
        ~Restore() { SetItemDialogUnavailable(false); }
    } restore;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A path a little short of MAX_PATH, in several levels (a Linux file name holds 255 bytes).
    TempFolder probe;
    std::wstring longLeaf;
    while (probe.Path().size() + 1 + longLeaf.size() < MAX_PATH - 60)
        longLeaf += std::wstring(50, L'Ж') + L"\\";
    longLeaf += std::wstring(MAX_PATH - 1 - (probe.Path().size() + 1 + longLeaf.size()), L'д');
    const PickerCase cases[] = {
        {"chosen at the origin", {100, 80}, Where::AtOrigin, L"Φάκελος Ордер 文件夹", true, IDOK},
        {"cancelled near the bottom-right",
         {screenWidth - 10, screenHeight - 10},
         Where::OnFarEdges,
         L"Αρχή",
         true,
         IDCANCEL},
        {"negative origin", {-300, -200}, Where::OnNearEdges, L"start", true, IDOK},
        {"long path comes back whole", {50, 50}, Where::AtOrigin, longLeaf, true, IDOK},
        {"missing start folder", {60, 40}, Where::AtOrigin, L"missing", false, IDCANCEL},
        {"empty start folder", {60, 40}, Where::AtOrigin, L"", false, IDCANCEL},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder base;
        const std::wstring start = c.startLeaf.empty() ? L"" : base.Path() + L"\\" + c.startLeaf;
        if (c.startExists) {
            ASSERT_TRUE(fs::create_directories(fs::path(start)));
        }
        SettleAccessTimes(start.empty() ? base.Path() : start);
        const std::wstring untouched = L"untouched";
        std::wstring folder = untouched;
        PickerVisit visit;
        visit.command = c.command;

        const bool chosen = OpenPicker(visit, start, folder, c.origin);

        ASSERT_NE(visit.dialog, nullptr) << "the picker never activated";
        EXPECT_FALSE(visit.watchdogFired);
        EXPECT_EQ(BrowseStartFolder, start);
        EXPECT_EQ(BrowseOrigin.x, c.origin.x);
        EXPECT_EQ(BrowseOrigin.y, c.origin.y);
        switch (c.where) {
        case Where::AtOrigin:
            EXPECT_EQ(visit.rect.left, c.origin.x);
            EXPECT_EQ(visit.rect.top, c.origin.y);
            break;
        case Where::OnFarEdges:
            EXPECT_EQ(visit.rect.right, screenWidth);
            EXPECT_EQ(visit.rect.bottom, screenHeight);
            break;
        case Where::OnNearEdges:
            EXPECT_EQ(visit.rect.left, 0);
            EXPECT_EQ(visit.rect.top, 0);
            break;
        }
        if (c.startExists) {
            EXPECT_EQ(visit.selected, LeafName(start));
            EXPECT_EQ(visit.selectedParent, LeafName(start.substr(0, start.find_last_of(L'\\'))));
            EXPECT_FALSE(visit.selectedIsRoot);
        } else {
            EXPECT_TRUE(visit.selectedIsRoot)
                << "default selection expected, got " << fs::path(visit.selected).string();
        }
        if (c.startLeaf == longLeaf) {
            EXPECT_EQ(start.size(), std::size_t{MAX_PATH - 1});
        }
        if (c.command == IDOK) {
            EXPECT_TRUE(chosen);
            EXPECT_EQ(folder, start);
        } else {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(folder, untouched);
        }
    }
}

// Today's picker: the Common Item Dialog picking folders, at the origin on the owner's monitor, in the
// start folder or its nearest existing parent; what it says of itself is recorded as it opens. (A path
// near MAX_PATH is left to the older picker's test: Wine's name box cuts what is typed into it, and its
// dialog does not open in such a folder.)
TEST(FolderPicker, OpensInTheStartFolderOrItsNearestParentAtTheOrigin)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        POINT origin;
        Where where;
        std::wstring startLeaf; // inside the test folder; empty: the start folder is empty
        std::wstring shownLeaf; // the folder it opens in, inside the test folder
        bool chosen;            // the start folder typed and confirmed; else cancelled
    };
    const Case cases[] = {
        {"chosen at the origin", {100, 80}, Where::AtOrigin, L"Φάκελος Ордер 文件夹", L"Φάκελος Ордер 文件夹", true},
        {"near the bottom-right", {screenWidth - 10, screenHeight - 10}, Where::OnFarEdges, L"Αρχή", L"Αρχή", false},
        {"negative origin", {-300, -200}, Where::OnNearEdges, L"start", L"start", true},
        {"a missing start folder opens in its parent", {60, 40}, Where::AtOrigin, L"there\\missing", L"there",
         false},
        {"two missing levels", {60, 40}, Where::AtOrigin, L"there\\missing\\deeper", L"there", false},
    };
    const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                       nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder base;
        const std::wstring start = base.Path() + L"\\" + c.startLeaf;
        const std::wstring shown = base.Path() + L"\\" + c.shownLeaf;
        ASSERT_TRUE(fs::create_directories(fs::path(shown)));
        std::vector<TDialogRecord> records;
        SetDialogObserver([&](const TDialogRecord& r) { records.push_back(r); });
        const std::wstring untouched = L"untouched";
        std::wstring folder = untouched;
        PickerVisit visit;
        visit.command = c.chosen ? IDOK : IDCANCEL;
        visit.typed = c.chosen ? start : L"";

        const bool chosen = OpenPicker(visit, start, folder, c.origin, owner);
        SetDialogObserver(nullptr);

        ASSERT_NE(visit.dialog, nullptr) << "the picker never activated";
        EXPECT_FALSE(visit.watchdogFired);
        EXPECT_EQ(BrowseStartFolder, start);
        ASSERT_EQ(records.size(), 1u);
        const TDialogRecord& r = records[0];
        EXPECT_EQ(r.kind, TDialogKind::Folder);
        EXPECT_TRUE(r.itemDialog);
        EXPECT_EQ(r.window, visit.dialog);
        EXPECT_EQ(r.owner, owner);
        EXPECT_EQ(visit.owner, owner);
        EXPECT_TRUE(r.options & FOS_PICKFOLDERS);
        EXPECT_TRUE(r.options & FOS_FORCEFILESYSTEM);
        EXPECT_EQ(r.folder, shown);
        switch (c.where) {
        case Where::AtOrigin:
            EXPECT_EQ(visit.rect.left, c.origin.x);
            EXPECT_EQ(visit.rect.top, c.origin.y);
            break;
        case Where::OnFarEdges:
            EXPECT_EQ(visit.rect.right, screenWidth);
            EXPECT_EQ(visit.rect.bottom, screenHeight);
            break;
        case Where::OnNearEdges:
            EXPECT_EQ(visit.rect.left, 0);
            EXPECT_EQ(visit.rect.top, 0);
            break;
        }
        if (c.chosen) {
            EXPECT_TRUE(chosen);
            EXPECT_EQ(folder, start);
        } else {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(folder, untouched);
        }
    }
    DestroyWindow(owner);
}

// On a second monitor the picker stays there: the work area it is kept on is the owner's monitor's
// (a seam stands in for the monitor, as Wine has one only).
TEST(FolderPicker, StaysOnTheOwnersMonitor)
{
    const RECT second{1280, 0, 3200, 1040};
    SetDialogWorkArea(second);
    TempFolder base;
    PickerVisit visit;
    std::wstring folder;
    OpenPicker(visit, base.Path(), folder, {1200, 1000});
    SetDialogWorkArea(std::nullopt);
    ASSERT_NE(visit.dialog, nullptr) << "the picker never activated";
    EXPECT_EQ(visit.rect.left, second.left);
    EXPECT_EQ(visit.rect.bottom, second.bottom);
    EXPECT_LE(visit.rect.right, second.right);
}

} // namespace
