#include "card/Logo.h"

#include "draw/ProgramModule.h"
#include "draw/Handles.h"

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
namespace Gdiplus {
// Some GDI+ headers expect min and max in scope; the build defines NOMINMAX.
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

namespace {
namespace Flat = Gdiplus::DllExports;

constexpr int kLogoResourceId = 101;

struct LogoState {
    ULONG_PTR token = 0;
    Gdiplus::GpBitmap* bitmap = nullptr;
    double aspect = 0;
};

LogoState& State() {
    static LogoState state;
    return state;
}

Gdiplus::GpBitmap* DecodeLogo() {
    const HMODULE module = AppInstance();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kLogoResourceId), RT_RCDATA);
    if (resource == nullptr) {
        return nullptr;
    }
    const HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, resource);
    if (data == nullptr || size == 0) {
        return nullptr;
    }
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(static_cast<const BYTE*>(data), size);
    if (!stream) {
        return nullptr;
    }
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Flat::GdipCreateBitmapFromStream(stream.get(), &bitmap) != Gdiplus::Ok) {
        if (bitmap != nullptr) {
            Flat::GdipDisposeImage(bitmap);
        }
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
    state.bitmap = DecodeLogo();
    if (state.bitmap != nullptr) {
        UINT width = 0;
        UINT height = 0;
        Flat::GdipGetImageWidth(state.bitmap, &width);
        Flat::GdipGetImageHeight(state.bitmap, &height);
        state.aspect = height == 0 ? 0.0 : static_cast<double>(width) / height;
    }
}

void StopLogo() {
    LogoState& state = State();
    if (state.bitmap != nullptr) {
        Flat::GdipDisposeImage(state.bitmap);
        state.bitmap = nullptr;
    }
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
    Flat::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    Flat::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    Flat::GdipSetCompositingQuality(graphics, Gdiplus::CompositingQualityHighQuality);
    Flat::GdipDrawImageRectI(graphics, state.bitmap, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top);
    Flat::GdipDeleteGraphics(graphics);
}
