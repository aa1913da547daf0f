// The four field pickers, in process under Wine: the file dialogs and the folder picker are driven
// through the thread's CBT hook.
#include "form_fixture.h"

#include "shell/shell_folders.h"
#include "shortcuts/shell_linker.h"

#include <shlobj.h>
#include <shobjidl.h>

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
    std::vector<std::wstring> texts; // its caption and its controls' texts
    TSeenDialog dialog;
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

    // Clicks a folder button; the picker is answered with OK (choosing select, when given, else the
    // folder it opened in) or Cancel. The result is what was seen of the picker.
    TPickerSeen PickFolder(TCtl button, int command, const std::wstring& select = L"")
    {
        TPickerSeen seen;
        DialogScript script;
        TAnswer answer;
        answer.button = command;
        answer.before = [&](HWND dlg) {
            GetWindowRect(dlg, &seen.rect);
            seen.texts.push_back(WindowText(dlg));
            EnumChildWindows(dlg, CollectText, reinterpret_cast<LPARAM>(&seen.texts));
            // The folder is typed into the name box, as a user may; Wine's picker does not take the
            // folder it shows when nothing is typed.
            if (command == IDOK)
                SetWindowTextW(FileNameBox(dlg), (select.empty() ? script.Seen().back().folder : select).c_str());
        };
        script.Answer(answer);
        Click(button);
        EXPECT_EQ(script.Seen().size(), 1u);
        if (!script.Seen().empty())
            seen.dialog = script.Seen()[0];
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

// Each of the four file dialogs is today's Common Item Dialog, owned by the editor, with its title,
// its filter and its options: shortcuts returned as themselves only where they must be, and no
// question before overwriting.
TEST_F(PickerTest, TheFileDialogsAreTodaysDialogWithTheirOwnOptions)
{
    struct Case {
        TFileDialog* dialog;
        const wchar_t* title;
        TDialogKind kind;
        bool linksAsThemselves;
        const wchar_t* firstFilter; // as the filter box shows it
    };
    const Case cases[] = {
        {&Form().odLink, L"Open shortcut", TDialogKind::Open, true, L"Shortcut files (*.lnk)"},
        {&Form().odApp, L"Select target to run", TDialogKind::Open, false, L"Executable files (*.exe, *.bat, *.com)"},
        {&Form().odData, L"Select source to backup", TDialogKind::Open, false, L"All files (*.*)"},
        {&Form().sdLink, L"Save shortcut", TDialogKind::Save, true, L"Shortcut files (*.lnk)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.dialog->SetFileName(App());
        DialogScript script;
        std::wstring filterShown;
        HWND owner = nullptr, shown = nullptr;
        TAnswer cancel;
        cancel.before = [&](HWND dlg) {
            shown = dlg;
            owner = GetWindow(dlg, GW_OWNER);
            // The filter box: the one combo box of the dialog's own that lists the filters.
            for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (GetDlgCtrlID(child) == 0x470) // cmb1
                    filterShown = WindowText(child);
        };
        script.Answer(cancel);
        EXPECT_FALSE(c.dialog->Execute(Form().Handle()));
        ASSERT_EQ(script.Seen().size(), 1u);
        const TSeenDialog& seen = script.Seen()[0];
        EXPECT_EQ(seen.caption, c.title);
        ASSERT_TRUE(seen.recorded);
        EXPECT_TRUE(seen.record.itemDialog);
        EXPECT_EQ(seen.record.kind, c.kind);
        EXPECT_EQ(seen.record.owner, Form().Handle());
        EXPECT_EQ(seen.record.window, shown);
        EXPECT_EQ(owner, Form().Handle());
        EXPECT_EQ((seen.record.options & FOS_NODEREFERENCELINKS) != 0, c.linksAsThemselves);
        EXPECT_EQ(seen.record.options & FOS_OVERWRITEPROMPT, 0u);
        EXPECT_EQ(seen.record.options & FOS_FILEMUSTEXIST, 0u);
        EXPECT_NE(seen.record.options & FOS_FORCEFILESYSTEM, 0u);
        EXPECT_EQ(seen.folder + L"\\", folder_.Path());
        EXPECT_EQ(seen.fileName, L"app.exe");
        EXPECT_EQ(filterShown, c.firstFilter);
    }
}

// The close query sits in OnFileOk: the caller's check may keep the dialog open (the user then
// chooses again) or put another name in place of the chosen one, and the double-click guard starts
// only when the dialog really closes.
TEST_F(PickerTest, TheCloseQueryCanKeepTheDialogOpenAndTheGuardStartsOnlyOnClosing)
{
    const std::wstring refused = Tool(), accepted = App(), replaced = folder_.Path(L"app.exe.lnk");
    std::vector<std::wstring> checked;
    std::vector<bool> guardWhenChecked;
    HWND checkedIn = nullptr;
    Form().odData.onCheckFile = [&](HWND dialog, std::wstring& fileName) {
        checked.push_back(fileName);
        guardWhenChecked.push_back(Form().GuardActive());
        checkedIn = dialog;
        if (fileName != refused) {
            fileName = replaced;
            return true;
        }
        // Still open: the user types another name and confirms again.
        SetWindowTextW(FileNameBox(dialog), accepted.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return false;
    };
    const TSeenDialog seen = PickFile(TCtl::sbBSrc, refused);
    Form().odData.onCheckFile = nullptr;
    EXPECT_EQ(checked, (std::vector<std::wstring>{refused, accepted}));
    EXPECT_EQ(guardWhenChecked, (std::vector<bool>{false, false})) << "no guard while the dialog stays open";
    EXPECT_EQ(checkedIn, seen.record.window);
    EXPECT_EQ(Field(TCtl::edBSrc), replaced);
    EXPECT_TRUE(Form().GuardActive()) << "the guard started when the dialog closed";
    EXPECT_EQ(GetCapture(), Form().HiddenWindow());
    EXPECT_TRUE(PumpUntil(&Form(), [&] { return !Form().GuardActive(); }));
}

// Where the Common Item Dialog cannot be created, the older dialogs serve, with the same close query.
TEST_F(PickerTest, TheOlderDialogsServeWhereTodaysCannotBeCreated)
{
    SetItemDialogUnavailable(true);
    struct Restore {
        ~Restore() { SetItemDialogUnavailable(false); }
    } restore;
    std::wstring checked;
    Form().odApp.onCheckFile = [&](HWND, std::wstring& fileName) {
        checked = fileName;
        fileName = Tool();
        return true;
    };
    const TSeenDialog file = PickFile(TCtl::sbRTarget, App());
    Form().odApp.onCheckFile = nullptr;
    EXPECT_EQ(file.caption, L"Select target to run");
    ASSERT_TRUE(file.recorded);
    EXPECT_FALSE(file.record.itemDialog);
    EXPECT_EQ(checked, App());
    EXPECT_EQ(Field(TCtl::edRTarget), Tool()) << "the name the check put in place";
    EXPECT_TRUE(Form().GuardActive()) << "the close query ran";
    EXPECT_TRUE(PumpUntil(&Form(), [&] { return !Form().GuardActive(); }));

    const std::wstring work = Folder(L"work");
    Form().SetText(TCtl::edRWorkDir, work);
    const TPickerSeen picker = PickFolder(TCtl::sbRWorkDir, IDCANCEL);
    ASSERT_TRUE(picker.dialog.recorded);
    EXPECT_FALSE(picker.dialog.record.itemDialog);
    EXPECT_EQ(picker.dialog.record.owner, Form().Handle());
    EXPECT_EQ(picker.dialog.folder, work);
}

// The folder pickers open in the field's folder or its nearest existing parent, owned by the editor.
TEST_F(PickerTest, AFolderPickerOpensInTheFieldsFolderOrItsNearestExistingParent)
{
    const std::wstring work = Folder(L"work");
    struct Case {
        const wchar_t* what;
        TCtl button, field;
        std::wstring text, shown;
    };
    const Case cases[] = {
        {L"an existing destination", TCtl::sbBDest, TCtl::edBDest, work, work},
        {L"a missing destination", TCtl::sbBDest, TCtl::edBDest, work + L"\\gone\\deeper", work},
        {L"a startup folder as a reference", TCtl::sbRWorkDir, TCtl::edRWorkDir, L"%QUILLET_PICK%\\work", work},
        {L"a missing startup folder", TCtl::sbRWorkDir, TCtl::edRWorkDir, work + L"\\gone", work},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().SetText(c.field, c.text);
        const TPickerSeen seen = PickFolder(c.button, IDCANCEL);
        ASSERT_TRUE(seen.dialog.recorded);
        EXPECT_TRUE(seen.dialog.record.itemDialog);
        EXPECT_EQ(seen.dialog.record.kind, TDialogKind::Folder);
        EXPECT_NE(seen.dialog.record.options & FOS_PICKFOLDERS, 0u);
        EXPECT_EQ(seen.dialog.record.owner, Form().Handle());
        EXPECT_EQ(seen.dialog.folder, c.shown);
        EXPECT_EQ(Field(c.field), c.text);
    }
}

// On a second monitor (a seam gives its work area: Wine has one monitor) the dialogs open there, not
// on the primary one: the picker below its button as far as the monitor allows, a file dialog over
// the editor.
TEST_F(PickerTest, TheDialogsOpenOnTheEditorsMonitor)
{
    RECT editor{};
    GetWindowRect(Form().Handle(), &editor);
    const POINT origin = BottomLeft(TCtl::sbBDest);
    // A monitor that starts right of the button's corner, below the editor's top.
    const RECT monitor{origin.x + 50, editor.top + 10, origin.x + 50 + 1920, editor.top + 10 + 1040};
    SetDialogWorkArea(monitor);
    struct Restore {
        ~Restore() { SetDialogWorkArea(std::nullopt); }
    } restore;
    const TPickerSeen picker = PickFolder(TCtl::sbBDest, IDCANCEL);
    EXPECT_EQ(picker.rect.left, monitor.left);
    EXPECT_EQ(picker.rect.top, origin.y);

    DialogScript script;
    RECT file{};
    TAnswer cancel;
    cancel.before = [&](HWND dlg) { GetWindowRect(dlg, &file); };
    script.Answer(cancel);
    Form().odData.Execute(Form().Handle());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_GE(file.left, monitor.left);
    EXPECT_GE(file.top, monitor.top);
    EXPECT_LE(file.right, monitor.right);
    EXPECT_LE(file.bottom, monitor.bottom);
}

} // namespace
} // namespace quillet::test
