#pragma once
// Move-only owners of the GDI and USER handles the editor creates, over the one owner template.
#include "shell/unique_handle.h"

#include <windows.h>

namespace quillet {

struct GdiTraits : NullIsEmpty {
    static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct DcTraits : NullIsEmpty {
    static void Close(HDC h) { DeleteDC(h); }
};
struct MenuTraits : NullIsEmpty {
    static void Close(HMENU h) { DestroyMenu(h); }
};
struct AccelTraits : NullIsEmpty {
    static void Close(HACCEL h) { DestroyAcceleratorTable(h); }
};
struct WindowTraits : NullIsEmpty {
    static void Close(HWND h) { DestroyWindow(h); }
};

using UniqueFont = UniqueHandle<HFONT, GdiTraits>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiTraits>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiTraits>;
using UniqueDc = UniqueHandle<HDC, DcTraits>;
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;
using UniqueAccel = UniqueHandle<HACCEL, AccelTraits>;
using UniqueWindow = UniqueHandle<HWND, WindowTraits>;

// A top-down 32-bit DIB section; `bits` receives its pixel memory. Null when either is missing.
inline HBITMAP CreateTopDownDib(int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    return bitmap;
}

// A memory DC with a compatible bitmap selected: the back buffer of one paint.
class BackBuffer {
public:
    BackBuffer(HDC target, int width, int height)
        : dc_(CreateCompatibleDC(target)), bitmap_(CreateCompatibleBitmap(target, width, height))
    {
        old_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    // The bitmap leaves the DC before either is deleted (the bitmap first, then the DC).
    ~BackBuffer() { SelectObject(dc_.Get(), old_); }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    HDC Dc() const { return dc_.Get(); }

private:
    UniqueDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ old_;
};

} // namespace quillet
