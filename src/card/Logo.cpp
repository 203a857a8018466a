/*
 * Holds the logo as one GDI+ bitmap over a pixel buffer, both in a single process-wide state.
 * StartLogo starts GDI+ and fills the state, DrawLogo and LogoAspect read it, and StopLogo takes
 * it down again. When GDI+ or the resource fails, the bitmap stays null and the aspect 0, so
 * drawing does nothing. The state has no lock.
 */
#include "card/Logo.h"

#include "draw/GdiPlus.h"
#include "draw/Handles.h"
#include "draw/ProgramModule.h"

#include "resource.h"

#include <cstring>
#include <vector>

namespace {
namespace Flat = Gdiplus::DllExports;

struct LogoState {
    // Zero means GDI+ is not running, which is how StopLogo knows whether to shut it down.
    ULONG_PTR token = 0;
    // The bitmap reads its pixels from here, so they live as long as it does.
    std::vector<BYTE> pixels;
    Gdiplus::GpBitmap* bitmap = nullptr;
    double aspect = 0;
};

LogoState& State() {
    static LogoState state;
    return state;
}

// The logo's pixels come as a 32-bit BMP of straight-alpha BGRA rows (res/logo.bmp, the same pixels
// as logo.png): GDI+ takes them as they are, where decoding the PNG would map the image decoders'
// libraries at start-up, which costs more than the rest of the logo's work.
Gdiplus::GpBitmap* LoadLogo(std::vector<BYTE>& pixels) {
    const HMODULE module = AppInstance();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDR_LOGO_BITMAP), RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const auto* data = static_cast<const BYTE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    const size_t size = resource != nullptr ? SizeofResource(module, resource) : 0;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    // Both headers must fit before they are read. They are copied out because the second starts at
    // byte 14, which is not aligned for its 32-bit fields.
    if (data == nullptr || size < sizeof(file) + sizeof(info)) {
        return nullptr;
    }
    memcpy(&file, data, sizeof(file));
    memcpy(&info, data + sizeof(file), sizeof(info));
    const LONG width = info.biWidth;
    // A negative height marks rows stored top down; the row count is its magnitude.
    const LONG height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    const size_t stride = static_cast<size_t>(width) * 4;
    // The order matters: the offset is compared with the size before the unsigned subtraction,
    // which could otherwise wrap. The limit of 4096 keeps the pixel data to at most 4096 * 4 *
    // 4096 = 67108864 bytes, so the product cannot overflow.
    if (file.bfType != 0x4D42 || info.biBitCount != 32 || info.biCompression != BI_RGB || width <= 0 ||
        width > 4096 || height <= 0 || height > 4096 || file.bfOffBits > size ||
        size - file.bfOffBits < stride * static_cast<size_t>(height)) {
        return nullptr;
    }
    pixels.assign(data + file.bfOffBits, data + file.bfOffBits + stride * static_cast<size_t>(height));
    // Rows stored bottom up are read from the last one with a negative stride.
    const bool bottomUp = info.biHeight > 0;
    // GDI+ wants the address of the top row. With 3 rows of 2 pixels stored bottom up, the stride
    // is 8, the top row starts at byte 16 and the step is -8.
    BYTE* first = pixels.data() + (bottomUp ? stride * static_cast<size_t>(height - 1) : 0);
    const INT step = bottomUp ? -static_cast<INT>(stride) : static_cast<INT>(stride);
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Flat::GdipCreateBitmapFromScan0(width, height, step, PixelFormat32bppARGB, first, &bitmap) !=
        Gdiplus::Ok) {
        if (bitmap != nullptr) {
            Flat::GdipDisposeImage(bitmap);
        }
        pixels.clear();
        return nullptr;
    }
    return bitmap;
}
} // namespace

void StartLogo() {
    LogoState& state = State();
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&state.token, &input, nullptr) != Gdiplus::Ok) {
        state.token = 0;
        return;
    }
    state.bitmap = LoadLogo(state.pixels);
    if (state.bitmap != nullptr) {
        UINT width = 0;
        UINT height = 0;
        Flat::GdipGetImageWidth(state.bitmap, &width);
        Flat::GdipGetImageHeight(state.bitmap, &height);
        state.aspect = height == 0 ? 0.0 : static_cast<double>(width) / height;
    }
}

// The order is fixed: the bitmap goes before the pixels it reads, and before GDI+ itself is shut
// down. A second call finds everything reset and does nothing.
void StopLogo() {
    LogoState& state = State();
    if (state.bitmap != nullptr) {
        Flat::GdipDisposeImage(state.bitmap);
        state.bitmap = nullptr;
    }
    state.pixels.clear();
    state.aspect = 0;
    if (state.token != 0) {
        Gdiplus::GdiplusShutdown(state.token);
        state.token = 0;
    }
}

double LogoAspect() {
    return State().aspect;
}

void DrawLogo(HDC dc, const RECT& rect) {
    LogoState& state = State();
    if (state.bitmap == nullptr) {
        return;
    }
    Gdiplus::GpGraphics* graphics = nullptr;
    if (Flat::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok || graphics == nullptr) {
        return;
    }
    // The graphics object is new for each call, so these modes have to be set again every time.
    Flat::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    Flat::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    Flat::GdipSetCompositingQuality(graphics, Gdiplus::CompositingQualityHighQuality);
    Flat::GdipDrawImageRectI(graphics, state.bitmap, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top);
    Flat::GdipDeleteGraphics(graphics);
}
