// The four field pickers, in process under Wine: the file dialogs and the folder picker are driven
// through the thread's CBT hook.
#include "form_fixture.h"

#include "shell/shell_folders.h"
#include "shortcuts/shell_linker.h"

#include <shlobj.h>

#include <filesystem>

namespace quillet::test {
namespace {

namespace fs = std::filesystem;

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(WindowText(child));
    return TRUE;
}

// What the test saw of an open folder picker.
struct TPickerSeen {
    RECT rect{};
    std::vector<std::wstring> texts;
};

// Wine's picker finds a folder by comparing each level of the path with the tree's items, file times
// included; a folder first listed in between is not found. Listing every level first lets them settle.
void SettleAccessTimes(const std::wstring& folder)
{
    std::error_code ec;
    for (fs::path level(folder); level.has_relative_path(); level = level.parent_path())
        for (fs::directory_iterator it(level, ec), end; !ec && it != end; it.increment(ec))
            ;
}

class PickerTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Away from the screen's right and bottom edges, so that the picker is not shifted to fit.
        SetWindowPos(Form().Handle(), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(folder_.Path().find(L' '), std::wstring::npos);
        WriteTextFile(App(), "a program");
        WriteTextFile(Tool(), "another program");
        base_ = folder_.Path();
        base_.pop_back();
        SetEnvironmentVariableW(L"QUILLET_PICK", base_.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"QUILLET_PICK", nullptr);
        FormTest::TearDown();
    }
    std::wstring App() const { return folder_.Path(L"app.exe"); }
    std::wstring Tool() const { return folder_.Path(L"tool.exe"); }
    std::wstring Field(TCtl id) { return Form().Text(id); }
    std::wstring Folder(const std::wstring& name)
    {
        const std::wstring path = folder_.Path(name);
        fs::create_directories(fs::path(path));
        SettleAccessTimes(path);
        return path;
    }

    // Clicks a folder button; the picker is answered with OK (after selecting select, when given) or
    // Cancel. The result is what was seen of the picker.
    TPickerSeen PickFolder(TCtl button, int command, const std::wstring& select = L"")
    {
        TPickerSeen seen;
        DialogScript script;
        TAnswer answer;
        answer.button = command;
        answer.before = [&](HWND dlg) {
            GetWindowRect(dlg, &seen.rect);
            EnumChildWindows(dlg, CollectText, reinterpret_cast<LPARAM>(&seen.texts));
            if (!select.empty())
                SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(select.c_str()));
        };
        script.Answer(answer);
        Click(button);
        EXPECT_EQ(script.Seen().size(), 1u);
        return seen;
    }
    // Clicks a file button; the dialog gets this name typed and confirmed, or is cancelled when the
    // name is empty. The result is what the dialog proposed when it opened.
    TSeenDialog PickFile(TCtl button, const std::wstring& name)
    {
        DialogScript script;
        script.Answer({name, IDCANCEL});
        Click(button);
        EXPECT_EQ(script.Seen().size(), 1u);
        return script.Seen().empty() ? TSeenDialog{} : script.Seen()[0];
    }
    void Click(TCtl button)
    {
        SendMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ControlCommand(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(Form().Ctl(button)));
        Pump(&Form());
    }
    POINT BottomLeft(TCtl button)
    {
        RECT r{};
        GetWindowRect(Form().Ctl(button), &r);
        return {r.left, r.bottom};
    }

    TempFolder folder_;
    std::wstring base_; // folder_ without its final backslash
};

TEST_F(PickerTest, SourceProposesAnExistingFileAndKeepsTheLastNameOtherwise)
{
    const std::wstring data = folder_.Path(L"books.db"), other = folder_.Path(L"other.db");
    WriteTextFile(data, "data");
    WriteTextFile(other, "data");

    Form().SetText(TCtl::edBSrc, data);
    TSeenDialog seen = PickFile(TCtl::sbBSrc, other);
    EXPECT_EQ(seen.caption, L"Select source to backup");
    EXPECT_EQ(seen.fileName, L"books.db");
    EXPECT_EQ(seen.folder + L"\\", folder_.Path());
    EXPECT_EQ(Field(TCtl::edBSrc), other);

    // A missing file: the dialog opens with the name it last had; Cancel changes nothing.
    Form().SetText(TCtl::edBSrc, folder_.Path(L"missing.db"));
    seen = PickFile(TCtl::sbBSrc, L"");
    EXPECT_EQ(seen.fileName, L"other.db");
    EXPECT_EQ(Field(TCtl::edBSrc), folder_.Path(L"missing.db"));
}

TEST_F(PickerTest, TargetKeepsTheParametersQuotesABlankAndFillsAnEmptyStartupFolder)
{
    const std::wstring spaced = folder_.Path(L"my tools\\the app.exe");
    fs::create_directories(fs::path(spaced).parent_path());
    WriteTextFile(spaced, "a program with a blank in its path");
    // At a drive's root the startup folder is the drive alone.
    const std::wstring atRoot = L"C:\\quillet-pick-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    WriteTextFile(atRoot, "a program at the root");

    struct Case {
        const wchar_t* what;
        std::wstring target, workDir;
        std::wstring proposed; // the name the dialog shows when it opens
        std::wstring chosen;
        std::wstring newTarget, newWorkDir;
    };
    // In this order: the dialog starts without a name, and each case sees the name the one before chose.
    const Case cases[] = {
        {L"an existing program is proposed; references in the parameters come back expanded",
         L"%QUILLET_PICK%\\tool.exe /in:%QUILLET_PICK%\\a.txt  -v", L"D:\\work", L"tool.exe", App(),
         App() + L" /in:" + base_ + L"\\a.txt  -v", L"D:\\work"},
        {L"a bare name not found keeps the dialog's last name; a blank quotes the choice", L"notfound.exe -x", L"",
         L"app.exe", spaced, L"\"" + spaced + L"\" -x", folder_.Path(L"my tools")},
        {L"no parameters: the bare path", L"", L"", L"the app.exe", Tool(), Tool(), base_},
        {L"a quoted program with a blank, the parameter after it", L"\"" + spaced + L"\" \"a b\"", L"", L"the app.exe",
         App(), App() + L" \"a b\"", base_},
        {L"a program at a drive's root", L"", L"", L"app.exe", atRoot, atRoot, L"C:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().SetText(TCtl::edRTarget, c.target);
        Form().SetText(TCtl::edRWorkDir, c.workDir);
        const TSeenDialog seen = PickFile(TCtl::sbRTarget, c.chosen);
        EXPECT_EQ(seen.caption, L"Select target to run");
        EXPECT_EQ(seen.fileName, c.proposed);
        EXPECT_EQ(Field(TCtl::edRTarget), c.newTarget);
        EXPECT_EQ(Field(TCtl::edRWorkDir), c.newWorkDir);
    }
    DeleteFileW(atRoot.c_str());
}

TEST_F(PickerTest, CancellingTheTargetChangesNothing)
{
    const std::wstring link = folder_.Path(L"shortcut.lnk");
    ASSERT_TRUE(CreateLink(link, App(), L"", L"", L"-a", folder_.Path(L"icons.dll"), 3, 0, 0, nullptr));
    Form().LoadLink(link);
    ASSERT_EQ(Form().LinkInfo().IconIndex, 3);
    Form().SetText(TCtl::edRWorkDir, L"");
    PickFile(TCtl::sbRTarget, L"");
    EXPECT_EQ(Field(TCtl::edRTarget), App() + L" -a");
    EXPECT_EQ(Field(TCtl::edRWorkDir), L"");
    EXPECT_EQ(Form().LinkInfo().IconPath, folder_.Path(L"icons.dll"));
    EXPECT_EQ(Form().LinkInfo().IconIndex, 3);
}

TEST_F(PickerTest, TheIconLocationIsClearedExactlyWhenAnotherProgramIsChosenForAShortcutFile)
{
    const std::wstring link = folder_.Path(L"shortcut.lnk");
    ASSERT_TRUE(CreateLink(link, App(), L"", L"", L"-a", folder_.Path(L"icons.dll"), 3, 0, 0, nullptr));
    std::wstring appOtherCase = App();
    appOtherCase.replace(appOtherCase.size() - 7, 7, L"APP.EXE");

    struct Case {
        const wchar_t* what;
        std::wstring target, chosen;
        bool cleared;
    };
    const Case cases[] = {
        {L"the same program, written identically", App() + L" -a", App(), false},
        {L"another program", App() + L" -a", Tool(), true},
        {L"the same file written in another letter case", appOtherCase + L" -a", App(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().LoadLink(link);
        ASSERT_EQ(Form().LinkInfo().IconIndex, 3);
        Form().SetText(TCtl::edRTarget, c.target);
        PickFile(TCtl::sbRTarget, c.chosen);
        ASSERT_EQ(Field(TCtl::edRTarget), c.chosen + L" -a");
        EXPECT_EQ(Form().LinkInfo().IconPath, c.cleared ? L"" : folder_.Path(L"icons.dll"));
        EXPECT_EQ(Form().LinkInfo().IconIndex, c.cleared ? 0 : 3);
    }
}

TEST_F(PickerTest, TheDestinationPickerOpensBelowItsButtonTitledByTheLabel)
{
    const std::wstring copies = Folder(L"copies");
    Form().SetText(TCtl::edBDest, copies);
    const TPickerSeen seen = PickFolder(TCtl::sbBDest, IDOK);
    const POINT origin = BottomLeft(TCtl::sbBDest);
    EXPECT_EQ(seen.rect.left, origin.x);
    EXPECT_EQ(seen.rect.top, origin.y);
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), L"Destination:"), seen.texts.end());
    EXPECT_EQ(Field(TCtl::edBDest), copies);

    // The title is the label's caption as it reads at the click.
    Form().SetText(TCtl::lbBDest, L"Copies go to:");
    const TPickerSeen renamed = PickFolder(TCtl::sbBDest, IDCANCEL);
    EXPECT_NE(std::find(renamed.texts.begin(), renamed.texts.end(), L"Copies go to:"), renamed.texts.end());

    // The access key's marker never shows in the title; a doubled one is a plain ampersand.
    Form().SetText(TCtl::lbBDest, L"Copies && &go to:");
    const TPickerSeen marked = PickFolder(TCtl::sbBDest, IDCANCEL);
    EXPECT_NE(std::find(marked.texts.begin(), marked.texts.end(), L"Copies & go to:"), marked.texts.end());
}

TEST_F(PickerTest, AFolderPickerIsOwnedByTheEditorWhichTakesNoCommandUntilItCloses)
{
    for (TCtl button : {TCtl::sbBDest, TCtl::sbRWorkDir}) {
        SCOPED_TRACE(ControlDef(button).name);
        Form().SetText(TCtl::edBSrc, L"D:\\kept.db");
        HWND owner = nullptr;
        bool editorEnabled = true;
        DialogScript script;
        TAnswer answer;
        answer.button = IDCANCEL;
        answer.before = [&](HWND dlg) {
            owner = GetWindow(dlg, GW_OWNER);
            editorEnabled = IsWindowEnabled(Form().Handle()) != FALSE;
            // New, another "..." and a close, as clicks would arrive while the picker is up.
            PostMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ActionCommand(TActionId::acNew), 0), 0);
            PostMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ControlCommand(TCtl::sbRWorkDir), BN_CLICKED),
                         reinterpret_cast<LPARAM>(Form().Ctl(TCtl::sbRWorkDir)));
            PostMessageW(Form().Handle(), WM_COMMAND, MAKEWPARAM(ActionCommand(TActionId::acExit), 0), 0);
        };
        script.Answer(answer);
        Click(button);
        EXPECT_EQ(owner, Form().Handle());
        EXPECT_FALSE(editorEnabled);
        EXPECT_EQ(script.Seen().size(), 1u) << "no second picker";
        ASSERT_TRUE(IsWindow(Form().Handle()));
        EXPECT_TRUE(IsWindowEnabled(Form().Handle()));
        EXPECT_EQ(Field(TCtl::edBSrc), L"D:\\kept.db");
    }
}

TEST_F(PickerTest, TheStartupFolderPickerOpensBelowItsButtonTitledByTheLabel)
{
    const std::wstring work = Folder(L"work");
    Form().SetText(TCtl::edRWorkDir, work);
    const TPickerSeen seen = PickFolder(TCtl::sbRWorkDir, IDCANCEL);
    const POINT origin = BottomLeft(TCtl::sbRWorkDir);
    EXPECT_EQ(seen.rect.left, origin.x);
    EXPECT_EQ(seen.rect.top, origin.y);
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), L"Startup folder:"), seen.texts.end());

    Form().SetText(TCtl::lbRWorkDir, L"Start in:");
    const TPickerSeen renamed = PickFolder(TCtl::sbRWorkDir, IDCANCEL);
    EXPECT_NE(std::find(renamed.texts.begin(), renamed.texts.end(), L"Start in:"), renamed.texts.end());
}

TEST_F(PickerTest, TheDestinationChangesOnlyWhenTheChoiceDiffersBeyondAsciiCase)
{
    const std::wstring copies = Folder(L"Copies"), other = Folder(L"other");
    const std::wstring apples = Folder(L"\u00c4pfel"); // a letter beyond ASCII in upper case

    struct Case {
        const wchar_t* what;
        std::wstring field;
        int command;
        std::wstring select; // empty: the picker's own start selection
        std::wstring after;
    };
    std::wstring copiesUpper = base_ + L"\\COPIES";
    const Case cases[] = {
        {L"the shown folder, in other ASCII case", copiesUpper, IDOK, copies, copiesUpper},
        {L"another folder", copiesUpper, IDOK, other, other},
        {L"a letter beyond ASCII in other case counts", folder_.Path(L"\u00e4pfel"), IDOK, apples, apples},
        {L"cancelled", copies, IDCANCEL, other, copies},
        {L"a reference is not expanded, and stays when cancelled", L"%QUILLET_PICK%\\Copies", IDCANCEL, L"",
         L"%QUILLET_PICK%\\Copies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().SetText(TCtl::edBDest, c.field);
        PickFolder(TCtl::sbBDest, c.command, c.select);
        EXPECT_EQ(BrowseStartFolder, c.field); // opened as written
        EXPECT_EQ(Field(TCtl::edBDest), c.after);
    }
}

TEST_F(PickerTest, AStartupFolderWrittenAsAReferenceStaysWhenItsFolderIsPicked)
{
    const std::wstring work = Folder(L"work"), other = Folder(L"other");
    const std::wstring reference = L"%QUILLET_PICK%\\work";

    struct Case {
        const wchar_t* what;
        std::wstring field;
        int command;
        std::wstring select;
        std::wstring after;
    };
    const Case cases[] = {
        {L"the folder it expands to", reference, IDOK, L"", reference},
        {L"the same folder in other ASCII case", L"%QUILLET_PICK%\\WORK", IDOK, work, L"%QUILLET_PICK%\\WORK"},
        {L"another folder", reference, IDOK, other, other},
        {L"cancelled", reference, IDCANCEL, other, reference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().SetText(TCtl::edRWorkDir, c.field);
        PickFolder(TCtl::sbRWorkDir, c.command, c.select);
        EXPECT_EQ(BrowseStartFolder, ExpandEnvStrings(c.field)); // opened expanded
        EXPECT_EQ(Field(TCtl::edRWorkDir), c.after);
    }
}

} // namespace
} // namespace quillet::test
