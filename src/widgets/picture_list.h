// The toolbar's picture list: PNG pictures from the executable's resources, decoded once into
// 32-bit premultiplied bitmaps, drawn with their alpha, or blended and grey when disabled.
#pragma once
#include "widgets/win_handles.h"

#include <windows.h>

#include <vector>

namespace quillet {

class PictureList {
public:

    // Loads `count` consecutive RCDATA PNG resources from `firstId`, scaled to `size` pixels square.
    // False when any picture is missing or cannot be decoded; the list is then empty.
    bool Load(HINSTANCE instance, int firstId, int count, int size);
    int Count() const { return static_cast<int>(normal_.size()); }
    int Size() const { return size_; }
    // Draws picture `index` with its top-left corner at (x, y); out-of-range indexes draw nothing.
    void Draw(HDC dc, int index, int x, int y, bool disabled) const;

private:
    void Clear();
    int size_ = 0;
    std::vector<UniqueBitmap> normal_;
    std::vector<UniqueBitmap> disabled_;
};

} // namespace quillet
