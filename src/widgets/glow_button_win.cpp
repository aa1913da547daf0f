/*
 * Implements the glow button as a window whose look follows a few flags: hot, pressed,
 * key-pressed, menu-shown and checked, which State combines with the window's enabled state.
 * Mouse, key and focus messages change those flags and invalidate the window, and a per-window
 * timer steps fade_ between 0 and 255 for the hover fade. Paint then redraws the whole client area
 * in one of three ways: the high-contrast path, a glass path built in premultiplied TDib32
 * surfaces, or a back buffer over the parent's own background. Clicks reach the parent as
 * WM_COMMAND with BN_CLICKED, and the menu's commands also go to the parent.
 */
#include "widgets/glow_button.h"

#include "widgets/accessible.h"
#include "widgets/dpi_scale.h"

#include <commctrl.h>
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>

namespace quillet {

namespace {

constexpr wchar_t kClassName[] = L"QuilletGlowButton";
// One timer id is enough, because every button owns its own timer on its own window.
constexpr UINT_PTR kFadeTimer = 1;
// Added or taken away on each tick of fadeInterval_; at 30 ms a full fade takes about 240 ms, and
// the eighth step is clamped to 255.
constexpr int kFadeStep = 32; // eight steps from normal to hot
// These sizes are in 96-DPI pixels and pass through ScaleToDpi with dpi_ before use.
constexpr int kPictureTextGap = 6;
constexpr int kContentMargin = 3;
constexpr int kArrowWidth = 11;

// clang-format off
constexpr TGlowColours kColours[] = {
    // fill   border  border colour         colour                colour to             mirror                mirror to             vertical
    {false, false, RGB(0, 0, 0),          RGB(0xF2, 0xF0, 0xEC), RGB(0xD5, 0xD1, 0xC9), RGB(0xFF, 0xFF, 0xFF), RGB(0xD5, 0xD1, 0xC9), false},  // normal
    {true,  true,  RGB(0xDB, 0xCE, 0x99), RGB(0xFF, 0xFD, 0xEB), RGB(0xFF, 0xEC, 0xAC), RGB(0xFF, 0xDA, 0x59), RGB(0xFF, 0xE9, 0xA4), true},   // hot
    {true,  true,  RGB(0x7B, 0x66, 0x45), RGB(0xF1, 0xAF, 0x76), RGB(0xF3, 0x90, 0x41), RGB(0xF1, 0x72, 0x0E), RGB(0xFD, 0x9F, 0x4C), true},   // down
    {true,  true,  RGB(0x7B, 0x66, 0x45), RGB(0xFB, 0xDB, 0xB5), RGB(0xFE, 0xC7, 0x78), RGB(0xFD, 0xEB, 0x9F), RGB(0xFE, 0xB4, 0x56), true},   // checked
    {false, false, RGB(0, 0, 0),          RGB(0xF2, 0xF2, 0xF2), RGB(0xF2, 0xF2, 0xF2), RGB(0xB6, 0xB6, 0xB6), RGB(0xF2, 0xF2, 0xF2), false},  // disabled
};
// clang-format on

COLOR16 Channel(BYTE v)
{
    // COLOR16 channels are 16 bits wide, so the 8-bit value goes into the high byte: 0xD5 becomes
    // 0xD500.
    return static_cast<COLOR16>(v << 8);
}

void FillGradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool vertical)
{
    // A half with no height or width draws nothing, which happens when the client area is very
    // small.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // A half that is not vertical, or whose two colours are equal, is filled with its first colour
    // only.
    if (!vertical || from == to) {
        const HBRUSH brush = CreateSolidBrush(from);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        return;
    }
    // Each corner vertex carries one colour, and GRADIENT_FILL_RECT_V blends from the top edge's
    // colour down to the bottom edge's.
    TRIVERTEX v[2] = {
        {r.left, r.top, Channel(GetRValue(from)), Channel(GetGValue(from)), Channel(GetBValue(from)), 0},
        {r.right, r.bottom, Channel(GetRValue(to)), Channel(GetGValue(to)), Channel(GetBValue(to)), 0},
    };
    // The indices refer to v: vertex 0 is the upper-left corner and vertex 1 the lower-right.
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

// Premultiplies a 0xAARRGGBB pixel's colour by opacity (0..255) and gives it that alpha.
std::uint32_t Premultiply(std::uint32_t pixel, int opacity)
{
    // Each channel is scaled by opacity/255: 0xFF at opacity 128 gives 128.
    const auto channel = [&](int shift) {
        return ((pixel >> shift) & 0xFF) * static_cast<std::uint32_t>(opacity) / 255;
    };
    return (static_cast<std::uint32_t>(opacity) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Premultiplied "source over destination".
std::uint32_t Over(std::uint32_t src, std::uint32_t dst)
{
    // How much of the destination shows through: an opaque source (alpha 255) hides it entirely.
    const std::uint32_t inverse = 255 - (src >> 24);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The loop also runs over the alpha byte, so alpha composes the same way: a source alpha
        // of 128 over an opaque destination gives 128 + 255*127/255 = 255.
        const std::uint32_t c = ((src >> shift) & 0xFF) + ((dst >> shift) & 0xFF) * inverse / 255;
        result |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return result;
}

} // namespace

TDib32::TDib32(HDC compatible, int width, int height)
{
    void* bits = nullptr;
    bitmap_.Reset(CreateTopDownDib(width, height, &bits));
    // If either the bitmap or the DC fails, bits_ stays null, operator bool reports false, and
    // nothing is selected.
    dc_.Reset(CreateCompatibleDC(compatible));
    if (!bitmap_ || !dc_)
        return;
    bits_ = static_cast<std::uint32_t*>(bits);
    old_ = SelectObject(dc_.Get(), bitmap_.Get());
    // The count is computed in size_t. Zeroing leaves every pixel transparent black, and the glass
    // path relies on that for areas where nothing is drawn.
    std::fill(bits_, bits_ + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

TDib32::~TDib32()
{
    // The bitmap leaves the DC before either goes.
    if (old_)
        SelectObject(dc_.Get(), old_);
}

// Shared by all buttons; a change applies only to fades started after it.
UINT TGlowButton::fadeInterval_ = 30;

const TGlowColours& GlowColours(TGlowState state)
{
    return kColours[static_cast<int>(state)];
}

void TGlowButton::SetFadeInterval(UINT milliseconds)
{
    fadeInterval_ = milliseconds;
}

bool TGlowButton::Create(HWND parent, int id, const RECT& place)
{
    // CS_DBLCLKS makes fast second clicks arrive as WM_LBUTTONDBLCLK, which is handled exactly
    // like a press so that no click is lost.
    RegisterClassOnce(kClassName, CS_DBLCLKS, nullptr, LoadCursorW(nullptr, IDC_ARROW));
    // The control id travels in the HMENU slot; Click reads it back with GetDlgCtrlID.
    return CreateWnd(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place.left, place.top,
                     place.right - place.left, place.bottom - place.top, parent,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))) != nullptr;
}

void TGlowButton::SetCaption(const std::wstring& caption)
{
    caption_ = caption;
    // Setting the window text also sends WM_SETTEXT, whose handler stores caption_ once more, so
    // both paths agree.
    SetWindowTextW(Handle(), caption.c_str());
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetPicture(const PictureList* pictures, int index)
{
    // The list is only pointed to and never freed here; it is drawn from on every paint, so it
    // must outlive the button.
    pictures_ = pictures;
    picture_ = index;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetFont(const LOGFONTW& font, bool antialiased)
{
    // The quality is set on a copy, so the caller's LOGFONTW is left unchanged.
    LOGFONTW lf = font;
    lf.lfQuality = antialiased ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    font_.Reset(CreateFontIndirectW(&lf));
    antialiased_ = antialiased;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetDropDown(TDropDown kind, HMENU menu)
{
    dropDown_ = kind;
    menu_ = menu;
    // Choosing any drop-down kind shows the arrow, and None hides it; SetArrowVisible can override
    // this later.
    arrowVisible_ = kind != TDropDown::None;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetArrowVisible(bool visible)
{
    // When nothing changes, the repaint is skipped.
    if (arrowVisible_ == visible)
        return;
    arrowVisible_ = visible;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetChecked(bool checked)
{
    checked_ = checked;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetOnGlass(bool onGlass)
{
    onGlass_ = onGlass;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::SetDpi(int dpi)
{
    dpi_ = dpi;
    InvalidateRect(Handle(), nullptr, FALSE);
}

TGlowState TGlowButton::State() const
{
    // Precedence: disabled first, then down, then checked, then hot. A press whose pointer has
    // left the button has hot_ false, so it is not Down.
    if (!IsWindowEnabled(Handle()))
        return TGlowState::Disabled;
    if ((pressed_ && hot_) || keyPressed_ || menuShown_)
        return TGlowState::Down;
    if (checked_)
        return TGlowState::Checked;
    return hot_ ? TGlowState::Hot : TGlowState::Normal;
}

RECT TGlowButton::ArrowPart() const
{
    RECT r{};
    GetClientRect(Handle(), &r);
    // With no arrow, the result is a zero-width strip at the right edge, so the content area
    // reaches the full client width.
    if (!arrowVisible_)
        return {r.right, r.top, r.right, r.bottom};
    // 11 pixels at 96 DPI; at 144 DPI this gives (1584 + 48) / 96 = 17.
    r.left = r.right - ScaleToDpi(kArrowWidth, dpi_);
    return r;
}

bool TGlowButton::InArrowPart(POINT p) const
{
    // Only a split arrow takes clicks of its own; an unsplit arrow is drawn on the button, and a
    // click there counts as the button's.
    if (dropDown_ != TDropDown::Split || !arrowVisible_)
        return false;
    const RECT a = ArrowPart();
    return PtInRect(&a, p) != FALSE;
}

void TGlowButton::Click()
{
    const HWND parent = GetParent(Handle());
    // Sent rather than posted, so it returns only after the parent has handled the click.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Handle()));
}

void TGlowButton::DropMenu()
{
    if (!menu_)
        return;
    RECT r{};
    GetWindowRect(Handle(), &r);
    // The pressed look is painted at once, because TrackPopupMenu runs its own modal loop until
    // the menu closes.
    menuShown_ = true;
    InvalidateRect(Handle(), nullptr, FALSE);
    UpdateWindow(Handle());
    // The menu's commands go to the window that owns the button, like those of any menu.
    if (tooltip_) {
        SendMessageW(tooltip_, TTM_POP, 0, 0);
        SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
    }
    // Screen coordinates from GetWindowRect place the menu's top-left corner at the button's
    // lower-left corner.
    TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left, r.bottom, 0, GetParent(Handle()),
                   nullptr);
    if (tooltip_)
        SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
    menuShown_ = false;
    // After the menu, the pointer may be anywhere, so the button goes straight back to its normal
    // look; the next WM_MOUSEMOVE makes it hot again.
    hot_ = false;
    fade_ = 0;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TGlowButton::StartFade()
{
    // Setting the same timer id again restarts it; WM_TIMER kills it once fade_ reaches 0 or 255.
    SetTimer(Handle(), kFadeTimer, fadeInterval_, nullptr);
}

LRESULT TGlowButton::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = Handle();
    switch (msg) {
    case WM_ERASEBKGND:
        // Nothing is erased, because Paint covers the whole client area; erasing would only make
        // the button flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(wnd, &ps);
        Paint(dc);
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_MOUSEMOVE: {
        RECT r{};
        GetClientRect(wnd, &r);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (pressed_) {
            // While the button holds the mouse it looks pressed only with the pointer over it.
            const bool inside = PtInRect(&r, p) != FALSE;
            if (inside != hot_) {
                hot_ = inside;
                fade_ = inside ? 255 : 0;
                InvalidateRect(wnd, nullptr, FALSE);
            }
        } else if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, wnd, 0};
            TrackMouseEvent(&tme);
            StartFade();
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        hot_ = false;
        StartFade();
        InvalidateRect(wnd, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        if (wParam == kFadeTimer) {
            // The direction is read from hot_ on every tick, so a reversal mid-fade continues from
            // the current value: 240 + 32 is clamped to 255 and stops the timer.
            fade_ = std::clamp(fade_ + (hot_ ? kFadeStep : -kFadeStep), 0, 255);
            if (fade_ == 0 || fade_ == 255)
                KillTimer(wnd, kFadeTimer);
            InvalidateRect(wnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(wnd);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A press on a split arrow drops the menu without taking capture, so no click follows.
        if (InArrowPart(p)) {
            DropMenu();
            return 0;
        }
        pressed_ = true;
        hot_ = true;
        // Capture makes WM_LBUTTONUP arrive even when the button is released outside.
        SetCapture(wnd);
        InvalidateRect(wnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP:
        if (pressed_) {
            pressed_ = false;
            ReleaseCapture();
            RECT r{};
            GetClientRect(wnd, &r);
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            hot_ = PtInRect(&r, p) != FALSE;
            // Leave tracking is requested again because the hover branch of WM_MOUSEMOVE runs only
            // while hot_ is false.
            if (hot_) {
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, wnd, 0};
                TrackMouseEvent(&tme);
            } else {
                // A release outside the button clears the hot look at once, without a fade-out.
                fade_ = 0;
            }
            InvalidateRect(wnd, nullptr, FALSE);
            if (hot_)
                Click();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // When capture is taken away, the press ends without a click.
        pressed_ = false;
        InvalidateRect(wnd, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        LRESULT code = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        // Asking for Enter's keydown lets WM_KEYDOWN click this button instead of the dialog's
        // default one.
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        // Any key brings back a focus rectangle that a click had hidden.
        if (!focusCue_) {
            focusCue_ = true;
            InvalidateRect(wnd, nullptr, FALSE);
        }
        // The guard ignores Space's auto-repeat; the click comes on release.
        if (wParam == VK_SPACE && !keyPressed_) {
            keyPressed_ = true;
            InvalidateRect(wnd, nullptr, FALSE);
        } else if (wParam == VK_RETURN) {
            Click();
        } else if ((wParam == VK_DOWN || wParam == VK_F4) && dropDown_ == TDropDown::Split) {
            DropMenu();
        }
        return 0;
    case WM_KEYUP:
        // A release clicks only if the press started here; WM_KILLFOCUS clears keyPressed_ in
        // between, so moving focus away cancels the click.
        if (wParam == VK_SPACE && keyPressed_) {
            keyPressed_ = false;
            InvalidateRect(wnd, nullptr, FALSE);
            Click();
        }
        return 0;
    case WM_SETFOCUS:
        // Focus that comes with a click shows no rectangle; focus from the keyboard does.
        focusCue_ = GetKeyState(VK_LBUTTON) >= 0;
        keyPressed_ = false;
        InvalidateRect(wnd, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        keyPressed_ = false;
        InvalidateRect(wnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
    case WM_UPDATEUISTATE:
        InvalidateRect(wnd, nullptr, FALSE);
        // Falling through to the base lets the default handling run as well.
        break;
    case WM_SETTEXT:
        // caption_ also follows text set from elsewhere; a null text gives an empty caption.
        caption_ = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        InvalidateRect(wnd, nullptr, FALSE);
        break;
    case WM_GETOBJECT: {
        // The standard layer sees a window of an unknown class as a plain client area: the button
        // says what it is itself. Availability and focus come from the standard object.
        TAccessibleLook look;
        look.role = ROLE_SYSTEM_PUSHBUTTON;
        look.name = caption_;
        if (!hint_.empty())
            look.description = hint_;
        if (dropDown_ != TDropDown::None)
            look.addState |= STATE_SYSTEM_HASPOPUP;
        if (pressed_ || keyPressed_ || menuShown_)
            look.addState |= STATE_SYSTEM_PRESSED;
        look.defaultAction = kPressAction;
        return AnswerGetObject(wnd, wParam, lParam, look);
    }
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}

void TGlowButton::PaintLook(HDC dc, const RECT& r, TGlowState state) const
{
    const TGlowColours& c = GlowColours(state);
    // States without fill draw nothing here, not even the border or the split line, so the
    // parent's background shows through.
    if (!c.fill)
        return;
    // With an odd height the lower half is one pixel taller: a height of 23 gives halves of 11 and
    // 12.
    const int mid = r.top + (r.bottom - r.top) / 2;
    FillGradient(dc, {r.left, r.top, r.right, mid}, c.colour, c.colourTo, c.vertical);
    FillGradient(dc, {r.left, mid, r.right, r.bottom}, c.mirror, c.mirrorTo, c.vertical);
    if (c.border) {
        const HPEN pen = CreatePen(PS_SOLID, 1, c.borderColour);
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 3, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // The split divider runs along the arrow's left edge, one pixel in from the top and bottom, in
    // the state's border colour.
    if (dropDown_ == TDropDown::Split && arrowVisible_) {
        const RECT a = ArrowPart();
        const HPEN pen = CreatePen(PS_SOLID, 1, c.borderColour);
        const HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, a.left, r.top + 1, nullptr);
        LineTo(dc, a.left, r.bottom - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

TGlowButton::TContentPlace TGlowButton::ContentPlace(HDC dc, const RECT& r) const
{
    RECT area = r;
    area.right = ArrowPart().left;
    // The list's Size() serves as both the picture's width and its height.
    const int pictureSize = (pictures_ && picture_ >= 0) ? pictures_->Size() : 0;
    const HGDIOBJ oldFont = SelectObject(dc, Font());
    SIZE text{};
    GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text);
    SelectObject(dc, oldFont);
    const int gap = (pictureSize && !caption_.empty()) ? ScaleToDpi(kPictureTextGap, dpi_) : 0;
    const int contentWidth = pictureSize + gap + text.cx;
    const int margin = ScaleToDpi(kContentMargin, dpi_);
    // Content is centred in the area left of the arrow: 80 wide with a 16-pixel picture, a 6-pixel
    // gap and 40 of text gives x = left + 9. When the content is too wide, the margin holds it and
    // the ellipsis cuts the text.
    const int x = std::max<int>(area.left + margin, area.left + (area.right - area.left - contentWidth) / 2);
    TContentPlace place;
    place.picture = {x, r.top + (r.bottom - r.top - pictureSize) / 2};
    place.text = {x + pictureSize + gap, r.top, area.right, r.bottom};
    return place;
}

HGDIOBJ TGlowButton::Font() const
{
    // The stock GUI font is used until SetFont has made one.
    return font_ ? static_cast<HGDIOBJ>(font_.Get()) : GetStockObject(DEFAULT_GUI_FONT);
}

void TGlowButton::PaintPicture(HDC dc, const RECT& r, bool disabled) const
{
    if (pictures_ && picture_ >= 0) {
        const POINT at = ContentPlace(dc, r).picture;
        pictures_->Draw(dc, picture_, at.x, at.y, disabled);
    }
}

void TGlowButton::PaintMarks(HDC dc, const RECT& r, COLORREF colour) const
{
    RECT textRect = ContentPlace(dc, r).text;
    const HGDIOBJ oldFont = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    // DT_NOPREFIX draws '&' as it is, with no mnemonic underline.
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);

    if (arrowVisible_) {
        const RECT a = ArrowPart();
        const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
        // The arrow is centred in its part: at 96 DPI, with half = 3, the points are (cx-3, cy-1),
        // (cx+4, cy-1) and (cx, cy+2).
        const int half = std::max(2, ScaleToDpi(3, dpi_));
        const POINT tri[3] = {{cx - half, cy - half / 2}, {cx + half + 1, cy - half / 2}, {cx, cy + half / 2 + 1}};
        const HBRUSH brush = CreateSolidBrush(colour);
        const HPEN pen = CreatePen(PS_SOLID, 1, colour);
        const HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
        Polygon(dc, tri, 3);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }

    // The window's UI state can hide focus rectangles; WM_UPDATEUISTATE repaints the button when
    // that state changes.
    const bool hideFocus = (SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    if (GetFocus() == Handle() && focusCue_ && !hideFocus) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void TGlowButton::PaintParentBackground(HDC dc) const
{
    // Transparent: the owner paints what lies behind the button, shifted to the button's place.
    const HWND parent = GetParent(Handle());
    POINT origin{0, 0};
    // A button at (40,10) in its parent shifts the viewport by (-40,-10), so the parent's pixel
    // (40,10) lands at (0,0).
    MapWindowPoints(Handle(), parent, &origin, 1);
    POINT old{};
    SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    // The parent has to answer WM_PRINTCLIENT for the background to show; otherwise the buffer
    // keeps whatever it held.
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void TGlowButton::Paint(HDC target)
{
    RECT r{};
    GetClientRect(Handle(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // High contrast takes precedence over glass.
    if (highContrast_) {
        PaintHighContrast(target, r);
        return;
    }
    if (onGlass_) {
        PaintOnGlass(target, r);
        return;
    }
    BackBuffer buffer(target, w, h);
    const HDC dc = buffer.Dc();
    PaintParentBackground(dc);
    const TGlowState state = State();
    // Both buffers start from the same background, so blending at fade_ changes only where the hot
    // look differs; a fade_ of 128 shows about half of it.
    if (Fading(state)) {
        // Between normal and hot: the hot look at the fade's opacity over the background.
        BackBuffer hot(target, w, h);
        PaintParentBackground(hot.Dc());
        PaintLook(hot.Dc(), r, TGlowState::Hot);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(fade_), 0};
        AlphaBlend(dc, 0, 0, w, h, hot.Dc(), 0, 0, w, h, blend);
    } else {
        PaintLook(dc, r, state);
    }
    const bool disabled = state == TGlowState::Disabled;
    PaintPicture(dc, r, disabled);
    PaintMarks(dc, r, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    // Everything is composed off-screen and copied to the target in one step.
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

bool TGlowButton::Fading(TGlowState state) const
{
    // Down, Checked and Disabled never fade; only normal with fade_ above 0 (fading out) and hot
    // with fade_ below 255 (fading in) do.
    if (highContrast_)
        return false; // the hot look comes at once
    return (state == TGlowState::Normal && fade_ > 0) || (state == TGlowState::Hot && fade_ < 255);
}

void TGlowButton::PaintOnGlass(HDC target, const RECT& r)
{
    // GDI leaves the alpha of what it draws at zero, which glass shows as clear. The button is
    // therefore built in a premultiplied 32-bit bitmap: the look with its own opacity, the picture
    // blended with its alpha, and the caption and arrow through a coverage mask drawn white on black.
    const int w = r.right - r.left, h = r.bottom - r.top;
    TDib32 out(target, w, h), look(target, w, h), mask(target, w, h);
    if (!out || !look || !mask)
        return; // GDI is out of handles or memory: no paint rather than writes through a missing bitmap
    const TGlowState state = State();
    // A state without fill keeps opacity 0, so the look becomes fully clear.
    int opacity = 0;
    if (Fading(state)) {
        PaintLook(look.Dc(), r, TGlowState::Hot);
        opacity = fade_;
    } else if (GlowColours(state).fill) {
        PaintLook(look.Dc(), r, state);
        opacity = 255;
    }
    // GDI may batch its drawing, so it is flushed before the bits are read directly.
    GdiFlush();
    for (int i = 0; i < w * h; ++i)
        out.Bits()[i] = Premultiply(look.Bits()[i] | 0xFF000000u, opacity);

    const bool disabled = state == TGlowState::Disabled;
    PaintPicture(out.Dc(), r, disabled);
    // White marks on the zeroed bitmap: each pixel's brightness measures how much of the caption,
    // arrow or focus rectangle covers it, anti-aliased edges included.
    PaintMarks(mask.Dc(), r, RGB(255, 255, 255));
    GdiFlush();
    const COLORREF colour = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    const std::uint32_t ink = 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (int i = 0; i < w * h; ++i) {
        // The green byte is read as the coverage.
        const int coverage = static_cast<int>((mask.Bits()[i] >> 8) & 0xFF);
        if (coverage)
            out.Bits()[i] = Over(Premultiply(ink, coverage), out.Bits()[i]);
    }
    BitBlt(target, 0, 0, w, h, out.Dc(), 0, 0, SRCCOPY);
}

} // namespace quillet
