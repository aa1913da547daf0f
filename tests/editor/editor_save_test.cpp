// Save at the window: what the count field shows is what is written, a data file that is not there
// is asked about, and a shortcut that cannot be written is told, with the typed edits kept.
#include "form_fixture.h"

#include "shell/shell_execute.h"
#include "shortcuts/shell_linker.h"

#include <string>

namespace quillet::test {
namespace {

// Closes a popup menu once it shows.
void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD)
{
    const HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup))
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
}

class SaveTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        data_ = folder_.Path(L"books.db");
        WriteTextFile(data_, "the ledger");
        Form().SetText(TCtl::edBSrc, data_);
        Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    }
    // The count as an earlier release wrote it, and as it may be pasted: digits grouped by the user's locale.
    static std::wstring Grouped(int count)
    {
        wchar_t separator[8] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8);
        const std::wstring digits = std::to_wstring(count);
        return digits.size() > 3 ? digits.substr(0, digits.size() - 3) + separator + digits.substr(digits.size() - 3)
                                 : digits;
    }
    // The focus into the count field and out again, as a click into the next field does.
    void LeaveCount()
    {
        SetFocus(Form().Ctl(TCtl::edBCount));
        ASSERT_EQ(GetFocus(), Form().Ctl(TCtl::edBCount));
        SetFocus(Form().Ctl(TCtl::edBSrc));
        Pump(&Form());
    }
    TempFolder folder_;
    std::wstring data_;
};

TEST_F(SaveTest, TheCountFieldShowsTheCountThatIsWritten)
{
    // The spinner stands at 8 before each text is typed.
    struct Row {
        std::wstring typed;
        std::wstring shown; // after the field has left the focus
        int written;
    };
    const Row rows[] = {
        {L"0", L"1", 1},
        {L"1", L"1", 1},
        {L"1024", L"1024", 1024},
        // Pasted with the locale's grouping (or kept from an older release): shown plain.
        {Grouped(1024), L"1024", 1024},
        {L"1025", L"1024", 1024},
        {L"5000", L"1024", 1024},
        {L"-3", L"1", 1},
        {L"text", L"8", 8},
        {L"", L"8", 8},
    };
    Form().Show();
    const std::wstring shortcut = folder_.Path(L"Count.lnk");
    for (const Row& row : rows) {
        SCOPED_TRACE(L"typed \"" + row.typed + L"\"");
        Form().SetCountPosition(8);
        Form().SetText(TCtl::edBCount, row.typed);
        LeaveCount();
        EXPECT_EQ(Form().Text(TCtl::edBCount), row.shown);

        // Typed again and saved without leaving the field: Save shows the count it writes.
        Form().SetCountPosition(8);
        Form().SetText(TCtl::edBCount, row.typed);
        DialogScript script;
        std::wstring shownAtSave; // what the field shows while the Save dialog asks for the name
        TAnswer name{shortcut};
        name.before = [&](HWND) { shownAtSave = Form().Text(TCtl::edBCount); };
        script.Answer(name);
        script.Answer({L"", IDYES}); // the question whether to replace the file of the row before
        Form().Execute(TActionId::acSave);
        Pump(&Form());
        EXPECT_EQ(shownAtSave, row.shown);
        TLinkInfo info;
        ASSERT_TRUE(GetLinkInfo(shortcut, info));
        EXPECT_EQ(info.Arguments.substr(0, info.Arguments.find(L' ')), L"/OC" + std::to_wstring(row.written));
    }
}

// The count field takes digits only as typed; its spinner writes the count without grouping.
TEST_F(SaveTest, TheCountFieldTakesDigitsOnly)
{
    const HWND field = Form().Ctl(TCtl::edBCount);
    Form().SetCountPosition(8);
    SendMessageW(field, EM_SETSEL, 0, -1);
    for (const wchar_t c : std::wstring(L"a-,. x"))
        SendMessageW(field, WM_CHAR, c, 0);
    EXPECT_EQ(Form().Text(TCtl::edBCount), L"8") << "no character but a digit is taken";
    SendMessageW(field, WM_CHAR, L'1', 0);
    SendMessageW(field, WM_CHAR, L'2', 0);
    EXPECT_EQ(Form().Text(TCtl::edBCount), L"12");
    Form().SetCountPosition(1024);
    EXPECT_EQ(Form().Text(TCtl::edBCount), L"1024");
}

TEST_F(SaveTest, BackupAndRestoreShowTheCountTheyUse)
{
    for (const TActionId action : {TActionId::acBackup, TActionId::acRestore}) {
        SCOPED_TRACE(static_cast<int>(action));
        Form().SetCountPosition(8);
        Form().SetText(TCtl::edBCount, L"5000");
        DialogScript script;
        script.Answer({L"", IDOK}); // the Backup box
        // Restore's menu, which says "Nothing to restore", is closed unused.
        const UINT_PTR closer = SetTimer(nullptr, 0, 20, &CloseOpenMenu);
        Form().Execute(action);
        KillTimer(nullptr, closer);
        Pump(&Form());
        EXPECT_EQ(Form().Text(TCtl::edBCount), L"1024");
        // Backup made its copy; none is left for Restore to list, so that it says "Nothing to restore."
        const std::wstring copy = folder_.Path(L"__history\\books.db.~1~");
        EXPECT_EQ(action == TActionId::acBackup, DeleteFileW(copy.c_str()) != FALSE);
        RemoveDirectoryW(folder_.Path(L"__history").c_str());
    }
}

TEST_F(SaveTest, ACountTypedOutOfRangeIsAnEditWhenItStandsForAnotherCount)
{
    // The fields as cleared by New, with the spinner at 1024.
    Form().SetCountPosition(1024);
    {
        DialogScript discard;
        discard.Answer({L"", IDNO}); // the Source and Target typed by the fixture go
        Form().Execute(TActionId::acNew);
    }
    ASSERT_FALSE(Form().FieldsChanged());
    // 5000 stands for 1024: no change, nothing asked.
    Form().SetText(TCtl::edBCount, L"5000");
    {
        DialogScript none;
        EXPECT_TRUE(Form().QuerySaveChanges());
        EXPECT_TRUE(none.Seen().empty());
    }
    EXPECT_EQ(Form().Text(TCtl::edBCount), L"1024");
    // 0 stands for 1: a change, which Esc (or New, Open, ...) asks about.
    Form().SetText(TCtl::edBCount, L"0");
    DialogScript script;
    script.Answer({L"", IDCANCEL});
    EXPECT_FALSE(Form().QuerySaveChanges());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(Form().Text(TCtl::edBCount), L"1");
}

TEST_F(SaveTest, AMissingDataFileIsAskedAboutBeforeTheDialogAndNoWritesNothing)
{
    const std::wstring missing = folder_.Path(L"ledger.db");
    Form().SetText(TCtl::edBSrc, missing);
    const std::wstring shortcut = folder_.Path(L"Ledger.lnk");
    // No: back to the window, no dialog opened.
    DialogScript script;
    script.Answer({L"", IDNO});
    Form().Execute(TActionId::acSave);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].text, SaveMissingSourceBox(missing).text);
    EXPECT_EQ(script.Seen()[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(script.Seen()[0].defaultButton, IDNO);
    EXPECT_EQ(script.Seen()[0].icon, LoadIconW(nullptr, IDI_WARNING));
    EXPECT_EQ(GetFileAttributesW(shortcut.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Form().LinkFile().empty());
    EXPECT_TRUE(Form().FieldsChanged());

    // Yes: then the dialog, and the file replaced is asked about after it.
    WriteTextFile(shortcut, "not yet a shortcut");
    script.Answer({L"", IDYES});
    script.Answer({shortcut});
    script.Answer({L"", IDYES});
    Form().Execute(TActionId::acSave);
    ASSERT_EQ(script.Seen().size(), 4u);
    EXPECT_EQ(script.Seen()[1].text, SaveMissingSourceBox(missing).text);
    EXPECT_EQ(script.Seen()[3].text, ReplaceShortcutBox(shortcut).text);
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(shortcut, info));
    EXPECT_NE(info.Arguments.find(missing), std::wstring::npos) << info.Arguments;
    EXPECT_EQ(Form().LinkFile(), shortcut);
    EXPECT_FALSE(Form().FieldsChanged());
}

// A shortcut that cannot be written: one in the common Start menu for a user without administrator
// rights. Under Wine run as root a read-only attribute stops no write, so another program holds the
// file open for reading only; the box is the same with the system's reason for that.
TEST_F(SaveTest, AShortcutThatCannotBeWrittenIsToldAndKeepsTheEdits)
{
    const std::wstring shortcut = folder_.Path(L"Books.lnk");
    ASSERT_TRUE(CreateLink(shortcut, RunningProgramPath(), L"", L"", L"/OC8 /BS" + data_ + L" /BD C:\\app.exe", L"", 0,
                           0, 0, nullptr));
    Form().LoadLink(shortcut);
    const HANDLE holder =
        CreateFileW(shortcut.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Form().SetCountPosition(3);
    DialogScript script;
    script.Answer({shortcut});
    script.Answer({L"", IDYES}); // replace it
    script.Answer({L"", IDOK});  // the failure
    Form().Execute(TActionId::acSave);
    Pump(&Form());
    CloseHandle(holder);
    ASSERT_EQ(script.Seen().size(), 3u);
    const TSeenDialog& box = script.Seen()[2];
    EXPECT_EQ(box.caption, L"Quillet");
    EXPECT_EQ(box.text, SaveFailedBox(shortcut, SysErrorMessage(ERROR_SHARING_VIOLATION)).text);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_WARNING));
    // The file keeps its line; the window keeps the edit, and Esc would still ask.
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(shortcut, info));
    EXPECT_EQ(info.Arguments.substr(0, 5), L"/OC8 ");
    EXPECT_EQ(Form().CountPosition(), 3);
    EXPECT_EQ(Form().LinkFile(), shortcut);
    EXPECT_TRUE(Form().FieldsChanged());
}

} // namespace
} // namespace quillet::test
