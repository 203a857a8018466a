#pragma once
// What the shortcut-card end-to-end tests share: a settings.json with one shortcut card holding pins,
// and reading the card back from the screen.
#include "e2e.h"

#include "json/Json.h"
#include "settings/TextConvert.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace shortcut_e2e {

// One shortcut card at (100, 100), 520 x 600, holding the pins.
inline std::string ShortcutSettings(const std::vector<std::wstring>& pins) {
    std::string paths;
    for (const std::wstring& p : pins) {
        if (!paths.empty()) {
            paths += ", ";
        }
        AppendJsonString(paths, WideToUtf8(p));
    }
    return "{\n  \"autoUpdate\": false,\n  \"pinnedPaths\": [],\n  \"windows\": [\n    {\"windowId\": "
           "\"0123456789abcdef0123456789abcdef\", \"windowTitle\": \"Pins\", \"colorPresetId\": \"sorvin\", "
           "\"left\": 100, \"top\": 100, \"width\": 520, \"height\": 600, \"cardKind\": \"shortcut\", "
           "\"textContent\": \"\", \"pinnedPaths\": [" +
           paths + "]}\n  ]\n}\n";
}

// A point of the card's client area on the screen.
inline POINT ToScreen(HWND card, int x, int y) {
    POINT p{x, y};
    ClientToScreen(card, &p);
    return p;
}

// Mean distance of the area's pixels from a colour: how much of an icon shows over its fill.
inline double Contrast(const RECT& area, COLORREF fill) {
    const e2e::ScreenImage image = e2e::CaptureScreen(area);
    if (image.pixels.empty()) {
        return 0;
    }
    double sum = 0;
    for (COLORREF c : image.pixels) {
        sum += std::abs(GetRValue(c) - GetRValue(fill)) + std::abs(GetGValue(c) - GetGValue(fill)) +
               std::abs(GetBValue(c) - GetBValue(fill));
    }
    return sum / static_cast<double>(image.pixels.size());
}

// Tile i of the first row at 96 DPI, in client coordinates.
inline RECT TileInFirstRow(int i) {
    const int left = 12 + 100 * i;
    return RECT{left, 42, left + 92, 42 + 94};
}

// The 48 x 48 icon square of a first-row tile, in screen coordinates.
inline RECT IconOnScreen(HWND card, int i) {
    const RECT tile = TileInFirstRow(i);
    const POINT p = ToScreen(card, (tile.left + tile.right - 48) / 2, tile.top + 4);
    return RECT{p.x, p.y, p.x + 48, p.y + 48};
}

inline POINT TileCentre(HWND card, int i) {
    const RECT tile = TileInFirstRow(i);
    return ToScreen(card, (tile.left + tile.right) / 2, tile.top + 30);
}

// The brightest pixel of a screen rectangle, as the sum of its channels.
inline int Brightest(const RECT& area) {
    int best = 0;
    for (COLORREF c : e2e::CaptureScreen(area).pixels) {
        best = std::max(best, GetRValue(c) + GetGValue(c) + GetBValue(c));
    }
    return best;
}

inline RECT LabelOnScreen(HWND card, int i) {
    const RECT tile = TileInFirstRow(i);
    const POINT p = ToScreen(card, tile.left + 2, tile.top + 4 + 48 + 4);
    return RECT{p.x, p.y, p.x + 88, p.y + 14};
}

} // namespace shortcut_e2e
