// The title-bar logo drawn from its ready pixels (logo.bmp) against the artwork's PNG as GDI+ decoded and
// drew it before: within one step per channel on every preset colour at the usual DPIs and a few more.
#include "card/Logo.h"
#include "draw/Drawing.h"
#include "draw/GdiPlus.h"
#include "draw/Handles.h"
#include "draw/ProgramModule.h"
#include "face/TitleBar.h"
#include "settings/CardRecord.h"

#include <gtest/gtest.h>

#include <objidl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
namespace Flat = Gdiplus::DllExports;

constexpr int kArtworkPngId = 901; // logo_test.rc

// A 32-bit top-down DIB selected into a memory DC.
class Canvas {
  public:
    // Members are built in the order of their declaration, not of this list: MakeBitmap needs the
    // sizes and the DC, and the selection needs both handles.
    Canvas(int width, int height)
        : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)), bitmap_(MakeBitmap()),
          selected_(dc_.get(), bitmap_.get()) {}
    // bits_ points into the bitmap this object holds, so a copy would share pixels that go away
    // with the original.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_.get(); }
    void Fill(COLORREF color) { FillRectOpaque(dc_.get(), RECT{0, 0, width_, height_}, color); }
    // The largest difference of one colour channel between the two pictures.
    int LargestDifference(const Canvas& other) const {
        // GDI may still hold drawing calls in a batch. They must be carried out before the pixels
        // are read directly from memory.
        GdiFlush();
        int largest = 0;
        // One index serves both pictures, so both must have the same size. Rows of 32-bit pixels
        // have no padding, which makes the bits one unbroken array.
        for (size_t i = 0; i < static_cast<size_t>(width_) * static_cast<size_t>(height_); ++i) {
            // Shifts 0, 8 and 16 pick the three colour channels; the top byte is no colour and is
            // left out. Pixels 0x102030 and 0x112030 differ by 1.
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((bits_[i] >> shift) & 0xFF);
                const int b = static_cast<int>((other.bits_[i] >> shift) & 0xFF);
                largest = std::max(largest, std::abs(a - b));
            }
        }
        return largest;
    }

  private:
    HBITMAP MakeBitmap() {
        const BITMAPINFO info = Dib32Info(width_, height_);
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<const DWORD*>(bits);
        return bitmap;
    }

    int width_;
    int height_;
    // Must stay declared before bitmap_: MakeBitmap sets it while bitmap_ is built, and a later
    // nullptr initialiser would wipe the pointer out.
    const DWORD* bits_ = nullptr;
    MemoryDc dc_;
    BitmapHandle bitmap_;
    SelectedObject selected_;
};

// The artwork's PNG decoded by GDI+, as start-up did before the ready pixels.
Gdiplus::GpBitmap* DecodeArtwork() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kArtworkPngId), RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    // Resource memory belongs to the loaded module, so nothing here has to free it.
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return nullptr;
    }
    ComPtr<IStream> stream;
    *stream.put() = SHCreateMemStream(static_cast<const BYTE*>(data), SizeofResource(module, resource));
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (!stream || Flat::GdipCreateBitmapFromStream(stream.get(), &bitmap) != Gdiplus::Ok) {
        return nullptr;
    }
    // The caller owns the bitmap and has to dispose of it, as TearDown does.
    return bitmap;
}

// The drawing of the logo as it was: GDI+ straight onto the card's picture.
void DrawArtwork(Gdiplus::GpBitmap* artwork, HDC dc, const RECT& rect) {
    Gdiplus::GpGraphics* graphics = nullptr;
    // A failed ASSERT returns from this function only, and it compiles only because the function
    // returns void.
    ASSERT_EQ(Flat::GdipCreateFromHDC(dc, &graphics), Gdiplus::Ok);
    Flat::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    Flat::GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHighQuality);
    Flat::GdipSetCompositingQuality(graphics, Gdiplus::CompositingQualityHighQuality);
    Flat::GdipDrawImageRectI(graphics, artwork, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top);
    // The graphics object was made from the canvas's DC, so it is deleted while that DC still
    // exists.
    Flat::GdipDeleteGraphics(graphics);
}

class LogoTest : public testing::Test {
  protected:
    void SetUp() override {
        SetAppInstance(GetModuleHandleW(nullptr));
        StartLogo();
        // The bitmap lives wholly between StartLogo and StopLogo: decoded after the one, disposed
        // of before the other.
        artwork_ = DecodeArtwork();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in the test, so the artwork may be null
        // here.
        if (artwork_ != nullptr) {
            Flat::GdipDisposeImage(artwork_);
        }
        StopLogo();
    }
    Gdiplus::GpBitmap* artwork_ = nullptr;
};
} // namespace

TEST_F(LogoTest, HasTheArtworksProportions) {
    // SetUp does not report a failed decode, so each test checks for it before using the artwork.
    ASSERT_NE(artwork_, nullptr);
    UINT width = 0;
    UINT height = 0;
    Flat::GdipGetImageWidth(artwork_, &width);
    Flat::GdipGetImageHeight(artwork_, &height);
    ASSERT_GT(height, 0u);
    // Without the cast this would be a division of whole numbers: 3 by 2 would give 1 instead of
    // 1.5.
    EXPECT_DOUBLE_EQ(LogoAspect(), static_cast<double>(width) / height);
}

TEST_F(LogoTest, LooksAsTheArtworkDrawnByGdiPlusOnEveryPresetAndDpi) {
    ASSERT_NE(artwork_, nullptr);
    ASSERT_GT(LogoAspect(), 0.0);
    for (const UINT dpi : {96u, 120u, 144u, 168u, 192u, 240u, 288u}) {
        const RECT logo = LogoRectFor(dpi, LogoAspect());
        // The canvas reaches beyond the logo's right edge, so anything drawn past that edge is
        // compared too.
        const int width = logo.right + ScaleForDpi(8, dpi);
        const int height = TitleBarHeight(dpi);
        for (const ColorPreset& preset : kColorPresets) {
            Canvas before(width, height);
            Canvas now(width, height);
            // Both canvases start from the same colour, so any difference comes from the two ways
            // of drawing, including where soft edges blend with the background.
            before.Fill(preset.color);
            now.Fill(preset.color);
            DrawArtwork(artwork_, before.dc(), logo);
            DrawLogo(now.dc(), logo);
            EXPECT_LE(now.LargestDifference(before), 1) << "at " << dpi << " DPI on " << preset.colorText;
        }
    }
}
