#pragma once
// One set of fonts per DPI, shared by every window at that DPI for the whole run.
#include <windows.h>

struct FontSet {
    int dpi = 0;
    HFONT titleFont = nullptr;
    // The symbol font at the title-bar and filter-row glyph sizes; null where none is installed.
    HFONT glyphFont = nullptr;
    HFONT smallGlyphFont = nullptr;
    HFONT labelFont = nullptr;
    HFONT uiFont = nullptr;
    HFONT memoFont = nullptr;
    int labelLineHeight = 0;
};

// The cached set for the DPI, created on first request. Callers borrow the handles.
const FontSet& FontSetForDpi(int dpi);
// The em sizes, at 96 DPI, of glyphFont and smallGlyphFont.
constexpr int kGlyphEm = 14;
constexpr int kSmallGlyphEm = 12;

// A new font with lfHeight = -MulDiv(height, dpi, 96); the caller owns it.
HFONT CreateScaledFont(int dpi, int height, const wchar_t* face, int weight);
