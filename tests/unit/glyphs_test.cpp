// The title-bar and filter-row symbols drawn with lines where no symbol font is installed: the same
// em square and stroke weight as the font, never the box of a missing character, each one its own.
#include "draw/Drawing.h"
#include "draw/FontSet.h"
#include "draw/Glyphs.h"
#include "draw/Handles.h"
#include "glyph_ink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// Sets no colour component equal to the ink's, so a drawn pixel can be told from the fill by
// comparing it with this one value.
constexpr COLORREF kBackground = RGB(51, 50, 88);
constexpr COLORREF kInk = RGB(240, 240, 240);
constexpr int kBoxWidth = 36; // a title-bar button at 96 DPI
constexpr int kBoxHeight = 32;

// Each symbol the tests loop over. A Glyph missing here is checked by none of the loops, so a new
// symbol has to be added.
const Glyph kAll[] = {Glyph::Add,   Glyph::Close,   Glyph::Settings, Glyph::Pin,
                      Glyph::Unpin, Glyph::Visible, Glyph::Hidden,   Glyph::Search};

// What a draw call leaves in a fresh button-sized bitmap at the DPI.
template <typename Draw> e2e::GlyphInk Drawn(int dpi, Draw&& draw) {
    // The box scales with the DPI: 36 x 32 at 96 becomes 54 x 48 at 144 and 72 x 64 at 192.
    const int w = MulDiv(kBoxWidth, dpi, 96);
    const int h = MulDiv(kBoxHeight, dpi, 96);
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    BITMAPINFO info = Dib32Info(w, h);
    void* bits = nullptr;
    const BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap || bits == nullptr) {
        return {};
    }
    const SelectedObject selected(dc.get(), bitmap.get());
    const RECT box{0, 0, w, h};
    FillRectOpaque(dc.get(), box, kBackground);
    draw(dc.get(), box);
    // GDI may batch its drawing calls, so the batch has to be flushed before the bitmap's memory
    // is read directly.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    return e2e::InkOf(
        w, h,
        [&](int x, int y) {
            // A DIB pixel holds red in bits 16 to 23, while a COLORREF holds it in the lowest
            // byte, so the channels are taken apart and put together again. The background RGB(51,
            // 50, 88) lies in memory as 0x00333258 and must come back as 0x00583233 to compare
            // equal to kBackground.
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
            return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        },
        kBackground);
}

// Passing no font makes DrawGlyph draw the symbol with lines, even on a machine that has a symbol
// font.
e2e::GlyphInk LineGlyph(Glyph glyph, int dpi) {
    return Drawn(dpi, [&](HDC dc, const RECT& box) {
        DrawGlyph(dc, box, glyph, nullptr, MulDiv(kGlyphEm, dpi, 96), dpi, kInk);
    });
}

// The enumerator's number in decimal, which is enough to tell in a failure message which symbol
// was meant.
std::string NameOf(Glyph glyph) {
    return std::to_string(static_cast<unsigned>(glyph));
}
} // namespace

TEST(Glyphs, LineDrawingsFillTheFontsEmSquareAndNoMore) {
    for (const int dpi : {96, 144, 192}) {
        const int em = MulDiv(kGlyphEm, dpi, 96);
        // The em square is expected centred in the box, with an odd leftover pixel going to the
        // right or bottom because the division rounds down.
        const int left = (MulDiv(kBoxWidth, dpi, 96) - em) / 2;
        const int top = (MulDiv(kBoxHeight, dpi, 96) - em) / 2;
        for (const Glyph glyph : kAll) {
            const e2e::GlyphInk ink = LineGlyph(glyph, dpi);
            const RECT b = ink.Bounds();
            const std::string what = NameOf(glyph) + " at " + std::to_string(dpi);
            // A blank drawing ends the test here, since the bounds of no ink would say nothing
            // about size or place.
            ASSERT_GT(ink.Count(), 0) << what;
            EXPECT_GE(b.left, left) << what;
            EXPECT_GE(b.top, top) << what;
            EXPECT_LE(b.right, left + em) << what;
            EXPECT_LE(b.bottom, top + em) << what;
            // Only the longer side has to reach three quarters of the em, so a symbol that is wide
            // but low still passes. Multiplying both sides keeps the comparison in whole numbers.
            const int span = (b.right - b.left) > (b.bottom - b.top) ? b.right - b.left : b.bottom - b.top;
            EXPECT_GE(span * 4, em * 3) << what << ": smaller than the font's symbols";
        }
    }
}

TEST(Glyphs, LineDrawingsHaveTheFontsStrokeWeight) {
    // The plus sign's arm, away from the crossing, is exactly one stroke thick: 1 px at 96 DPI.
    for (const int dpi : {96, 144, 192}) {
        // The plus sign suits this measurement because a column near its left end crosses nothing
        // but the horizontal arm.
        const e2e::GlyphInk ink = LineGlyph(Glyph::Add, dpi);
        const RECT b = ink.Bounds();
        int thickness = 0;
        for (int y = b.top; y < b.bottom; ++y) {
            // One pixel in from the left edge, the inked rows of that column add up to the arm's
            // thickness. MulDiv rounds to nearest, so 1.5 px at 144 DPI is expected as 2, the same
            // as at 192.
            thickness += ink.At(b.left + 1, y) ? 1 : 0;
        }
        EXPECT_EQ(thickness, MulDiv(1, dpi, 96)) << dpi;
    }
}

TEST(Glyphs, LineDrawingsAreNoBoxesAndEachIsItsOwn) {
    for (const int dpi : {96, 144}) {
        std::vector<e2e::GlyphInk> drawn;
        for (const Glyph glyph : kAll) {
            drawn.push_back(LineGlyph(glyph, dpi));
            EXPECT_FALSE(e2e::LooksLikeABox(drawn.back())) << NameOf(glyph) << " at " << dpi;
        }
        // Starting at i + 1 compares each pair once and no drawing with itself: 28 pairs for the
        // eight symbols.
        for (size_t i = 0; i < drawn.size(); ++i) {
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                EXPECT_FALSE(drawn[i] == drawn[j])
                    << NameOf(kAll[i]) << " and " << NameOf(kAll[j]) << " at " << dpi;
            }
        }
    }
}

TEST(Glyphs, TheBoxCheckKnowsAMissingCharacter) {
    // A face without the symbols draws its box for them: exactly what the title bar must never show.
    const FontHandle font(CreateScaledFont(96, kGlyphEm, L"Segoe MDL2 Assets", FW_NORMAL));
    // The check needs a machine without the symbol fonts. There GDI's font mapper substitutes
    // another face for the one asked for, and the private-use character drawn below has no shape
    // in it.
    if (InstalledSymbolFace() != nullptr) {
        GTEST_SKIP() << "a symbol font is installed here, so no face draws boxes for the symbols";
    }
    const e2e::GlyphInk box = Drawn(96, [&](HDC dc, const RECT& r) {
        const SelectedObject selected(dc, font.get());
        SetTextColor(dc, kInk);
        SetBkMode(dc, TRANSPARENT);
        RECT text = r;
        DrawTextW(dc, L"\xE710", 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    });
    ASSERT_GT(box.Count(), 0);
    EXPECT_TRUE(e2e::LooksLikeABox(box));
}

TEST(Glyphs, TheSymbolFontIsUsedWhereItIsInstalled) {
    const wchar_t* face = InstalledSymbolFace();
    if (face == nullptr) {
        GTEST_SKIP() << "neither Segoe MDL2 Assets nor Segoe Fluent Icons is installed (as under Wine)";
    }
    const FontSet& fonts = FontSetForDpi(96);
    ASSERT_NE(fonts.glyphFont, nullptr);
    for (const Glyph glyph : kAll) {
        // The reference image: the character drawn straight from the font, centred in the same
        // box. The enumerator's value doubles as the character code.
        const e2e::GlyphInk fromFont = Drawn(96, [&](HDC dc, const RECT& r) {
            const SelectedObject selected(dc, fonts.glyphFont);
            SetTextColor(dc, kInk);
            SetBkMode(dc, TRANSPARENT);
            const wchar_t text[] = {static_cast<wchar_t>(glyph), 0};
            RECT box = r;
            DrawTextW(dc, text, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        });
        // At 96 DPI the em needs no scaling, so kGlyphEm is passed as it is. The result has to
        // match the reference in every pixel, which also proves that the lines are not used when a
        // font is given.
        const e2e::GlyphInk drawn = Drawn(
            96, [&](HDC dc, const RECT& r) { DrawGlyph(dc, r, glyph, fonts.glyphFont, kGlyphEm, 96, kInk); });
        EXPECT_TRUE(drawn == fromFont) << NameOf(glyph);
        EXPECT_FALSE(e2e::LooksLikeABox(drawn)) << NameOf(glyph);
    }
}
