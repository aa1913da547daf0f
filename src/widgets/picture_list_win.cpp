#include "widgets/picture_list.h"

#include "widgets/win_handles.h"
#include "shell/com_ptr.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstdint>
#include <utility>

namespace quillet {
namespace {

// The largest picture side we accept: keeps the pixel arithmetic far from overflow.
constexpr int kMaxSize = 1024;

// Decodes the PNG held as RCDATA `id` into a premultiplied BGRA bitmap of size x size pixels.
UniqueBitmap DecodePicture(IWICImagingFactory* factory, HINSTANCE instance, int id, int size)
{
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!found)
        return {};
    const DWORD length = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    auto* data = static_cast<BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!data || length == 0)
        return {};

    // The stream only reads: the resource's read-only pages are safe to hand over.
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Put())) || FAILED(stream->InitializeFromMemory(data, length)))
        return {};
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())))
        return {};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Put())))
        return {};

    // Premultiplied before scaling: interpolating straight alpha would bleed the colour of transparent
    // pixels into the edges.
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return {};
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0)
        return {};

    IWICBitmapSource* source = converter.Get();
    ComPtr<IWICBitmapScaler> scaler;
    if (width != static_cast<UINT>(size) || height != static_cast<UINT>(size)) {
        // Fant is the best mode every supported Windows has (the cubic one needs Windows 10).
        if (FAILED(factory->CreateBitmapScaler(scaler.Put())) ||
            FAILED(scaler->Initialize(converter.Get(), size, size, WICBitmapInterpolationModeFant)))
            return {};
        source = scaler.Get();
    }

    void* bits = nullptr;
    UniqueBitmap bitmap(CreateTopDownDib(size, size, &bits));
    if (!bitmap)
        return {};
    const UINT stride = static_cast<UINT>(size) * 4;
    if (FAILED(source->CopyPixels(nullptr, stride, stride * static_cast<UINT>(size), static_cast<BYTE*>(bits))))
        return {};
    return bitmap;
}

// The disabled look: the picture's luminance at half its opacity. Works on premultiplied values, where both
// steps are plain scalings of every channel.
UniqueBitmap MakeDisabled(HBITMAP normal, int size)
{
    DIBSECTION source{};
    if (GetObjectW(normal, sizeof(source), &source) != sizeof(source) || !source.dsBm.bmBits)
        return {};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateTopDownDib(size, size, &bits));
    if (!bitmap)
        return {};
    GdiFlush();
    const auto* in = static_cast<const std::uint8_t*>(source.dsBm.bmBits);
    auto* out = static_cast<std::uint8_t*>(bits);
    for (int i = 0; i < size * size; ++i, in += 4, out += 4) {
        // Rec. 601 weights in 1/1024ths, for blue, green, red.
        const unsigned grey = (117u * in[0] + 601u * in[1] + 306u * in[2] + 512u) >> 10;
        const auto half = [](unsigned v) { return static_cast<std::uint8_t>((v + 1) / 2); };
        out[0] = out[1] = out[2] = half(grey);
        out[3] = half(in[3]);
    }
    return bitmap;
}

} // namespace

void PictureList::Clear()
{
    normal_.clear();
    disabled_.clear();
    size_ = 0;
}

bool PictureList::Load(HINSTANCE instance, int firstId, int count, int size)
{
    Clear();
    if (count < 0 || size <= 0 || size > kMaxSize)
        return false;

    ComScope com;
    if (!com.Usable())
        return false;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Put()))))
        return false;

    normal_.reserve(count);
    disabled_.reserve(count);
    for (int i = 0; i < count; ++i) {
        UniqueBitmap normal = DecodePicture(factory.Get(), instance, firstId + i, size);
        UniqueBitmap disabled = normal ? MakeDisabled(normal.Get(), size) : UniqueBitmap();
        if (!disabled) {
            Clear();
            return false;
        }
        normal_.push_back(std::move(normal));
        disabled_.push_back(std::move(disabled));
    }
    size_ = size;
    return true;
}

void PictureList::Draw(HDC dc, int index, int x, int y, bool disabled) const
{
    if (index < 0 || index >= Count())
        return;
    const UniqueDc memory(CreateCompatibleDC(dc));
    if (!memory.Get())
        return;
    HGDIOBJ old = SelectObject(memory.Get(), (disabled ? disabled_[index] : normal_[index]).Get());
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, size_, size_, memory.Get(), 0, 0, size_, size_, blend);
    SelectObject(memory.Get(), old);
}

} // namespace quillet
