// Loading, saving, opening and dropping shortcuts in the editor window, on real files under Wine.
#include "form_fixture.h"

#include "shell/path_parts.h"
#include "shell/shell_execute.h"
#include "shell/shell_folders.h"
#include "shortcuts/shell_linker.h"

#include <shlobj.h>
#include <windowsx.h>

#include <cwctype>
#include <fstream>
#include <iterator>

namespace quillet::test {
namespace {

class ShortcutTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        ASSERT_EQ(folder_.Path().find(L' '), std::wstring::npos) << "the expected launch lines assume no blank";
        WriteTextFile(App(), "not really a program");
    }
    // A program of another name, with a blank in its path.
    std::wstring App() const { return folder_.Path(L"my app.exe"); }
    std::wstring QuotedApp() const { return L"\"" + App() + L"\""; }
    // A shortcut to target, written directly through the shortcut module.
    std::wstring MakeLink(const std::wstring& name, const std::wstring& target, const std::wstring& arguments,
                          const std::wstring& workDir = L"")
    {
        const std::wstring file = folder_.Path(name);
        EXPECT_TRUE(CreateLink(file, target, L"", workDir, arguments, L"", 0, 0, 0, nullptr)) << file;
        return file;
    }
    std::wstring Field(TCtl id) { return Form().Text(id); }
    TempFolder folder_;
};

std::wstring Upper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

TEST_F(ShortcutTest, LoadSplitsOwnShortcutsAndTakesOverOthers)
{
    const std::wstring program = RunningProgramPath();
    const std::wstring copyElsewhere = folder_.Path(ExtractFileName(program));
    WriteTextFile(copyElsewhere, "a copy of the program under another folder");
    const std::wstring work = folder_.Path(L"work");

    struct Case {
        const wchar_t* what;
        std::wstring target, arguments;
        bool simple;
        int count;
        std::wstring source, dest, workDir, runTarget;
    };
    const Case cases[] = {
        {L"own, path in other letter case", Upper(program),
         L"/OS /BSD:\\data\\books.db /BDE:\\copies D:\\apps\\books.exe", true, 8, L"D:\\data\\books.db", L"E:\\copies",
         work, L"D:\\apps\\books.exe"},
        {L"own by file name, another folder", copyElsewhere, L"/OC12 /BSx.db /BD", false, 12, L"x.db", L"", work, L""},
        {L"a number, then the simple copy", program, L"/OC5 /BSx.db /BD /OS", true, 5, L"x.db", L"", work, L""},
        {L"a count piece without number", program, L"/O 12 /BSx.db /BD", false, 1, L"x.db", L"", work, L"12"},
        {L"a count beyond the spinner", program, L"/OC5000 /BS /BD", false, 1024, L"", L"", work, L""},
        {L"a switch-like parameter", program, L"/OC3 /BSa /BD C:\\x.exe /Options", false, 1, L"a", L"", work,
         L"C:\\x.exe"},
        {L"quoted values and a startup folder", program,
         L"/OC3 /BSa \"/BDE:\\My Copies\" /ADC:\\start \"C:\\Program Files\\app.exe\" -x \"a b\"", false, 3, L"a",
         L"E:\\My Copies", L"C:\\start", L"\"C:\\Program Files\\app.exe\" -x \"a b\""},
        {L"another program's shortcut", App(), L"-open /BSfile", false, 8, L"", L"", work,
         QuotedApp() + L" -open /BSfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring link = MakeLink(L"Books.lnk", c.target, c.arguments, work);
        Form().SetText(TCtl::edBSrc, L"typed before");
        Form().LoadLink(link);
        EXPECT_EQ(Form().LinkFile(), link);
        EXPECT_EQ(Form().Checked(TCtl::rbBOne), c.simple);
        EXPECT_EQ(Form().Checked(TCtl::rbBCount), !c.simple);
        EXPECT_EQ(Form().CountPosition(), c.count);
        EXPECT_EQ(Field(TCtl::edBSrc), c.source);
        EXPECT_EQ(Field(TCtl::edBDest), c.dest);
        EXPECT_EQ(Field(TCtl::edRWorkDir), c.workDir);
        EXPECT_EQ(Field(TCtl::edRTarget), c.runTarget);
        EXPECT_EQ(Field(TCtl::edSLabel), L"Books");
        EXPECT_EQ(Field(TCtl::edSPath), folder_.Path().substr(0, folder_.Path().size() - 1));
    }
}

TEST_F(ShortcutTest, AnUnreadableFileChangesNothing)
{
    const std::wstring good = MakeLink(L"good.lnk", App(), L"-a");
    Form().LoadLink(good);
    Form().SetText(TCtl::edBSrc, L"typed");
    const std::wstring notLink = folder_.Path(L"fake.lnk");
    WriteTextFile(notLink, "this is not a shortcut");
    for (const std::wstring& bad : {notLink, folder_.Path(L"missing.lnk"), std::wstring()}) {
        SCOPED_TRACE(bad);
        Form().LoadLink(bad);
        EXPECT_EQ(Form().LinkFile(), good);
        EXPECT_EQ(Field(TCtl::edBSrc), L"typed");
        EXPECT_EQ(Field(TCtl::edSLabel), L"good");
        EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{good}));
    }
}

// A shortcut the person asked for and that cannot be read is told, by the file and the reason; the
// window stays as it was. A name typed as the Open dialog lists it (without ".lnk") opens the shortcut.
TEST_F(ShortcutTest, OpenSaysWhatWentWrong)
{
    const std::wstring good = MakeLink(L"good.lnk", App(), L"-a");
    Form().LoadLink(good);
    const std::wstring fake = folder_.Path(L"fake.lnk");
    WriteTextFile(fake, "this is not a shortcut");
    const std::wstring locked = MakeLink(L"locked.lnk", App(), L"-l");
    const HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    struct Case {
        const wchar_t* what;
        bool dropped; // otherwise typed into the Open dialog
        std::wstring file, reason;
    };
    const Case cases[] = {
        {L"the dialog, a damaged shortcut", false, fake, kNotAShortcut},
        {L"the dialog, a shortcut another program holds", false, locked, SysErrorMessage(ERROR_SHARING_VIOLATION)},
        {L"a drop", true, fake, kNotAShortcut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().SetText(TCtl::edBSrc, L"typed");
        DialogScript script;
        script.Answer({L"", IDNO}); // the question about the typed edit: not saved
        if (!c.dropped)
            script.Answer({c.file});
        script.Answer({L"", IDOK});
        if (c.dropped)
            PostDrop(Form().Handle(), {c.file});
        else
            Form().Execute(TActionId::acOpen);
        Pump(&Form());
        const auto& seen = script.Seen();
        ASSERT_EQ(seen.size(), c.dropped ? 2u : 3u);
        EXPECT_EQ(seen.back().text, OpenFailedBox(c.file, c.reason).text);
        EXPECT_EQ(seen.back().icon, LoadIconW(nullptr, IDI_WARNING));
        EXPECT_EQ(Form().LinkFile(), good);
        EXPECT_EQ(Field(TCtl::edBSrc), L"typed");
        EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{good}));
    }
    CloseHandle(lock);

    // "Ledger program" as the dialog lists it: the shortcut "Ledger program.lnk".
    const std::wstring ledger = MakeLink(L"Ledger program.lnk", App(), L"-l");
    DialogScript typed;
    typed.Answer({L"", IDNO}); // the typed edit above
    typed.Answer({folder_.Path(L"Ledger program")});
    Form().Execute(TActionId::acOpen);
    Pump(&Form());
    EXPECT_EQ(Form().LinkFile(), ledger);
    EXPECT_EQ(OpenedLinkName(folder_.Path(L"Ledger program")), ledger);
    // A file of the name typed wins; a name with no such shortcut stays as typed.
    WriteTextFile(folder_.Path(L"Ledger program"), "a file without extension");
    EXPECT_EQ(OpenedLinkName(folder_.Path(L"Ledger program")), folder_.Path(L"Ledger program"));
    EXPECT_EQ(OpenedLinkName(folder_.Path(L"Nothing")), folder_.Path(L"Nothing"));
}

// A recent entry whose file is gone is offered to leave the list; one that is there but unreadable is told.
TEST_F(ShortcutTest, ARecentEntryThatIsGoneIsOfferedToLeaveTheList)
{
    const std::wstring first = MakeLink(L"first.lnk", App(), L"-1");
    const std::wstring second = MakeLink(L"second.lnk", App(), L"-2");
    Form().LoadLink(first);
    Form().LoadLink(second);
    ASSERT_EQ(Form().RecentItems(), (std::vector<std::wstring>{second, first}));
    ASSERT_TRUE(DeleteFileW(first.c_str()));
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        DialogScript script;
        script.Answer({L"", answer});
        Form().miOpenLink(1);
        ASSERT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(script.Seen()[0].text, first + L" is no longer there.\r\nRemove it from the list?");
        EXPECT_EQ(script.Seen()[0].buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(script.Seen()[0].defaultButton, IDYES);
        EXPECT_EQ(Form().LinkFile(), second);
        const std::vector<std::wstring> kept =
            answer == IDYES ? std::vector<std::wstring>{second} : std::vector<std::wstring>{second, first};
        EXPECT_EQ(Form().RecentItems(), kept);
        EXPECT_EQ(GetMenuItemCount(Form().OpenMenu()), kOpenMenuRecentPos + (answer == IDYES ? 1 : 2));
    }
    // There, but no shortcut: told, and kept in the list.
    WriteTextFile(first, "damaged");
    Form().AddRecentItem(first);
    DialogScript script;
    script.Answer({L"", IDOK});
    Form().miOpenLink(1);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].text, OpenFailedBox(first, kNotAShortcut).text);
    EXPECT_EQ(Form().LinkFile(), second);
}

TEST_F(ShortcutTest, TheNameIsExpandedAndTheIconComesFromTheIconFile)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH), 0u);
    ASSERT_EQ(folder_.Path().rfind(std::wstring(temp) + L"\\", 0), 0u) << "the folder lies in %TEMP%";
    const std::wstring relative = folder_.Path().substr(wcslen(temp) + 1);

    const std::wstring withIcon = folder_.Path(L"icon.lnk"), noIcon = folder_.Path(L"noicon.lnk");
    ASSERT_TRUE(CreateLink(withIcon, App(), L"", L"", L"", RunningProgramPath(), 0, 0, 0, nullptr));
    ASSERT_TRUE(CreateLink(noIcon, App(), L"", L"", L"", folder_.Path(L"missing.ico"), 0, 0, 0, nullptr));

    Form().LoadLink(L"%TEMP%\\" + relative + L"icon.lnk");
    EXPECT_EQ(Form().LinkFile(), withIcon);
    EXPECT_EQ(Form().RecentItems().front(), withIcon);
    EXPECT_NE(Form().ShownIcon(), nullptr);
    Form().LoadLink(noIcon);
    EXPECT_EQ(Form().ShownIcon(), nullptr) << "the previous icon is cleared";
}

TEST_F(ShortcutTest, LoadsKeepTheRecentListMostRecentFirstInTheOpenMenu)
{
    const std::wstring a = MakeLink(L"a.lnk", App(), L""), b = MakeLink(L"b&c.lnk", App(), L"");
    Form().LoadLink(a);
    Form().LoadLink(b);
    Form().LoadLink(a);
    EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{a, b}));
    // A path spelled in other letter case is another entry.
    const std::wstring upperA = folder_.Path(L"A.LNK");
    Form().LoadLink(upperA);
    EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{upperA, a, b}));

    const HMENU menu = Form().OpenMenu();
    ASSERT_EQ(GetMenuItemCount(menu), kOpenMenuRecentPos + 3);
    wchar_t text[MAX_PATH * 2] = {};
    GetMenuStringW(menu, kOpenMenuRecentPos + 2, text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), folder_.Path(L"b&&c.lnk")) << "an ampersand shows as itself";

    // Clicking an entry loads it and moves it up.
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(kCommandRecentFirst + 2, 0), 0);
    EXPECT_EQ(Form().LinkFile(), b);
    EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{b, upperA, a}));
    // An entry whose file has gone is asked about; kept, it stays where it is.
    DeleteFileW(a.c_str());
    DialogScript script;
    script.Answer({L"", IDNO});
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(kCommandRecentFirst + 2, 0), 0);
    EXPECT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(Form().LinkFile(), b);
    EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{b, upperA, a}));
}

TEST_F(ShortcutTest, AChangedShortcutFileIsReadAtTheNextActivationAndAskedAboutOnce)
{
    const std::wstring link = MakeLink(L"p.lnk", App(), L"-p");
    Form().LoadLink(link);
    const auto activate = [&] { SendMessageW(Form().Handle(), WM_ACTIVATEAPP, TRUE, 0); };
    // The property sheet (Wine has none) stays open on its own; the user clicks back into the editor
    // before its OK: nothing has changed, nothing is read.
    Form().Execute(TActionId::acSEdit);
    activate();
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -p");

    // The OK comes later: the next activation shows what it wrote.
    MakeLink(L"p.lnk", App(), L"-q");
    TouchLater(link);
    activate();
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -q");

    // With typed edits the question comes once: Cancel keeps them, and later activations ask nothing
    // about the same change.
    MakeLink(L"p.lnk", App(), L"-r");
    TouchLater(link);
    Form().SetText(TCtl::edRTarget, L"edited");
    {
        DialogScript script;
        script.Answer({L"", IDCANCEL});
        activate();
        activate();
        Form().OnIdle();
        EXPECT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(Field(TCtl::edRTarget), L"edited");
    }

    // An activation while one of the editor's boxes holds the window waits until the box has gone.
    Form().LoadLink(link);
    MakeLink(L"p.lnk", App(), L"-s");
    TouchLater(link);
    std::wstring underTheBox;
    {
        DialogScript script;
        script.Answer({L"", IDOK, nullptr, [&](HWND) {
                           activate();
                           underTheBox = Field(TCtl::edRTarget);
                       }});
        Form().Execute(TActionId::acAbout);
        ASSERT_EQ(script.Seen().size(), 1u);
    }
    EXPECT_EQ(underTheBox, QuotedApp() + L" -r");
    Form().OnIdle();
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -s");
}

TEST_F(ShortcutTest, AShortcutOnAShareOutOfReachIsLookedAtNoMoreUntilTheNextLoad)
{
    const std::wstring link = folder_.Path(L"n.lnk");
    const auto activate = [&] { SendMessageW(Form().Handle(), WM_ACTIVATEAPP, TRUE, 0); };
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "on a share" : "on a local drive");
        if (share)
            Form().SetDriveTypeOf([](const std::wstring&) { return static_cast<UINT>(DRIVE_REMOTE); });
        MakeLink(L"n.lnk", App(), L"-p");
        Form().LoadLink(link);
        // Out of reach at one switch back, there again and changed at the next.
        ASSERT_TRUE(DeleteFileW(link.c_str()));
        activate();
        MakeLink(L"n.lnk", App(), L"-q");
        TouchLater(link);
        activate();
        EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + (share ? L" -p" : L" -q"));
    }
    // A load looks again.
    Form().LoadLink(link);
    ASSERT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -q");
    MakeLink(L"n.lnk", App(), L"-r");
    TouchLater(link);
    activate();
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -r");
}

TEST_F(ShortcutTest, APropertySheetOkWhileTheSaveDialogOrTheQuestionIsUpIsWrittenWithTheFields)
{
    // A data file that is there: Save asks nothing about it.
    WriteTextFile(folder_.Path(L"books.db"), "books");
    const std::wstring link = folder_.Path(L"Books.lnk");
    const std::uint16_t hotKey = MAKEWORD('B', HOTKEYF_CONTROL | HOTKEYF_ALT);
    for (const bool underTheQuestion : {false, true}) {
        SCOPED_TRACE(underTheQuestion ? "the question is up" : "the dialog is up");
        ASSERT_TRUE(CreateLink(link, App(), L"old words", folder_.Path(), L"-x", L"", 0, 0, 0, nullptr));
        Form().LoadLink(link);
        Form().SetText(TCtl::edBSrc, folder_.Path(L"books.db"));
        Form().UpdateActions();
        // What the sheet's OK writes: the same shortcut with a description, an icon and a hot key.
        const std::function<void(HWND)> sheetOk = [&](HWND) {
            EXPECT_TRUE(CreateLink(link, App(), L"the sheet's words", folder_.Path(), L"-x", folder_.Path(L"b.ico"), 2,
                                   hotKey, 0, nullptr));
            TouchLater(link);
        };
        DialogScript script;
        script.Answer({link, IDOK, nullptr, underTheQuestion ? std::function<void(HWND)>() : sheetOk});
        script.Answer({L"", IDYES, nullptr, underTheQuestion ? sheetOk : std::function<void(HWND)>()});
        Form().Execute(TActionId::acSave);
        ASSERT_EQ(script.Seen().size(), 2u);

        TLinkInfo info;
        ASSERT_TRUE(GetLinkInfo(link, info));
        EXPECT_EQ(info.Description, L"the sheet's words");
        EXPECT_EQ(info.HotKey, hotKey);
        EXPECT_EQ(info.IconPath, folder_.Path(L"b.ico"));
        EXPECT_EQ(info.IconIndex, 2);
        // The fields as typed.
        EXPECT_EQ(info.Path, RunningProgramPath());
        EXPECT_NE(info.Arguments.find(L"/BS" + folder_.Path(L"books.db")), std::wstring::npos) << info.Arguments;
        ASSERT_TRUE(DeleteFileW(link.c_str()));
    }
}

TEST_F(ShortcutTest, WhatWaitsInTheQueueWhileASaveWritesFindsTheSaveDone)
{
    // A data file that is there: Save asks nothing about it.
    WriteTextFile(folder_.Path(L"books.db"), "books");
    const std::wstring link = MakeLink(L"Books.lnk", App(), L"-x");
    Form().LoadLink(link);
    Form().SetText(TCtl::edBSrc, folder_.Path(L"books.db"));
    Form().UpdateActions();
    DialogScript script;
    script.Answer({link});
    // Yes, and behind it a switch back to the window and Ctrl+S, which the save's write lets through.
    script.Answer({L"", IDYES, nullptr, [&](HWND box) {
                       PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
                       PostMessageW(Form().Handle(), WM_ACTIVATEAPP, TRUE, 0);
                       PostMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ActionCommand(TActionId::acSave), 0), 0);
                   }});
    Form().Execute(TActionId::acSave);
    Pump(&Form());
    Form().OnIdle();
    ASSERT_EQ(script.Seen().size(), 2u) << "neither a question about typed edits nor a second Save";
    EXPECT_EQ(Form().LinkFile(), link);
    EXPECT_EQ(Field(TCtl::edBSrc), folder_.Path(L"books.db"));
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(link, info));
    EXPECT_EQ(info.Path, RunningProgramPath());
}

TEST_F(ShortcutTest, SaveWritesAnOwnShortcutAndLoadsItAgain)
{
    WriteTextFile(folder_.Path(L"data.db"), "data"); // a data file that is there: Save asks nothing
    Form().SetText(TCtl::edBSrc, folder_.Path(L"data.db"));
    Form().SetCountPosition(5);
    Form().SetText(TCtl::edRWorkDir, folder_.Path(L"work"));
    Form().SetText(TCtl::edRTarget, QuotedApp() + L" -x");
    Form().UpdateActions();

    DialogScript script;
    script.Answer({folder_.Path(L"Books.txt")});
    Form().Execute(TActionId::acSave);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Save shortcut");

    const std::wstring written = folder_.Path(L"Books.lnk");
    EXPECT_EQ(GetFileAttributesW(folder_.Path(L"Books.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(written, info));
    EXPECT_EQ(info.Path, RunningProgramPath());
    EXPECT_EQ(info.Arguments, L"/OC5 /BS" + folder_.Path(L"data.db") + L" /BD /AD" + folder_.Path(L"work") + L" " +
                                  QuotedApp() + L" -x");
    EXPECT_EQ(info.WorkDir, folder_.Path(L"work"));
    EXPECT_EQ(info.IconPath, App());
    EXPECT_EQ(info.IconIndex, 0);

    // The reload: the file is the one being edited, split as an own shortcut, and first in the list.
    EXPECT_EQ(Form().LinkFile(), written);
    EXPECT_EQ(Field(TCtl::edSLabel), L"Books");
    EXPECT_EQ(Field(TCtl::edBSrc), folder_.Path(L"data.db"));
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -x");
    EXPECT_EQ(Form().CountPosition(), 5);
    EXPECT_EQ(Form().RecentItems().front(), written);
}

// The hot key as the file holds it, at its place in the shortcut's header.
std::uint16_t HeaderHotKey(const std::wstring& file)
{
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    unsigned char header[0x44] = {};
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    return static_cast<std::uint16_t>(header[0x40] | header[0x41] << 8);
}

TEST_F(ShortcutTest, SavingATakenOverShortcutKeepsItsIconDescriptionHotKeyAndWindowState)
{
    const std::wstring other = folder_.Path(L"ledger.lnk");
    const std::uint16_t hotKey = MAKEWORD('L', HOTKEYF_CONTROL | HOTKEYF_ALT);
    ASSERT_TRUE(CreateLink(other, App(), L"The ledger", folder_.Path(), L"-x", folder_.Path(L"ledger.ico"), 3, hotKey,
                           2, nullptr));
    Form().LoadLink(other);
    WriteTextFile(folder_.Path(L"books.db"), "books");
    Form().SetText(TCtl::edBSrc, folder_.Path(L"books.db"));

    // The dialog proposes the file being edited; saving over it asks first.
    DialogScript script;
    script.Answer({other});
    script.Answer({L"", IDYES});
    Form().Execute(TActionId::acSave);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[0].fileName, L"ledger.lnk");
    EXPECT_EQ(script.Seen()[0].folder + L"\\", folder_.Path());
    EXPECT_FALSE(script.Seen()[1].text.empty()) << "the question before replacing";

    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(other, info));
    EXPECT_EQ(info.Path, RunningProgramPath());
    EXPECT_EQ(info.Description, L"The ledger");
    EXPECT_EQ(info.IconPath, folder_.Path(L"ledger.ico"));
    EXPECT_EQ(info.IconIndex, 3);
    EXPECT_EQ(info.HotKey, hotKey);
    // The window state cannot be checked here: Wine reads every shortcut's show command as normal.
    EXPECT_EQ(HeaderHotKey(other), hotKey);
    // Read back as an own shortcut now.
    EXPECT_EQ(Field(TCtl::edBSrc), folder_.Path(L"books.db"));
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -x");
}

TEST_F(ShortcutTest, SaveAsksOnceInTheDialogAboutTheFileItWillWrite)
{
    // A data file that is there: Save asks nothing about it.
    WriteTextFile(folder_.Path(L"data.db"), "data");
    Form().SetText(TCtl::edBSrc, folder_.Path(L"data.db"));
    Form().SetText(TCtl::edRTarget, QuotedApp());
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> present; // each an old shortcut to App() with the argument "-old"
        std::wstring written;
        bool asked;
        int answer; // to the question, when asked
    };
    const Case cases[] = {
        {L"Ledger", {L"Ledger.lnk"}, L"Ledger.lnk", true, IDNO},
        {L"Ledger", {L"Ledger.lnk"}, L"Ledger.lnk", true, IDYES},
        {L"Ledger 2.0", {L"Ledger 2.lnk"}, L"Ledger 2.lnk", true, IDNO},
        {L"Books.txt", {L"Books.txt"}, L"Books.lnk", false, 0},
        {L"Books.txt", {L"Books.txt", L"Books.lnk"}, L"Books.lnk", true, IDYES},
        {L"my.books.lnk", {L"my.lnk"}, L"my.books.lnk", false, 0},
    };
    // Today's dialog and the older one that serves where it cannot be created.
    struct TItemDialogBack {
        ~TItemDialogBack() { SetItemDialogUnavailable(false); }
    } itemDialogBack;
    for (const bool older : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::wstring(older ? L"older dialog: " : L"") + c.typed + L" -> " + c.written);
            SetItemDialogUnavailable(older);
            for (const std::wstring& name : c.present)
                MakeLink(name, App(), L"-old");
            const std::wstring written = folder_.Path(c.written);
            const std::wstring linkBefore = Form().LinkFile();
            DialogScript script;
            script.Answer({folder_.Path(c.typed)});
            bool guardEnded = false;
            // No keeps the dialog open, with the name as typed; it is cancelled then.
            const bool backToDialog = c.asked && c.answer == IDNO;
            bool dialogOpen = false;
            if (c.asked)
                script.Answer({L"", c.answer, nullptr,
                               [&](HWND box) {
                                   guardEnded = !Form().GuardActive() && GetCapture() != Form().HiddenWindow();
                                   const HWND owner = GetWindow(box, GW_OWNER);
                                   dialogOpen = owner != Form().Handle() && IsWindow(owner) && IsWindowVisible(owner);
                               },
                               backToDialog});
            if (backToDialog)
                script.Answer({L"", IDCANCEL});
            Form().UpdateActions();
            Form().Execute(TActionId::acSave);

            const auto& seen = script.Seen();
            ASSERT_EQ(seen.size(), backToDialog ? 3u : c.asked ? 2u : 1u) << "the dialog asks nothing itself";
            if (c.asked) {
                // The question is the dialog's: asked while it is open, in a box it owns.
                EXPECT_TRUE(dialogOpen);
                EXPECT_EQ(seen[1].owner, seen[0].window);
            }
            if (backToDialog) {
                // The same dialog, still open after No, with the name as typed (here with its folder).
                EXPECT_EQ(seen[2].window, seen[0].window);
                EXPECT_EQ(seen[2].caption, L"Save shortcut");
                EXPECT_EQ(seen[2].fileName, folder_.Path(c.typed));
            }
            EXPECT_EQ(seen[0].caption, L"Save shortcut");
            TLinkInfo info;
            ASSERT_TRUE(GetLinkInfo(written, info));
            if (c.asked) {
                EXPECT_EQ(seen[1].caption, L"Quillet");
                EXPECT_EQ(seen[1].text, written + L" already exists.\r\nDo you want to replace it?");
                EXPECT_EQ(seen[1].icon, LoadIconW(nullptr, IDI_WARNING));
                EXPECT_EQ(seen[1].buttons, (std::vector<int>{IDYES, IDNO}));
                EXPECT_EQ(seen[1].defaultButton, IDNO);
                EXPECT_TRUE(guardEnded) << "the double-click guard would swallow the clicks on the question";
            }
            if (c.asked && c.answer == IDNO) {
                EXPECT_EQ(info.Arguments, L"-old") << "No writes nothing";
                EXPECT_EQ(Form().LinkFile(), linkBefore);
            } else {
                EXPECT_EQ(info.Path, RunningProgramPath());
                EXPECT_EQ(Form().LinkFile(), written);
            }
            // The name typed is not written when ".lnk" replaced its extension.
            for (const std::wstring& name : c.present) {
                TLinkInfo other;
                if (name != c.written)
                    EXPECT_TRUE(GetLinkInfo(folder_.Path(name), other) && other.Arguments == L"-old") << name;
            }
            for (const std::wstring& name : c.present)
                DeleteFileW(folder_.Path(name).c_str());
            DeleteFileW(written.c_str());
            // The fields count as typed again for the next case.
            Form().SetText(TCtl::edBSrc, folder_.Path(L"data.db"));
            Form().SetText(TCtl::edRTarget, QuotedApp());
            Pump(&Form());
        }
    }
}

// With no name to propose and no folder known, the Save dialog opens in the Desktop, not in the
// current folder (a portable Quillet's own).
TEST_F(ShortcutTest, TheFirstSaveDialogOpensInTheDesktop)
{
    WriteTextFile(folder_.Path(L"data.db"), "data");
    Form().SetText(TCtl::edBSrc, folder_.Path(L"data.db"));
    Form().SetText(TCtl::edRTarget, QuotedApp());
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW(folder_.Path().c_str());
    DialogScript script;
    script.Answer({L"", IDCANCEL});
    Form().Execute(TActionId::acSave);
    SetCurrentDirectoryW(before);
    ASSERT_EQ(script.Seen().size(), 1u);
    std::wstring desktop = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
    ASSERT_FALSE(desktop.empty());
    if (desktop.back() == L'\\')
        desktop.pop_back();
    EXPECT_EQ(script.Seen()[0].folder, desktop);
    EXPECT_TRUE(script.Seen()[0].fileName.empty());
}

TEST_F(ShortcutTest, TheSaveDialogProposesTheEditedFileOrItsNameAlone)
{
    const std::wstring sub = folder_.Path(L"sub\\");
    std::filesystem::create_directories(sub);
    const std::wstring inSub = sub + L"gone.lnk";
    ASSERT_TRUE(CreateLink(inSub, App(), L"", L"", L"", L"", 0, 0, 0, nullptr));
    const std::wstring kept = MakeLink(L"kept.lnk", App(), L"");
    // A data file that is there: Save goes straight to its dialog.
    const std::wstring data = folder_.Path(L"books.db");
    WriteTextFile(data, "the ledger");

    struct Case {
        const wchar_t* what;
        std::wstring load;
        std::function<void()> then;
        std::wstring proposed, folder; // folder empty: not looked at
    };
    const Case cases[] = {
        {L"an existing file", kept, [] {}, L"kept.lnk", folder_.Path()},
        {L"a deleted file in an existing folder", kept, [&] { DeleteFileW(kept.c_str()); }, L"kept.lnk",
         folder_.Path()},
        {L"a file whose folder is gone", inSub, [&] { std::filesystem::remove_all(sub); }, L"gone.lnk", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().LoadLink(c.load);
        ASSERT_EQ(Form().LinkFile(), c.load);
        c.then();
        Form().SetText(TCtl::edBSrc, data);
        DialogScript script;
        script.Answer({L"", IDCANCEL});
        Form().Execute(TActionId::acSave);
        ASSERT_EQ(script.Seen().size(), 1u);
        EXPECT_EQ(script.Seen()[0].fileName, c.proposed);
        if (!c.folder.empty()) {
            EXPECT_EQ(script.Seen()[0].folder + L"\\", c.folder);
        }
    }
}

TEST_F(ShortcutTest, ADropLoadsTheFirstShortcutAndSkipsFoldersAndOtherFiles)
{
    const std::wstring notes = folder_.Path(L"notes.txt"), bak = folder_.Path(L"a.lnk.bak");
    WriteTextFile(notes, "notes");
    WriteTextFile(bak, "backup");
    const std::wstring folder = folder_.Path(L"folder.lnk");
    std::filesystem::create_directories(folder);
    const std::wstring budget = MakeLink(L"Budget.LNK", App(), L"-b");
    const std::wstring second = MakeLink(L"second.lnk", App(), L"-s");

    PostDrop(Form().Handle(), {notes, bak, folder});
    Pump(&Form());
    EXPECT_TRUE(Form().LinkFile().empty());
    EXPECT_TRUE(Form().RecentItems().empty());

    PostDrop(Form().Handle(), {notes, folder, budget, second});
    Pump(&Form());
    EXPECT_EQ(Form().LinkFile(), budget);
    EXPECT_EQ(Form().RecentItems(), (std::vector<std::wstring>{budget}));
    EXPECT_EQ(Field(TCtl::edRTarget), QuotedApp() + L" -b");
}

// Counts the left-button releases a window receives, and passes every message on.
class ReleaseCounter {
public:
    explicit ReleaseCounter(HWND wnd) : wnd_(wnd)
    {
        SetPropW(wnd_, kProp, this);
        old_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReleaseCounter::Proc)));
    }
    ~ReleaseCounter()
    {
        SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
        RemovePropW(wnd_, kProp);
    }
    ReleaseCounter(const ReleaseCounter&) = delete;
    ReleaseCounter& operator=(const ReleaseCounter&) = delete;
    int Releases() const { return releases_; }

private:
    static constexpr wchar_t kProp[] = L"quillet.test.releases";
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<ReleaseCounter*>(GetPropW(wnd, kProp));
        if (msg == WM_LBUTTONUP)
            ++self->releases_;
        return CallWindowProcW(self->old_, wnd, msg, wParam, lParam);
    }
    HWND wnd_;
    WNDPROC old_ = nullptr;
    int releases_ = 0;
};

// A real release of the left button over the middle of wnd: the pointer moves there and the button
// comes up, through the system's input queue as a mouse would do it.
void ReleaseMouseOver(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input[0].mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, input, sizeof(INPUT)), 2u);
}

TEST_F(ShortcutTest, TheOpenDialogLoadsTheShortcutItselfAndTheGuardHandsTheCaptureBack)
{
    const std::wstring link = MakeLink(L"open me.lnk", App(), L"-o");
    const HWND before = Form().Ctl(TCtl::edBSrc);
    DialogScript script;
    script.Answer({link, IDOK, before});
    Form().Execute(TActionId::acOpen);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Open shortcut");
    EXPECT_EQ(Form().LinkFile(), link);
    ASSERT_TRUE(IsWindow(Form().HiddenWindow())) << "the application's hidden window exists";
    EXPECT_EQ(GetCapture(), Form().HiddenWindow()) << "the mouse goes to the hidden window for a while";
    EXPECT_TRUE(PumpUntil(&Form(), [&] { return !Form().GuardActive(); }));
    EXPECT_EQ(GetCapture(), before);
    ReleaseCapture();
}

TEST_F(ShortcutTest, ASecondGuardStillEndsWithTheCaptureAsBeforeTheFirst)
{
    ASSERT_TRUE(IsWindow(Form().HiddenWindow())) << "the application's hidden window exists";
    struct Case {
        const wchar_t* what;
        HWND before;
    };
    const Case cases[] = {{L"a control held it", Form().Ctl(TCtl::edRTarget)}, {L"nothing held it", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            SetCapture(c.before);
        else
            ReleaseCapture();
        Form().odLinkCanClose();
        Form().odLinkCanClose();
        EXPECT_EQ(GetCapture(), Form().HiddenWindow());
        EXPECT_TRUE(PumpUntil(&Form(), [&] { return !Form().GuardActive(); }));
        EXPECT_EQ(GetCapture(), c.before);
    }
    ReleaseCapture();
}

// The release that ends a double-click in a file dialog lands on the editor under the pointer: while
// the guard holds the mouse, the control there never sees it.
TEST_F(ShortcutTest, WhileTheGuardHoldsTheMouseARealReleaseDoesNotReachTheControlUnderThePointer)
{
    const HWND form = Form().Handle();
    // Above every other window, so that the pointer lands on this one.
    SetWindowPos(form, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(form);
    Pump(&Form());
    const HWND target = Form().Ctl(TCtl::edRTarget);
    ReleaseCounter control(target);

    // Without the guard the release reaches the control: the input path itself works.
    ReleaseCapture();
    ReleaseMouseOver(target);
    ASSERT_TRUE(PumpUntil(
        &Form(), [&] { return control.Releases() > 0; }, 2000))
        << "an injected release must reach the control when nothing holds the mouse";
    const int releasesBefore = control.Releases();

    ASSERT_TRUE(IsWindow(Form().HiddenWindow())) << "the application's hidden window exists";
    ReleaseCounter hidden(Form().HiddenWindow());
    Form().odLinkCanClose();
    ASSERT_EQ(GetCapture(), Form().HiddenWindow());
    ReleaseMouseOver(target);
    // Well inside the guard's 500 ms: the release is delivered, to the hidden window.
    EXPECT_TRUE(PumpUntil(
        &Form(), [&] { return hidden.Releases() > 0 || control.Releases() > releasesBefore; }, 300));
    EXPECT_TRUE(Form().GuardActive());
    EXPECT_EQ(hidden.Releases(), 1);
    EXPECT_EQ(control.Releases(), releasesBefore) << "the release reached the control under the pointer";

    EXPECT_TRUE(PumpUntil(&Form(), [&] { return !Form().GuardActive(); }));
    EXPECT_EQ(GetCapture(), nullptr);
}

// A Start menu program folder, found from the environment rather than through the shell call the editor makes.
std::wstring StartMenuPrograms(const wchar_t* base)
{
    wchar_t value[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(base, value, MAX_PATH))
        return {};
    return std::wstring(value) + L"\\Microsoft\\Windows\\Start Menu\\Programs";
}

TEST_F(ShortcutTest, ACancelledStartMenuEntryLeavesItsFolderForTheNextOpen)
{
    const std::wstring common = StartMenuPrograms(L"ProgramData"), user = StartMenuPrograms(L"APPDATA");
    ASSERT_FALSE(common.empty());
    ASSERT_FALSE(user.empty());
    DialogScript script;
    script.Answer({L"", IDCANCEL});
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(kCommandStartmenuallusers1, 0), 0);
    EXPECT_EQ(Form().odLink.InitialDir(), common + L"\\");
    EXPECT_TRUE(Form().odLink.FileName().empty());

    // The next Open starts where the cancelled one was, with no name proposed.
    script.Answer({L"", IDCANCEL});
    Form().Execute(TActionId::acOpen);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[0].folder, common);
    EXPECT_EQ(script.Seen()[1].folder, common);
    EXPECT_EQ(script.Seen()[1].fileName, L"");
    EXPECT_EQ(Form().odLink.InitialDir(), common + L"\\");

    // A confirmed Start menu entry empties the folder again.
    const std::wstring link = MakeLink(L"s.lnk", App(), L"");
    script.Answer({link});
    SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(kCommandStartmenu1, 0), 0);
    EXPECT_EQ(Form().LinkFile(), link);
    EXPECT_TRUE(Form().odLink.InitialDir().empty());
    ASSERT_EQ(script.Seen().size(), 3u);
    EXPECT_EQ(script.Seen()[2].caption, L"Open shortcut");
    EXPECT_EQ(script.Seen()[2].folder, user);
    PumpUntil(&Form(), [&] { return !Form().GuardActive(); });
    ReleaseCapture();
}

} // namespace
} // namespace quillet::test
