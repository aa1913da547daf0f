// Typed edits are never dropped without a question: Esc, New, Open, the Start menu entries, a recent
// entry, a drop and the reload after the property sheet ask first when the fields have changed.
#include "form_fixture.h"

#include "shortcuts/shell_linker.h"

#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#include <cstring>
#include <functional>

namespace quillet::test {
namespace {

class ChangesTest : public FormTest {
protected:
    // One of this program's own shortcuts, as the editor writes them.
    std::wstring MakeOwnLink(const std::wstring& name, const std::wstring& source)
    {
        const std::wstring file = folder_.Path(name);
        EXPECT_TRUE(CreateLink(file, RunningProgramPath(), L"", L"", L"/OC8 /BS" + source + L" /BD C:\\app.exe", L"", 0,
                               0, 0, nullptr))
            << file;
        return file;
    }
    void PressEsc()
    {
        MSG msg{Form().Ctl(TCtl::edBSrc), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
        EXPECT_TRUE(Form().PreTranslateMessage(msg));
    }
    TempFolder folder_;
};

constexpr wchar_t kQuestionToNew[] = L"Save changes to a new shortcut?";

TEST_F(ChangesTest, EscClosesAtOnceWithoutEditsAndAsksAfterOne)
{
    DialogScript script;
    Form().SetText(TCtl::edBSrc, L"D:\\data.db");
    script.Answer({L"", IDCANCEL});
    PressEsc();
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].caption, L"Quillet");
    EXPECT_EQ(script.Seen()[0].text, kQuestionToNew);
    EXPECT_EQ(script.Seen()[0].buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    EXPECT_EQ(script.Seen()[0].defaultButton, IDYES);
    // Cancel stays: the window and the field.
    ASSERT_TRUE(IsWindow(Form().Handle()));
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\data.db");

    // No goes on: the window closes.
    script.Answer({L"", IDNO});
    PressEsc();
    EXPECT_EQ(script.Seen().size(), 2u);
    EXPECT_FALSE(IsWindow(Form().Handle()));
}

TEST_F(ChangesTest, TheCloseBoxAsksAfterAnEditOnceAsEscDoes)
{
    DialogScript script;
    Form().SetText(TCtl::edBSrc, L"D:\\data.db");
    script.Answer({L"", IDCANCEL});
    SendMessageW(Form().Handle(), WM_CLOSE, 0, 0);
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].text, kQuestionToNew);
    ASSERT_TRUE(IsWindow(Form().Handle()));
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\data.db");

    // Esc closes through the same question, asked once.
    script.Answer({L"", IDNO});
    PressEsc();
    EXPECT_EQ(script.Seen().size(), 2u);
    EXPECT_FALSE(IsWindow(Form().Handle()));
}

TEST_F(ChangesTest, EscWithoutAnEditClosesWithoutAWord)
{
    DialogScript script;
    // Typing and typing back leaves nothing changed.
    Form().SetText(TCtl::edBSrc, L"x");
    Form().SetText(TCtl::edBSrc, L"");
    PressEsc();
    EXPECT_TRUE(script.Seen().empty());
    EXPECT_FALSE(IsWindow(Form().Handle()));
}

// Every way of replacing the fields, with what it opens when nothing has changed (if anything).
struct TWay {
    const char* name;
    std::function<void(TfrmQuillet&)> run;
    const wchar_t* dialogWithoutEdits; // nullptr: nothing shows
};

TEST_F(ChangesTest, EveryWayOfReplacingTheFieldsAsksAfterAnEditAndNeverWithout)
{
    const std::wstring books = MakeOwnLink(L"Books.lnk", L"D:\\books.db");
    const std::wstring other = MakeOwnLink(L"Other.lnk", L"D:\\other.db");
    Form().LoadLink(other);
    Form().LoadLink(books); // the recent list: Books, Other

    const TWay ways[] = {
        {"New", [](TfrmQuillet& f) { f.Execute(TActionId::acNew); }, nullptr},
        {"Open", [](TfrmQuillet& f) { f.Execute(TActionId::acOpen); }, L"Open shortcut"},
        {"Start menu (user)", [](TfrmQuillet& f) { f.Startmenu1Click(); }, L"Open shortcut"},
        {"Start menu (all users)", [](TfrmQuillet& f) { f.Startmenuallusers1Click(); }, L"Open shortcut"},
        {"a recent entry", [](TfrmQuillet& f) { f.miOpenLink(1); }, nullptr},
        {"a drop",
         [&](TfrmQuillet& f) {
             PostDrop(f.Handle(), {other});
             Pump(&f);
         },
         nullptr},
        {"the reload after the property sheet",
         [](TfrmQuillet& f) {
             TouchLater(f.LinkFile());
             f.DoAppActivate();
         },
         nullptr},
    };
    // An edit of any one field counts.
    const std::function<void(TfrmQuillet&)> edits[] = {
        [](TfrmQuillet& f) { f.SetText(TCtl::edBSrc, L"D:\\typed.db"); },
        [](TfrmQuillet& f) { f.SetText(TCtl::edBDest, L"E:\\copies"); },
        [](TfrmQuillet& f) { f.SetText(TCtl::edRTarget, L"C:\\other.exe"); },
        [](TfrmQuillet& f) { f.SetText(TCtl::edRWorkDir, L"C:\\"); },
        [](TfrmQuillet& f) { SendMessageW(f.Ctl(TCtl::rbBOne), BM_CLICK, 0, 0); },
        [](TfrmQuillet& f) { f.SetCountPosition(9); },
    };
    int editIndex = 0;
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.name);
        Form().LoadLink(books);
        {
            // Cancel stays: the fields, the shortcut and the recent list as they were.
            DialogScript script;
            script.Answer({L"", IDCANCEL});
            edits[editIndex++ % std::size(edits)](Form());
            ASSERT_TRUE(Form().FieldsChanged());
            const std::wstring source = Form().Text(TCtl::edBSrc), target = Form().Text(TCtl::edRTarget);
            const bool simple = Form().Checked(TCtl::rbBOne);
            const int count = Form().CountPosition();
            const auto recent = Form().RecentItems();
            way.run(Form());
            ASSERT_EQ(script.Seen().size(), 1u);
            EXPECT_EQ(script.Seen()[0].text, L"Save changes to Books?");
            EXPECT_EQ(Form().LinkFile(), books);
            EXPECT_EQ(Form().Text(TCtl::edBSrc), source);
            EXPECT_EQ(Form().Text(TCtl::edRTarget), target);
            EXPECT_EQ(Form().Checked(TCtl::rbBOne), simple);
            EXPECT_EQ(Form().CountPosition(), count);
            EXPECT_EQ(Form().RecentItems(), recent);
        }
        {
            // Without an edit the way goes on as before: no question.
            Form().LoadLink(books);
            DialogScript script;
            script.Answer({L"", IDCANCEL});
            way.run(Form());
            if (way.dialogWithoutEdits) {
                ASSERT_EQ(script.Seen().size(), 1u);
                EXPECT_EQ(script.Seen()[0].caption, way.dialogWithoutEdits);
            } else {
                EXPECT_TRUE(script.Seen().empty());
            }
        }
    }
}

TEST_F(ChangesTest, NoGoesOnAndDropsTheEdits)
{
    const std::wstring books = MakeOwnLink(L"Books.lnk", L"D:\\books.db");
    const std::wstring other = MakeOwnLink(L"Other.lnk", L"D:\\other.db");
    Form().LoadLink(books);
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    DialogScript script;
    script.Answer({L"", IDNO});
    PostDrop(Form().Handle(), {other});
    Pump(&Form());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(Form().LinkFile(), other);
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\other.db");
    EXPECT_FALSE(Form().FieldsChanged());
}

TEST_F(ChangesTest, YesSavesThenGoesOnAndACancelledSaveStays)
{
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    DialogScript script;

    // Yes, then the save dialog cancelled: nothing was saved, so New does not go on.
    script.Answer({L"", IDYES});
    script.Answer({L"", IDCANCEL});
    Form().Execute(TActionId::acNew);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(script.Seen()[0].text, kQuestionToNew);
    EXPECT_EQ(script.Seen()[1].caption, L"Save shortcut");
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\typed.db");

    // Yes, then a name: the shortcut is written, and New clears the fields.
    const std::wstring saved = folder_.Path(L"Typed.lnk");
    script.Answer({L"", IDYES});
    script.Answer({saved});
    Form().Execute(TActionId::acNew);
    ASSERT_EQ(script.Seen().size(), 4u);
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(saved, info));
    EXPECT_NE(info.Arguments.find(L"/BSD:\\typed.db"), std::wstring::npos) << info.Arguments;
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"");
    EXPECT_TRUE(Form().LinkFile().empty());

    // Yes while Save is unavailable (no target): nothing can be saved, so the editor stays.
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    script.Answer({L"", IDYES});
    Form().Execute(TActionId::acNew);
    ASSERT_EQ(script.Seen().size(), 5u);
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\typed.db");
}

TEST_F(ChangesTest, YesWithAFailedSaveKeepsTheEditsAndStays)
{
    const std::wstring books = MakeOwnLink(L"Books.lnk", L"D:\\books.db");
    Form().LoadLink(books);
    // Another program holds the file open for reading only: it cannot be written over.
    const HANDLE held = CreateFileW(books.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({books});
    script.Answer({L"", IDYES}); // the question whether to replace it
    Form().Execute(TActionId::acNew);
    TLinkInfo info;
    const bool read = GetLinkInfo(books, info);
    CloseHandle(held);
    ASSERT_TRUE(read);
    EXPECT_EQ(info.Arguments.find(L"typed"), std::wstring::npos) << info.Arguments;
    // New did not go on: the typed edit, the shortcut and the question for next time all stay.
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\typed.db");
    EXPECT_EQ(Form().LinkFile(), books);
    EXPECT_TRUE(Form().FieldsChanged());
}

TEST_F(ChangesTest, ARecentEntryChosenBeforeYesOpensTheEntryChosen)
{
    const std::wstring books = MakeOwnLink(L"Books.lnk", L"D:\\books.db");
    const std::wstring other = MakeOwnLink(L"Other.lnk", L"D:\\other.db");
    Form().LoadLink(other);
    Form().LoadLink(books); // the recent list: Books, Other
    Form().Execute(TActionId::acNew);
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({folder_.Path(L"Typed.lnk")});
    // The save puts Typed first, which moves Other down the list.
    Form().miOpenLink(1);
    ASSERT_EQ(script.Seen().size(), 2u);
    EXPECT_EQ(Form().LinkFile(), other);
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\other.db");
}

TEST_F(ChangesTest, YesAfterThePropertySheetSavesTheSheetsChangesWithTheEdits)
{
    const std::wstring books = MakeOwnLink(L"Books.lnk", L"D:\\books.db");
    Form().LoadLink(books);
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    // What the property sheet writes: the same shortcut with a description, an icon and a hot key.
    TLinkInfo before;
    ASSERT_TRUE(GetLinkInfo(books, before));
    const std::wstring icon = folder_.Path(L"books.ico");
    const std::uint16_t hotKey = MAKEWORD('B', HOTKEYF_CONTROL | HOTKEYF_ALT);
    ASSERT_TRUE(
        CreateLink(books, before.Path, L"The books", before.WorkDir, before.Arguments, icon, 2, hotKey, 0, nullptr));
    DialogScript script;
    script.Answer({L"", IDYES});
    script.Answer({books});
    script.Answer({L"", IDYES}); // the question whether to replace it
    Form().DoAppActivate();
    TLinkInfo after;
    ASSERT_TRUE(GetLinkInfo(books, after));
    EXPECT_NE(after.Arguments.find(L"/BSD:\\typed.db"), std::wstring::npos) << after.Arguments;
    EXPECT_EQ(after.Description, L"The books");
    EXPECT_EQ(after.IconPath, icon);
    EXPECT_EQ(after.IconIndex, 2);
    EXPECT_EQ(after.HotKey, hotKey);
    EXPECT_FALSE(Form().FieldsChanged());
}

TEST_F(ChangesTest, TheEndOfTheSessionAsksAfterAnEditAndCancelHoldsIt)
{
    const struct {
        const char* what;
        bool edit;
        int answer;
        LRESULT mayEnd;
    } cases[] = {
        {"no edit: no question", false, IDCANCEL, TRUE},
        {"an edit, Cancel", true, IDCANCEL, FALSE},
        {"an edit, No", true, IDNO, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.edit)
            Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
        DialogScript script;
        script.Answer({L"", c.answer});
        EXPECT_EQ(SendMessageW(Form().Handle(), WM_QUERYENDSESSION, 0, 0), c.mayEnd);
        EXPECT_EQ(script.Seen().size(), c.edit ? 1u : 0u);
        ASSERT_TRUE(IsWindow(Form().Handle()));
        EXPECT_EQ(Form().Text(TCtl::edBSrc), c.edit ? L"D:\\typed.db" : L"");
        Form().SetText(TCtl::edBSrc, L""); // typed back: no edit for the next case
    }
}

TEST_F(ChangesTest, ASecondQuestionWhileOneIsUpIsAnsweredNo)
{
    Form().SetText(TCtl::edBSrc, L"D:\\typed.db");
    DialogScript script;
    LRESULT mayEnd = -1;
    // While the question is up the session's end asks too: it is held, without a second box.
    script.Answer(
        {L"", IDCANCEL, nullptr, [&](HWND) { mayEnd = SendMessageW(Form().Handle(), WM_QUERYENDSESSION, 0, 0); }});
    script.Answer({L"", IDNO}); // a second box, if one shows
    Form().Execute(TActionId::acNew);
    EXPECT_EQ(mayEnd, FALSE);
    EXPECT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(Form().Text(TCtl::edBSrc), L"D:\\typed.db");
}

} // namespace
} // namespace quillet::test
