#pragma once
// The toolbar's glow button: a custom-drawn button with a picture left of its caption, state colours
// from one table (vertical gradients with a mirror half), a hover fade, and an optional drop-down
// arrow, either split from the button (it opens a menu) or drawn on it (the click is the button's).
#include "widgets/picture_list.h"
#include "widgets/win_handles.h"
#include "widgets/window_base.h"

#include <cstdint>
#include <string>

namespace quillet {

enum class TGlowState { Normal, Hot, Down, Checked, Disabled };

// Colours of one state. fill: whether the state paints a background at all (the buttons have a
// transparent background, so the normal and disabled states show the window behind them).
struct TGlowColours {
    bool fill;
    bool border;
    COLORREF borderColour;
    COLORREF colour, colourTo; // the upper half
    COLORREF mirror, mirrorTo; // the lower half
    bool vertical;             // gradients run top to bottom; otherwise each half is one colour
};
const TGlowColours& GlowColours(TGlowState state);

// The system colours (COLOR_* indices, -1: none) of a state under a high-contrast theme: the button
// face behind everything, the selection colours for pressed, a selection-coloured frame for hot.
struct TGlowContrastColours {
    int fill;
    int border;
    int text;
};
const TGlowContrastColours& GlowContrastColours(TGlowState state);

enum class TDropDown { None, Split, Unsplit };

// A 32-bit top-down bitmap, zeroed, with a memory DC: a surface whose alpha the code controls.
class TDib32 {
public:
    TDib32(HDC compatible, int width, int height);
    ~TDib32();
    TDib32(const TDib32&) = delete;
    TDib32& operator=(const TDib32&) = delete;
    // False when the bitmap or its DC could not be made (GDI out of handles or memory): nothing may be drawn.
    explicit operator bool() const { return bits_ && dc_; }
    HDC Dc() const { return dc_.Get(); }
    std::uint32_t* Bits() const { return bits_; }

private:
    UniqueBitmap bitmap_;
    std::uint32_t* bits_ = nullptr;
    UniqueDc dc_;
    HGDIOBJ old_ = nullptr;
};

class TGlowButton : public TWindow {
public:
    bool Create(HWND parent, int id, const RECT& place);
    void SetCaption(const std::wstring& caption);
    void SetPicture(const PictureList* pictures, int index);
    // The window's font; the button draws it with or without anti-aliasing.
    void SetFont(const LOGFONTW& font, bool antialiased);
    void SetDropDown(TDropDown kind, HMENU menu);
    void SetArrowVisible(bool visible);
    bool ArrowVisible() const { return arrowVisible_; }
    void SetChecked(bool checked);
    // Drops the menu down from the lower-left corner; the button looks pressed until it closes.
    void DropDown() { DropMenu(); }
    // The hint window that shows this button's hint: kept out of the way of the drop-down menu.
    void SetTooltip(HWND tooltip) { tooltip_ = tooltip; }
    // The hint, which screen readers give as the button's description.
    void SetHint(const std::wstring& hint) { hint_ = hint; }
    void SetDpi(int dpi);
    // On the glass frame the button draws with real alpha: clear where nothing is drawn.
    void SetOnGlass(bool onGlass);
    // With a high-contrast theme the button draws in the system's colours only, without fading.
    void SetHighContrast(bool on);
    bool Antialiased() const { return antialiased_; }
    TGlowState State() const;
    const std::wstring& Caption() const { return caption_; }

    // The interval of the timer that steps every button's hover fade (process-wide).
    static void SetFadeInterval(UINT milliseconds);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    struct TContentPlace {
        POINT picture;
        RECT text;
    };
    void Paint(HDC dc);
    void PaintOnGlass(HDC target, const RECT& r);
    void PaintHighContrast(HDC target, const RECT& r);
    void PaintParentBackground(HDC dc) const;
    void PaintLook(HDC dc, const RECT& r, TGlowState state) const;
    TContentPlace ContentPlace(HDC dc, const RECT& r) const;
    HGDIOBJ Font() const;
    void PaintPicture(HDC dc, const RECT& r, bool disabled) const;
    // Caption, arrow and focus rectangle in one colour.
    void PaintMarks(HDC dc, const RECT& r, COLORREF colour) const;
    bool Fading(TGlowState state) const;
    RECT ArrowPart() const;
    bool InArrowPart(POINT p) const;
    void Click();
    void DropMenu();
    void StartFade();

    std::wstring caption_;
    const PictureList* pictures_ = nullptr;
    int picture_ = -1;
    UniqueFont font_;
    bool antialiased_ = true;
    TDropDown dropDown_ = TDropDown::None;
    HMENU menu_ = nullptr;
    bool arrowVisible_ = false;
    bool checked_ = false;
    bool hot_ = false;
    bool pressed_ = false;    // mouse button down on the button
    bool keyPressed_ = false; // Space held while focused
    bool menuShown_ = false;
    bool onGlass_ = false;
    bool highContrast_ = false;
    HWND tooltip_ = nullptr;
    std::wstring hint_;
    bool focusCue_ = true;
    int fade_ = 0; // 0..255: how far the hot look has faded in
    int dpi_ = 96;
    static UINT fadeInterval_;
};

} // namespace quillet
