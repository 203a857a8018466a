#pragma once
// The symbols of the title-bar buttons and the filter row. Windows 10 and 11 draw them from their
// symbol font; where neither that font nor its successor is installed (Wine, stripped images), the
// same symbols are drawn with GDI lines in the font's em square and stroke weight, so a button never
// shows the box of a missing character.
#include <windows.h>

// The symbol font's code points; the GDI drawings answer to the same values.
enum class Glyph : wchar_t {
    Add = 0xE710,
    Close = 0xE711,
    Settings = 0xE713,
    Pin = 0xE718,
    Search = 0xE721,
    Unpin = 0xE77A,
    Visible = 0xE7B3,
    Hidden = 0xED1A,
};

// The installed symbol face: "Segoe MDL2 Assets", else "Segoe Fluent Icons", else null.
const wchar_t* InstalledSymbolFace();

// Draws the glyph centred in `box` in `color`. With `symbolFont` (a symbol face at `em` pixels) the
// font's character is drawn; with null, the GDI drawing of an `em`-pixel square.
void DrawGlyph(HDC dc, const RECT& box, Glyph glyph, HFONT symbolFont, int em, int dpi, COLORREF color);
