// What a screen reader reads from the editor window through the accessibility interfaces under Wine:
// each field named after its own label, the toolbar's glow buttons as push buttons with their hints,
// the "..." buttons named after what they browse for.
#include "form_fixture.h"

#include "editor/actions.h"
#include "editor/editor_start.h"
#include "editor/editor_texts.h"
#include "shell/com_ptr.h"
#include "widgets/access_key.h"

#include <oleacc.h>

#include <atomic>
#include <thread>

namespace quillet::test {
namespace {

// IAccessible, spelled out: the one oleacc answers to.
constexpr IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct TRead {
    bool ok = false;
    long role = 0;
    std::wstring name, description, defaultAction;
    long state = 0;
};

std::wstring TakeString(HRESULT hr, BSTR text)
{
    std::wstring out = SUCCEEDED(hr) && text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

// The client object of a window, as a screen reader gets it.
TRead ReadAccessible(HWND wnd)
{
    TRead read;
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                          reinterpret_cast<void**>(&acc))) ||
        !acc)
        return read;
    read.ok = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT v{};
    if (SUCCEEDED(acc->get_accRole(self, &v)) && v.vt == VT_I4)
        read.role = v.lVal;
    VariantClear(&v);
    if (SUCCEEDED(acc->get_accState(self, &v)) && v.vt == VT_I4)
        read.state = v.lVal;
    VariantClear(&v);
    BSTR text = nullptr;
    HRESULT hr = acc->get_accName(self, &text);
    read.name = TakeString(hr, text);
    text = nullptr;
    hr = acc->get_accDescription(self, &text);
    read.description = TakeString(hr, text);
    text = nullptr;
    hr = acc->get_accDefaultAction(self, &text);
    read.defaultAction = TakeString(hr, text);
    acc->Release();
    return read;
}

// The reader runs on the window's thread, in the apartment the editor start holds for it.
class AccessTest : public FormTest {
protected:
    const ComScope com_;
};

TEST_F(AccessTest, EachFieldIsNamedAfterItsOwnLabel)
{
    const struct {
        TCtl field;
        const wchar_t* name;
    } cases[] = {
        {TCtl::edBSrc, L"Source:"},
        {TCtl::edBDest, L"Destination:"},
        {TCtl::edRTarget, L"Target:"},
        {TCtl::edRWorkDir, L"Startup folder:"},
        {TCtl::edSLabel, L"Label:"},
        {TCtl::edSPath, L"Location:"},
        {TCtl::edBCount, L"Defined backups number"},
    };
    for (const auto& c : cases) {
        const TRead read = ReadAccessible(Form().Ctl(c.field));
        ASSERT_TRUE(read.ok) << ControlDef(c.field).name;
        EXPECT_EQ(read.name, c.name) << ControlDef(c.field).name;
    }
    // The count field's range is its description, not part of its name.
    EXPECT_EQ(ReadAccessible(Form().Ctl(TCtl::edBCount)).description, L"How many numbered copies to keep: 1 to 1024");
}

TEST_F(AccessTest, TheGlowButtonsArePushButtonsWithTheirHintsAndTheirMenus)
{
    const struct {
        TCtl button;
        TActionId action;
        bool popup;
    } cases[] = {
        {TCtl::agbNew, TActionId::acNew, false},        {TCtl::agbOpen, TActionId::acOpen, true},
        {TCtl::agbSave, TActionId::acSave, false},      {TCtl::agbBackup, TActionId::acBackup, false},
        {TCtl::agbRestore, TActionId::acRestore, true}, {TCtl::agbAbout, TActionId::acAbout, false},
    };
    // Save and Backup are unavailable with empty fields, and say so (Restore keeps its menu).
    Form().UpdateActions();
    for (const auto& c : cases) {
        SCOPED_TRACE(ControlDef(c.button).name);
        const TRead read = ReadAccessible(Form().Ctl(c.button));
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(read.name, ActionDef(c.action).caption);
        EXPECT_EQ(read.description, ActionDef(c.action).hint);
        EXPECT_EQ((read.state & STATE_SYSTEM_HASPOPUP) != 0, c.popup);
        const bool available = IsWindowEnabled(Form().Ctl(c.button)) != FALSE;
        EXPECT_EQ((read.state & STATE_SYSTEM_UNAVAILABLE) != 0, !available);
        EXPECT_EQ(read.defaultAction, L"Press");
    }
    EXPECT_NE(ReadAccessible(Form().Ctl(TCtl::agbSave)).state & STATE_SYSTEM_UNAVAILABLE, 0);
    Form().SetText(TCtl::edBSrc, L"D:\\data.db");
    Form().SetText(TCtl::edRTarget, L"C:\\app.exe");
    Form().UpdateActions();
    EXPECT_EQ(ReadAccessible(Form().Ctl(TCtl::agbSave)).state & STATE_SYSTEM_UNAVAILABLE, 0);
}

TEST_F(AccessTest, TheBrowseButtonsSayWhatTheyBrowseForAndStillShowThreeDots)
{
    const struct {
        TCtl button;
        const wchar_t* name;
    } cases[] = {
        {TCtl::sbBSrc, L"Browse for the data file"},
        {TCtl::sbBDest, L"Browse for the folder for the copies"},
        {TCtl::sbRTarget, L"Browse for the program to run"},
        {TCtl::sbRWorkDir, L"Browse for the startup folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ControlDef(c.button).name);
        const TRead read = ReadAccessible(Form().Ctl(c.button));
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(WindowText(Form().Ctl(c.button)), L"...");
    }
}

TEST_F(AccessTest, TheGlowButtonsObjectAnswersOnlyForTheInterfacesItHas)
{
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(Form().Ctl(TCtl::agbNew), static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                         reinterpret_cast<void**>(&acc)),
              S_OK);
    // The window and the children's list come from the standard object.
    IOleWindow* window = nullptr;
    ASSERT_EQ(acc->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
    HWND wnd = nullptr;
    window->GetWindow(&wnd);
    window->Release();
    EXPECT_EQ(wnd, Form().Ctl(TCtl::agbNew));
    IEnumVARIANT* children = nullptr;
    EXPECT_EQ(acc->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children)), S_OK);
    if (children)
        children->Release();
    // Nothing else: an interface the standard object has would answer for it without the look.
    for (const IID& other : {IID_IServiceProvider, IID_IPersist, IID_IProvideClassInfo, IID_IMarshal}) {
        int stale = 0;
        void* out = &stale;
        EXPECT_EQ(acc->QueryInterface(other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        if (out && out != &stale)
            static_cast<IUnknown*>(out)->Release();
    }
    acc->Release();
}

// A real Alt+key press through the system's input queue, as the keyboard gives it.
void PressAltKey(wchar_t key)
{
    INPUT input[4] = {};
    const WORD keys[4] = {VK_MENU, static_cast<WORD>(key), static_cast<WORD>(key), VK_MENU};
    for (int i = 0; i < 4; ++i) {
        input[i].type = INPUT_KEYBOARD;
        input[i].ki.wVk = keys[i];
        input[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(4, input, sizeof(INPUT)), 4u);
}

TEST_F(AccessTest, AltAndALabelsLetterMovesTheFocusToItsField)
{
    Form().Show();
    SetForegroundWindow(Form().Handle());
    const struct {
        wchar_t key;
        TCtl focus;
    } cases[] = {
        {L'S', TCtl::edBSrc},   {L'D', TCtl::edBDest}, {L'T', TCtl::edRTarget}, {L'F', TCtl::edRWorkDir},
        {L'L', TCtl::edSLabel}, {L'O', TCtl::edSPath}, {L'B', TCtl::rbBOne},    {L'N', TCtl::rbBCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ControlDef(c.focus).name);
        SetFocus(Form().Ctl(TCtl::agbAbout));
        Pump(&Form());
        PressAltKey(c.key);
        EXPECT_TRUE(PumpUntil(
            &Form(), [&] { return GetFocus() == Form().Ctl(c.focus); }, 2000));
    }
    // The radio buttons' keys choose them too.
    EXPECT_TRUE(Form().Checked(TCtl::rbBCount));
    PressAltKey(L'B');
    EXPECT_TRUE(PumpUntil(
        &Form(), [&] { return Form().Checked(TCtl::rbBOne); }, 2000));
    // The visible texts stay as written.
    EXPECT_EQ(WithoutAccessKey(WindowText(Form().Ctl(TCtl::lbBSrc))), L"Source:");
    EXPECT_EQ(WithoutAccessKey(WindowText(Form().Ctl(TCtl::rbBCount))), L"Defined backups number:");
}

// A screen reader asks from a thread (and an apartment) of its own.
struct TOtherRead {
    HRESULT hr = E_FAIL;
    long role = 0;
};

TOtherRead ReadOnOtherThread(HWND wnd)
{
    TOtherRead read;
    const ComScope com;
    IAccessible* acc = nullptr;
    read.hr = AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                         reinterpret_cast<void**>(&acc));
    if (SUCCEEDED(read.hr) && acc) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT v{};
        if (SUCCEEDED(acc->get_accRole(self, &v)) && v.vt == VT_I4)
            read.role = v.lVal;
        VariantClear(&v);
        acc->Release();
    }
    return read;
}

// The window's thread without COM still answers a reader on another thread: with the standard object.
class AccessWithoutComTest : public FormTest {};

TEST_F(AccessWithoutComTest, AWindowsThreadWithoutComStillServesAReaderAnObject)
{
    for (TCtl control : {TCtl::agbNew, TCtl::sbBSrc}) {
        SCOPED_TRACE(ControlDef(control).name);
        TOtherRead read;
        std::atomic<bool> done = false;
        std::thread reader([&] {
            read = ReadOnOtherThread(Form().Ctl(control));
            done = true;
        });
        PumpUntil(&Form(), [&] { return done.load(); });
        reader.join();
        EXPECT_EQ(read.hr, S_OK);
        EXPECT_NE(read.role, 0);
    }
}

// The shown window of a thread, or null.
HWND ShownWindowOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND wnd, LPARAM param) {
            if (!IsWindowVisible(wnd))
                return TRUE;
            *reinterpret_cast<HWND*>(param) = wnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The apartment of the editor's thread when its first window is being created (not counting the
// window COM keeps for an apartment of its own).
struct TApartmentAsk {
    static inline bool asked = false;
    static inline HRESULT hr = E_FAIL;
    static inline APTTYPE type = APTTYPE_CURRENT;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        wchar_t cls[64] = L"";
        if (code == HC_ACTION)
            GetClassNameW(reinterpret_cast<const CWPSTRUCT*>(lParam)->hwnd, cls, 64);
        if (code == HC_ACTION && !asked && wcscmp(cls, L"OleMainThreadWndClass") != 0) {
            APTTYPEQUALIFIER qualifier{};
            hr = CoGetApartmentType(&type, &qualifier);
            asked = true;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

// The editor start, as the program runs it, keeps its thread in a single-threaded apartment from the
// first window on, and a reader on another thread gets the push buttons' role. (Wine starts COM on
// a thread by itself once a window shows, which lets the read alone pass there.)
TEST(EditorThreadTest, TheEditorStartHoldsAnApartmentAndServesAReaderOnAnotherThread)
{
    TempFolder settings;
    std::atomic<DWORD> editorThread = 0;
    std::thread editor([&] {
        TfrmQuillet form(GetModuleHandleW(nullptr));
        form.SetSettingsFile(settings.Path(L"Config.ini"));
        const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &TApartmentAsk::Hook, nullptr, GetCurrentThreadId());
        editorThread = GetCurrentThreadId();
        RunEditorForm(form);
        UnhookWindowsHookEx(hook);
    });
    HWND shown = nullptr;
    for (int i = 0; i < 500 && !shown; ++i) {
        Sleep(10);
        shown = ShownWindowOf(editorThread);
    }
    TOtherRead read;
    if (shown) {
        read = ReadOnOtherThread(GetDlgItem(shown, ControlCommand(TCtl::agbNew)));
        PostMessageW(shown, WM_CLOSE, 0, 0);
    } else {
        PostThreadMessageW(editorThread, WM_QUIT, 0, 0);
    }
    editor.join();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(read.hr, S_OK);
    EXPECT_EQ(read.role, ROLE_SYSTEM_PUSHBUTTON);
    ASSERT_TRUE(TApartmentAsk::asked);
    EXPECT_EQ(TApartmentAsk::hr, S_OK);
    EXPECT_TRUE(TApartmentAsk::type == APTTYPE_STA || TApartmentAsk::type == APTTYPE_MAINSTA) << TApartmentAsk::type;
}

} // namespace
} // namespace quillet::test
