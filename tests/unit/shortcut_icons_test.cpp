// Icon bitmaps for AlphaBlend: straight alpha premultiplied, premultiplied left alone, no alpha opaque,
// on real GDI bitmaps of both row orders.
#include "draw/Drawing.h"
#include "shortcuts/ShortcutIcons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Exercises the conversion of icon pixels into the form AlphaBlend expects, first on plain pixel
// vectors and then through real GDI bitmaps. Pixels are written as 0xAARRGGBB values with the top
// row first. MakeBitmap stores them in either row order, ConvertIconBitmap takes the bitmap over,
// and PixelsOf reads the result back in memory order, so a flipped or wrongly scaled result shows
// up as a plain vector mismatch.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A 32-bpp DIB section holding the pixels, given top row first; bottomUp stores the rows the other way.
BitmapHandle MakeBitmap(int width, int height, const std::vector<uint32_t>& topDown, bool bottomUp) {
    BITMAPINFO info = Dib32Info(width, height, bottomUp);
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* out = static_cast<uint32_t*>(bits);
    for (int row = 0; row < height; ++row) {
        // With height 2 and bottomUp set, row 0 is stored at index 1 and row 1 at index 0. Rows of
        // 32-bit pixels are already DWORD-aligned, so the stride is exactly width pixels with no
        // padding.
        const int stored = bottomUp ? height - 1 - row : row;
        std::memcpy(out + static_cast<size_t>(stored) * width,
                    topDown.data() + static_cast<size_t>(row) * width,
                    sizeof(uint32_t) * static_cast<size_t>(width));
    }
    return bitmap;
}

// The converted bitmap's pixels in memory order, which must be top row first.
std::vector<uint32_t> PixelsOf(const BitmapHandle& bitmap) {
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; a device-dependent bitmap yields
    // just the smaller BITMAP. Such a result comes back as an empty vector, which fails the
    // callers' comparisons.
    if (GetObjectW(bitmap.get(), sizeof(section), &section) != sizeof(section) ||
        section.dsBm.bmBits == nullptr) {
        return {};
    }
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    const size_t count =
        static_cast<size_t>(section.dsBm.bmWidth) * static_cast<size_t>(section.dsBm.bmHeight);
    const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
    return std::vector<uint32_t>(bits, bits + count);
}
} // namespace

TEST(ShortcutIconPixels, Rules) {
    // Straight alpha: every channel becomes floor(c * a / 255), the alpha stays.
    std::vector<uint32_t> straight = {Argb(128, 200, 100, 50), Argb(255, 10, 20, 30), Argb(0, 0, 0, 0),
                                      Argb(64, 10, 20, 30)};
    // The last pixel alone could pass for premultiplied, since 10, 20 and 30 do not exceed its
    // alpha of 64. The first one, with red 200 above alpha 128, marks the whole buffer as
    // straight.
    PremultiplyIconPixels(straight);
    EXPECT_EQ(straight[0], Argb(128, 100, 50, 25));
    EXPECT_EQ(straight[1], Argb(255, 10, 20, 30));
    EXPECT_EQ(straight[2], Argb(0, 0, 0, 0));
    EXPECT_EQ(straight[3], Argb(64, 2, 5, 7)); // premultiplied too: one straight pixel decides for all

    // No channel exceeds its pixel's alpha, not even 255 at alpha 255, so a second multiplication
    // would wrongly darken the icon.
    const std::vector<uint32_t> premultiplied = {Argb(128, 100, 50, 25), Argb(0, 0, 0, 0),
                                                 Argb(255, 255, 1, 2)};
    std::vector<uint32_t> copy = premultiplied;
    PremultiplyIconPixels(copy);
    EXPECT_EQ(copy, premultiplied);

    std::vector<uint32_t> noAlpha = {Argb(0, 200, 100, 50), Argb(0, 0, 0, 0)};
    PremultiplyIconPixels(noAlpha);
    EXPECT_EQ(noAlpha[0], Argb(255, 200, 100, 50));
    EXPECT_EQ(noAlpha[1], Argb(255, 0, 0, 0));
}

TEST(ShortcutIconBitmaps, ConvertedToTopDownPremultipliedSections) {
    const struct {
        std::vector<uint32_t> in;
        std::vector<uint32_t> out;
    } cases[] = {
        {{Argb(128, 200, 100, 50), Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(51, 255, 255, 255)},
         {Argb(128, 100, 50, 25), Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(51, 51, 51, 51)}},
        {{Argb(128, 100, 50, 25), Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(51, 51, 51, 51)},
         {Argb(128, 100, 50, 25), Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(51, 51, 51, 51)}},
        {{Argb(0, 200, 100, 50), Argb(0, 1, 2, 3), Argb(0, 0, 0, 0), Argb(0, 9, 8, 7)},
         {Argb(255, 200, 100, 50), Argb(255, 1, 2, 3), Argb(255, 0, 0, 0), Argb(255, 9, 8, 7)}},
    };
    // The two rows of each case differ, so a missed or doubled flip changes the output.
    for (bool bottomUp : {false, true}) {
        for (const auto& c : cases) {
            BitmapHandle converted = ConvertIconBitmap(MakeBitmap(2, 2, c.in, bottomUp));
            ASSERT_TRUE(converted);
            DIBSECTION section{};
            ASSERT_EQ(GetObjectW(converted.get(), sizeof(section), &section),
                      static_cast<int>(sizeof(section)));
            EXPECT_EQ(section.dsBm.bmWidth, 2);
            EXPECT_EQ(section.dsBm.bmHeight, 2);
            EXPECT_EQ(PixelsOf(converted), c.out) << (bottomUp ? "bottom-up source" : "top-down source");
        }
    }
}

TEST(ShortcutIconBitmaps, DeviceBitmapWithoutAlphaBecomesOpaque) {
    HDC screen = GetDC(nullptr);
    // Compatibility with the screen DC gives a colour bitmap; a fresh memory DC would give a
    // monochrome one.
    BitmapHandle device(CreateCompatibleBitmap(screen, 3, 2));
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(device);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, device.get());
    const RECT all{0, 0, 3, 2};
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap must leave the DC before it is handed on, because GDI lets a bitmap be selected
    // into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    const std::vector<uint32_t> pixels = PixelsOf(ConvertIconBitmap(std::move(device)));
    // Without this check an empty result would skip the loop and pass.
    ASSERT_EQ(pixels.size(), 6u);
    for (uint32_t p : pixels) {
        EXPECT_EQ(p, Argb(255, 10, 20, 30));
    }
}

TEST(ShortcutIconBitmaps, NoSourceGivesNothing) {
    EXPECT_FALSE(ConvertIconBitmap(BitmapHandle()));
}
