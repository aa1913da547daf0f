// The editor window: creation, controls, fonts, layout for the DPI, the fields' accessors and painting.
#include "editor/frm_quillet.h"

#include "editor/action_links.h"
#include "editor/count_field.h"
#include "editor/editor_texts.h"
#include "resource_ids.h"
#include "widgets/access_key.h"
#include "widgets/system_look.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>

namespace quillet {

namespace {

// Registered once by RegisterClassOnce in Create; CreateWnd then builds the form from it.
constexpr wchar_t kFormClass[] = L"TfrmQuillet";
// Registered by RegisterHiddenClass; the hidden window made from it in Create receives the mouse
// capture during the double-click guard.
constexpr wchar_t kHiddenClass[] = L"TQuilletApplication";
// Scaled to the window's DPI before it sizes the action pictures, both in Create and again in
// OnDpiChanged.
constexpr int kPictureSize = 24;
constexpr UINT kFadeInterval = 1;
// No thick frame and no maximise box, so the client area keeps the fixed size from WindowSizeFor;
// the same style goes to AdjustWindowRectForDpi, so the computed frame matches the created one.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// WS_EX_CONTROLPARENT lets the dialog manager used in PreTranslateMessage move Tab and arrow focus
// among the form's child windows.
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// The toolbar strip's warm grey, top to bottom, when it is not glass.
constexpr COLORREF kStripTop = RGB(0xF9, 0xF8, 0xF5);
constexpr COLORREF kStripBottom = RGB(0xEC, 0xE9, 0xE2);

// The application's hidden window has no object behind it: the system's default procedure serves it.
void RegisterHiddenClass()
{
    // The class is looked up first so that a second call returns quietly; registering the same
    // name twice would only fail.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, kHiddenClass, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kHiddenClass;
    RegisterClassExW(&wc);
}

// Glow buttons whose text follows the composition (the other two always draw anti-aliased).
bool AntialiasFollowsComposition(TCtl id)
{
    // Read by ApplyFonts: these four draw anti-aliased only with composition on, and every other
    // glow button always does.
    return id == TCtl::agbNew || id == TCtl::agbOpen || id == TCtl::agbSave || id == TCtl::agbAbout;
}

RECT ToRect(const TRect& r)
{
    // Turns position and size into edges, for example {x 10, y 20, w 30, h 40} becomes {10, 20,
    // 40, 60}.
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

} // namespace

// Each '&' is doubled so the menu shows it literally instead of underlining the next letter, so
// "A&B" becomes "A&&B"; recent paths go through this as well.
std::wstring MenuText(const std::wstring& caption)
{
    std::wstring out;
    for (wchar_t c : caption) {
        out += c;
        if (c == L'&')
            out += L'&';
    }
    return out;
}

// GetModuleFileNameW fills the whole buffer when the path is cut off, so n < size means it is
// complete; otherwise the buffer doubles and the call repeats. A 300-character path: 260 is cut,
// 520 returns 300.
std::wstring RunningProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// FOS_NODEREFERENCELINKS makes the two shortcut dialogs return the .lnk file itself rather than
// the file it points to.
TfrmQuillet::TfrmQuillet(HINSTANCE resources)
    : odLink(TFileDialog::TKind::Open, kOdLinkTexts.title, kOdLinkTexts.filter, FOS_NODEREFERENCELINKS),
      odApp(TFileDialog::TKind::Open, kOdAppTexts.title, kOdAppTexts.filter, 0),
      odData(TFileDialog::TKind::Open, kOdDataTexts.title, kOdDataTexts.filter, 0),
      sdLink(TFileDialog::TKind::Save, kSdLinkTexts.title, kSdLinkTexts.filter, FOS_NODEREFERENCELINKS),
      resources_(resources)
{
    // All four dialogs share the one double-click guard, since any of them can close on a
    // double-click whose second click falls on the form.
    for (TFileDialog* dialog : {&odLink, &odApp, &odData, &sdLink})
        dialog->onCanClose = [this] { odLinkCanClose(); };
}

// Destroying the window here, while the glow button objects still exist, lets their windows go
// first.
TfrmQuillet::~TfrmQuillet()
{
    // The glow buttons are windows of their own: gone with the form, before their objects.
    if (Handle())
        DestroyWindow(Handle());
}

bool TfrmQuillet::Create()
{
    INITCOMMONCONTROLSEX icc{sizeof(icc),
                             ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    // Registers the up-down and tooltip classes that CreateControls and CreateTooltips need.
    InitCommonControlsEx(&icc);
    RegisterClassOnce(kFormClass, 0, nullptr, LoadCursorW(nullptr, IDC_ARROW));
    RegisterHiddenClass();

    // The application's hidden window: never shown, it swallows the mouse while it holds the capture.
    hidden_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kHiddenClass, kAppTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));

    // Composition is read before the size and the control places, which both depend on it.
    composition_ = CompositionEnabled();
    dpi_ = WindowDpi(nullptr);
    const SIZE size = WindowSizeFor(dpi_);
    if (!CreateWnd(kFormExStyle, kFormClass, kAppTitle, kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy,
                   nullptr, nullptr))
        return false;
    // The system may have put the window on a monitor with another DPI.
    const int actual = WindowDpi(Handle());
    // The rest of Create, the icons and the picture list, must use the DPI the window really got,
    // so the client area is fitted to it first.
    if (actual != dpi_) {
        dpi_ = actual;
        FitClientArea(nullptr);
    }
    LoadWindowIcons();

    // A first brush only: ApplyLook, reached through FormCreate, replaces it to match the
    // high-contrast setting.
    background_.Reset(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
    pilActionsHot_.Load(resources_, IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, ScaleToDpi(kPictureSize, dpi_));
    CreateMenus();
    CreateControls();
    ServeAccessibleNames();
    CreateTooltips();

    // Each action with a shortcut key becomes an accelerator that sends its action command;
    // OnCommand maps that back through kCommandActionFirst to Execute, so keys respect action
    // availability. An action with key 0 has no shortcut and is skipped.
    std::vector<ACCEL> accels;
    for (const TActionDef& action : ActionTable()) {
        if (!action.shortcut.key)
            continue;
        BYTE flags = FVIRTKEY;
        if (action.shortcut.mods & kModCtrl)
            flags |= FCONTROL;
        if (action.shortcut.mods & kModAlt)
            flags |= FALT;
        if (action.shortcut.mods & kModShift)
            flags |= FSHIFT;
        accels.push_back({flags, static_cast<WORD>(action.shortcut.key), static_cast<WORD>(ActionCommand(action.id))});
    }
    // PreTranslateMessage translates only when this handle is set.
    accelerators_.Reset(CreateAcceleratorTableW(accels.data(), static_cast<int>(accels.size())));
    // Dropped files then arrive as WM_DROPFILES, handled by OnDropFiles.
    DragAcceptFiles(Handle(), TRUE);
    // Focus rectangles and mnemonics stay hidden until the keyboard is used, as in dialogs.
    SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);

    // FormCreate comes after the controls exist, because it sets fonts, lays them out and loads
    // the recent list and first shortcut into the fields.
    FormCreate();
    UpdateActions();
    return true;
}

// Called again from OnDpiChanged. If a load fails, the window keeps its previous icon of that
// size.
void TfrmQuillet::LoadWindowIcons()
{
    // Sized for the window's monitor: the system's own metrics are those of the primary one.
    const auto load = [&](int cx, int cy) {
        return UniqueIcon(static_cast<HICON>(LoadImageW(resources_, MAKEINTRESOURCEW(IDI_QUILLET), IMAGE_ICON,
                                                        SystemMetricForDpi(cx, dpi_), SystemMetricForDpi(cy, dpi_),
                                                        0)));
    };
    // WM_SETICON does not take ownership, so the members keep the icons alive; the new ones are
    // sent before the members drop the old ones, so the window never holds a destroyed icon.
    UniqueIcon big = load(SM_CXICON, SM_CYICON), small = load(SM_CXSMICON, SM_CYSMICON);
    // The window borrows them: the old ones go only once it holds the new ones.
    if (big)
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    if (small)
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    if (big)
        bigIcon_ = std::move(big);
    if (small)
        smallIcon_ = std::move(small);
}

// The scaled client size plus the frame for that DPI gives the outer size that CreateWnd uses.
SIZE TfrmQuillet::WindowSizeFor(int dpi) const
{
    RECT r{0, 0, ScaleToDpi(kClientWidth, dpi), ScaleToDpi(kClientHeight, dpi)};
    AdjustWindowRectForDpi(r, kFormStyle, kFormExStyle, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

// With at null the window keeps its position (SWP_NOMOVE); with the suggested rectangle from
// WM_DPICHANGED it moves to that rectangle's top-left.
void TfrmQuillet::FitClientArea(const RECT* at)
{
    // The frame as it is now, not as computed for the DPI: where the system does not scale the
    // frame (Wine), the client area still comes out right.
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    // Example: window 500 wide with a 484 client adds 16 of frame to the scaled client width.
    const int w = ScaleToDpi(kClientWidth, dpi_) + (window.right - window.left) - client.right;
    const int h = ScaleToDpi(kClientHeight, dpi_) + (window.bottom - window.top) - client.bottom;
    SetWindowPos(Handle(), nullptr, at ? at->left : 0, at ? at->top : 0, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | (at ? 0 : SWP_NOMOVE));
}

// Centres the window in the work area that SPI_GETWORKAREA reports: work 0 to 1920 and width 500
// give x = 710.
void TfrmQuillet::Show()
{
    RECT window{}, work{};
    GetWindowRect(Handle(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = window.right - window.left, h = window.bottom - window.top;
    const int x = work.left + (work.right - work.left - w) / 2, y = work.top + (work.bottom - work.top - h) / 2;
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(Handle(), SW_SHOW);
    UpdateWindow(Handle());
}

// The Open menu holds Open, the two Start-menu entries and a separator; RebuildRecentMenu adds the
// recent files after these, from position kOpenMenuRecentPos. The Restore menu starts empty here.
void TfrmQuillet::CreateMenus()
{
    pumOpen_.Reset(CreatePopupMenu());
    const TActionDef& open = ActionDef(TActionId::acOpen);
    // The "\tCtrl+O" is only the text shown; the key itself works through the accelerator table
    // built in Create.
    AppendMenuW(pumOpen_.Get(), MF_STRING, ActionCommand(TActionId::acOpen),
                (MenuText(open.caption) + L"\tCtrl+O").c_str());
    AppendMenuW(pumOpen_.Get(), MF_STRING, kCommandStartmenu1, kMenuStartMenuUser);
    AppendMenuW(pumOpen_.Get(), MF_STRING, kCommandStartmenuallusers1, kMenuStartMenuAllUsers);
    AppendMenuW(pumOpen_.Get(), MF_SEPARATOR, 0, nullptr);
    pumRestore_.Reset(CreatePopupMenu());
}

// Children are created in CreationOrder, which sets their Z order and so the Tab order; each one's
// TCtl value indexes controls_ and glows_.
void TfrmQuillet::CreateControls()
{
    std::vector<const TControlDef*> order;
    for (TCtl id : CreationOrder())
        order.push_back(&ControlDef(id));

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const TControlDef* def : order) {
        const int index = static_cast<int>(def->id);
        // The child id is its control command, which OnCommand turns back into a TCtl by
        // subtracting kCommandControlFirst.
        const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlCommand(def->id)));
        const RECT place = ToRect(ControlPlace(def->id, {composition_, dpi_}));
        const DWORD visible = ControlVisible(def->id, composition_) ? WS_VISIBLE : 0;
        const wchar_t* caption = def->caption ? def->caption : L"";
        // A control tied to an action shows the action's caption in place of its own.
        for (const TActionLink& link : kActionLinks)
            if (link.control == def->id)
                caption = ActionDef(link.action).caption;
        // Each tab stop also starts a group, so arrow keys do not move focus from one field to the
        // next.
        const DWORD tabStop = def->tab >= 0 ? WS_TABSTOP | WS_GROUP : 0;
        const wchar_t* cls = WC_STATICW;
        DWORD style = WS_CHILD | visible;
        DWORD exStyle = 0;
        switch (def->kind) {
        // Glow buttons create their own window, so the loop skips the CreateWindowExW below.
        case TControlKind::GlowButton: {
            auto glow = std::make_unique<TGlowButton>();
            glow->Create(Handle(), ControlCommand(def->id), place);
            controls_[index] = glow->Handle();
            glows_[index] = std::move(glow);
            continue;
        }
        case TControlKind::GroupBox:
            cls = WC_BUTTONW;
            style |= BS_GROUPBOX;
            break;
        case TControlKind::Label:
            style |= SS_LEFT; // the caption's '&' marks its access key
            break;
        case TControlKind::Edit:
        case TControlKind::ReadOnlyEdit:
            cls = WC_EDITW;
            style |= tabStop | ES_AUTOHSCROLL | (def->kind == TControlKind::ReadOnlyEdit ? ES_READONLY : 0);
            // The count takes digits only as typed: the system's balloon names anything else. What is
            // pasted is settled when the field is left.
            if (def->id == TCtl::edBCount)
                style |= ES_NUMBER;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TControlKind::PushButton:
            cls = WC_BUTTONW;
            style |= tabStop | BS_PUSHBUTTON;
            break;
        case TControlKind::RadioButton:
            cls = WC_BUTTONW;
            // One choice: the group starts at the first radio button; the checked one is the tab stop.
            style |= BS_AUTORADIOBUTTON | (def->id == TCtl::rbBOne ? WS_GROUP : 0);
            break;
        case TControlKind::UpDown:
            cls = UPDOWN_CLASSW;
            // The count is written plain: "1024", not "1,024".
            style |= UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
            break;
        case TControlKind::Image:
            style |= SS_OWNERDRAW;
            break;
        case TControlKind::Bevel:
            // A bevel wider than tall draws a horizontal etched line, otherwise a vertical one.
            style |= def->place.w > def->place.h ? SS_ETCHEDHORZ : SS_ETCHEDVERT;
            break;
        }
        controls_[index] =
            CreateWindowExW(exStyle, cls, caption, style, place.left, place.top, place.right - place.left,
                            place.bottom - place.top, Handle(), id, instance, nullptr);
    }

    // With the buddy set and UDS_SETBUDDYINT, every position change writes the number into the
    // count field.
    const HWND spinner = Ctl(TCtl::udBCount);
    SendMessageW(spinner, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Ctl(TCtl::edBCount)), 0);
    SendMessageW(spinner, UDM_SETRANGE32, kCountLowest, kCountHighest);
    // Starts at the same 8 that LoadLink sets before reading a shortcut.
    SendMessageW(spinner, UDM_SETPOS32, 0, 8);
    // Matches SetSimpleBackup(false); UpdateRadioTabStop then makes only this checked radio the
    // tab stop.
    Button_SetCheck(Ctl(TCtl::rbBCount), BST_CHECKED);
    UpdateRadioTabStop();

    // Only glow buttons tied to actions get a caption, hint and picture; the picture list is a
    // member, so it lives as long as the buttons.
    for (const TActionLink& link : kActionLinks) {
        TGlowButton* glow = Glow(link.control);
        if (!glow)
            continue;
        const TActionDef& action = ActionDef(link.action);
        glow->SetCaption(action.caption);
        glow->SetHint(action.hint);
        glow->SetPicture(&pilActionsHot_, action.picture);
        glow->SetDpi(dpi_);
        glow->SetOnGlass(composition_);
    }
    // Open opens its menu from a split part of the button; Restore's whole button opens its menu.
    Glow(TCtl::agbOpen)->SetDropDown(TDropDown::Split, pumOpen_.Get());
    Glow(TCtl::agbRestore)->SetDropDown(TDropDown::Unsplit, pumRestore_.Get());
}

void TfrmQuillet::CreateTooltips()
{
    // TTS_NOPREFIX keeps a hint's '&' visible; TTF_SUBCLASS lets the tooltip watch each control's
    // mouse itself, with TTF_IDISHWND making uId the control's handle.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    for (const TActionLink& link : kActionLinks) {
        const TActionDef& action = ActionDef(link.action);
        // An action with an empty hint gets no tooltip.
        if (!*action.hint)
            continue;
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = Handle();
        ti.uId = reinterpret_cast<UINT_PTR>(Ctl(link.control));
        ti.lpszText = const_cast<wchar_t*>(action.hint);
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        if (TGlowButton* glow = Glow(link.control))
            glow->SetTooltip(tooltip_);
    }
    // The count field says its range.
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = Handle();
    ti.uId = reinterpret_cast<UINT_PTR>(Ctl(TCtl::edBCount));
    ti.lpszText = const_cast<wchar_t*>(kCountFieldHint);
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Called at creation and on each DPI change, before Layout, which measures with the font made
// here.
void TfrmQuillet::ApplyFonts()
{
    fontSpec_ = {};
    // Points to pixels: 9 pt at 96 DPI gives -12, 8 pt gives -11 (MulDiv rounds 10.67 up); the
    // minus asks for character height.
    fontSpec_.lfHeight = -MulDiv(composition_ ? 9 : 8, dpi_, 72);
    fontSpec_.lfWeight = FW_NORMAL;
    fontSpec_.lfCharSet = DEFAULT_CHARSET;
    fontSpec_.lfQuality = DEFAULT_QUALITY;
    wcscpy_s(fontSpec_.lfFaceName, composition_ ? L"Segoe UI" : L"Tahoma");
    // The old font lives until no control uses it any more.
    UniqueFont font(CreateFontIndirectW(&fontSpec_));
    for (int i = 0; i < kControlCount; ++i) {
        // Glow buttons build their own font from the spec; their anti-aliasing flag is on with
        // composition, or for any button other than the four.
        if (glows_[i])
            glows_[i]->SetFont(fontSpec_, composition_ || !AntialiasFollowsComposition(static_cast<TCtl>(i)));
        else if (controls_[i])
            SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    }
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    // The old font is released only here, after every control and the tooltip have switched away
    // from it.
    font_ = std::move(font);
}

// Labels are sized to the text they show, measured without the '&' in the font currently selected,
// so ApplyFonts must run first. Other controls take their table place.
void TfrmQuillet::Layout()
{
    const HDC dc = GetDC(Handle());
    const HGDIOBJ old = SelectObject(dc, font_.Get());
    for (const TControlDef& def : ControlTable()) {
        TRect place = ControlPlace(def.id, {composition_, dpi_});
        if (def.kind == TControlKind::Label) {
            SIZE text{};
            const std::wstring shown = WithoutAccessKey(def.caption);
            GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &text);
            place.w = text.cx;
            place.h = text.cy;
        }
        SetWindowPos(Ctl(def.id), nullptr, place.x, place.y, place.w, place.h, SWP_NOZORDER | SWP_NOACTIVATE);
        if (TGlowButton* glow = Glow(def.id))
            glow->SetDpi(dpi_);
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    // The whole client area repaints, since the strip depth and the control places may have
    // changed.
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Pictures, icons and fonts are set for the new DPI before the window is resized and the controls
// are laid out again.
void TfrmQuillet::OnDpiChanged(int dpi, const RECT* suggested)
{
    dpi_ = dpi;
    pilActionsHot_.Load(resources_, IDR_PICTURE_FIRST, QUILLET_PICTURE_COUNT, ScaleToDpi(kPictureSize, dpi_));
    LoadWindowIcons();
    ApplyFonts();
    FitClientArea(suggested);
    // Glass comes back only outside high contrast, where ApplyLook sets its depth to 0.
    if (composition_ && !highContrast_)
        ExtendGlass(Handle(), ScaleToDpi(kGlassDepth, dpi_));
    Layout();
}

void TfrmQuillet::FormCreate()
{
    FLinkFile.clear();
    // Set for all glow buttons at once.
    TGlowButton::SetFadeInterval(kFadeInterval);
    // The application's activation reaches DoAppActivate through WM_ACTIVATEAPP.
    if (composition_)
        ExtendGlass(Handle(), ScaleToDpi(kGlassDepth, dpi_));
    ApplyFonts();
    ApplyLook();
    Layout();
    MarkFieldsUnchanged();
    ReadRecentList();
    LoadFirstLink();
}

// Null for any control that is not a glow button; a caller that uses the result directly depends
// on the control being one.
TGlowButton* TfrmQuillet::Glow(TCtl id) const
{
    return glows_[static_cast<int>(id)].get();
}

std::wstring TfrmQuillet::Text(TCtl id) const
{
    const HWND wnd = Ctl(id);
    // One extra character for the terminator; the string is then cut to what was really copied,
    // which may be shorter if the text changed between the two calls.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

void TfrmQuillet::SetText(TCtl id, const std::wstring& text)
{
    SetWindowTextW(Ctl(id), text.c_str());
}

bool TfrmQuillet::Checked(TCtl id) const
{
    return Button_GetCheck(Ctl(id)) == BST_CHECKED;
}

int TfrmQuillet::CountPosition() const
{
    return static_cast<int>(SendMessageW(Ctl(TCtl::udBCount), UDM_GETPOS32, 0, 0));
}

// Runs when the count field loses focus. Passing the position lets ReadCountText fall back to the
// spinner's count when the text holds no usable number.
void TfrmQuillet::SettleCount()
{
    // A text that does not say the count that will be used (a pasted one, or one grouped by an earlier
    // release) is replaced by it.
    wchar_t separator[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, static_cast<int>(std::size(separator)));
    BOOL invalid = FALSE;
    const int position =
        static_cast<int>(SendMessageW(Ctl(TCtl::udBCount), UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&invalid)));
    const TCountReading reading =
        ReadCountText(Text(TCtl::edBCount), position, separator[0], kCountLowest, kCountHighest);
    // Rewrites the text even when the count stands but is written differently: if "0016" reads as
    // 16, to_wstring gives "16" and the field is set to that.
    if (!reading.textStands || reading.count != position || Text(TCtl::edBCount) != std::to_wstring(reading.count))
        SendMessageW(Ctl(TCtl::udBCount), UDM_SETPOS32, 0, reading.count);
}

// With a range of 1 to 99, a shortcut's 500 would show 99 and its 0 would show 1.
void TfrmQuillet::SetCountPosition(int count)
{
    // A count from a shortcut may lie outside the spinner's range: it shows the nearest bound.
    SendMessageW(Ctl(TCtl::udBCount), UDM_SETPOS32, 0, std::clamp(count, kCountLowest, kCountHighest));
}

void TfrmQuillet::UpdateRadioTabStop()
{
    for (TCtl id : {TCtl::rbBOne, TCtl::rbBCount}) {
        const HWND radio = Ctl(id);
        const LONG style = GetWindowLongW(radio, GWL_STYLE);
        // Only the checked radio keeps WS_TABSTOP, so Tab reaches the group at its current choice;
        // the style is written only when it changes.
        const LONG wanted = Checked(id) ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style)
            SetWindowLongW(radio, GWL_STYLE, wanted);
    }
}

void TfrmQuillet::AddRecentItem(const std::wstring& path)
{
    // Appends at the end, unlike PutRecentFirst, which LoadLink uses.
    recent_.push_back(path);
    RebuildRecentMenu();
}

void TfrmQuillet::RebuildRecentMenu()
{
    const HMENU menu = pumOpen_.Get();
    // Removes everything after the fixed entries, then adds as many recent entries as there are
    // command ids; entries beyond that stay in recent_ but are not shown.
    while (GetMenuItemCount(menu) > kOpenMenuRecentPos)
        DeleteMenu(menu, kOpenMenuRecentPos, MF_BYPOSITION);
    const int count = std::min<int>(static_cast<int>(recent_.size()), kCommandRecentLast - kCommandRecentFirst + 1);
    for (int i = 0; i < count; ++i)
        AppendMenuW(menu, MF_STRING, kCommandRecentFirst + i, MenuText(recent_[i]).c_str());
}

void TfrmQuillet::SetIcon(UniqueIcon icon)
{
    // Moving in the new icon destroys the old one; invalidating the image control makes
    // WM_DRAWITEM paint the new one centred.
    icon_ = std::move(icon);
    InvalidateRect(Ctl(TCtl::imgSIcon), nullptr, TRUE);
}

void TfrmQuillet::PaintBackground(HDC dc)
{
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, background_.Get());
    if (highContrast_)
        return; // the system's colours only: no strip, no glass
    RECT strip = client;
    // Without composition the strip reaches down to the top bevel's place.
    strip.bottom = ScaleToDpi(composition_ ? kGlassDepth : ControlDef(TCtl::bvlTop).place.y, dpi_);
    if (composition_) {
        // Black is clear glass.
        FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    // TRIVERTEX takes 16-bit channels, so each 8-bit value moves to the high byte, for example
    // 0xF9 becomes 0xF900.
    TRIVERTEX v[2] = {
        {strip.left, strip.top, static_cast<COLOR16>(GetRValue(kStripTop) << 8),
         static_cast<COLOR16>(GetGValue(kStripTop) << 8), static_cast<COLOR16>(GetBValue(kStripTop) << 8), 0},
        {strip.right, strip.bottom, static_cast<COLOR16>(GetRValue(kStripBottom) << 8),
         static_cast<COLOR16>(GetGValue(kStripBottom) << 8), static_cast<COLOR16>(GetBValue(kStripBottom) << 8), 0},
    };
    // Vertex 0 is the upper-left and vertex 1 the lower-right corner of one rectangle, shaded from
    // top to bottom.
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

} // namespace quillet
