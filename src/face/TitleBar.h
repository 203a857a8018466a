#pragma once
// The title bar's geometry and the card's hit-test regions as pure functions of the client size and
// the DPI, so the arithmetic is tested without a window. Lengths are given at 96 DPI and each constant
// is scaled on its own before it is combined.
#include "draw/Glyphs.h"

#include <windows.h>

constexpr int kTitleButtonCount = 5;
// Buttons from left to right.
enum TitleButton : int {
    kAddButton = 0,
    kPinButton = 1,
    kCaptureButton = 2,
    kSettingsButton = 3,
    kCloseButton = 4,
};

inline int ScaleForDpi(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), 96);
}

int TitleBarHeight(UINT dpi);
RECT TitleButtonRectFor(int clientWidth, UINT dpi, int index);
// Empty (12, 0, 12, 0), scaled, when there is no logo (aspect 0).
RECT LogoRectFor(UINT dpi, double logoAspect);
RECT TitleTextRectFor(int clientWidth, UINT dpi, double logoAspect);
RECT FilterRowRectFor(int clientWidth, UINT dpi);
RECT SearchGlyphRectFor(int clientWidth, UINT dpi);
// Index of the button containing the client point, or -1.
int TitleButtonAt(int clientWidth, UINT dpi, int x, int y);

struct CardHitQuery {
    int x = 0; // client coordinates
    int y = 0;
    int width = 0; // client size
    int height = 0;
    UINT dpi = 96;
    bool pinned = false;
    bool renaming = false; // the rename box is open
};
// The WM_NCHITTEST answer: resize edges first (top 5 px, the others 8), then buttons and content as
// client area, the rest of the title bar as caption.
int CardHitTest(const CardHitQuery& query);

// The glyph of a title-bar button.
Glyph TitleButtonGlyph(int index, bool pinned, bool excludedFromCapture);
