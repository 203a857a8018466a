#pragma once
// The ink of a small symbol in a picture, and whether it is the box a font draws for a character it
// lacks: a rectangle outlined all round with nothing inside.
#include <windows.h>

#include <functional>
#include <vector>

namespace e2e {

struct GlyphInk {
    int width = 0;
    int height = 0;
    std::vector<bool> on; // row by row
    bool At(int x, int y) const { return on[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    int Count() const {
        int n = 0;
        for (bool b : on) {
            n += b ? 1 : 0;
        }
        return n;
    }
    bool operator==(const GlyphInk& other) const {
        return width == other.width && height == other.height && on == other.on;
    }
    // The smallest rectangle holding every inked pixel; empty when there is none.
    RECT Bounds() const {
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y)) {
                    r = RECT{x < r.left ? x : r.left, y < r.top ? y : r.top,
                             x + 1 > r.right ? x + 1 : r.right, y + 1 > r.bottom ? y + 1 : r.bottom};
                }
            }
        }
        return r.right > r.left ? r : RECT{};
    }
};

// Every pixel of a width x height area whose colour differs from the background's.
inline GlyphInk InkOf(int width, int height, const std::function<COLORREF(int, int)>& pixel,
                      COLORREF background) {
    GlyphInk ink;
    ink.width = width;
    ink.height = height;
    ink.on.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ink.on[static_cast<size_t>(y) * static_cast<size_t>(width) + x] = pixel(x, y) != background;
        }
    }
    return ink;
}

// A missing character's box: the edges of the ink's bounds are inked nearly all along, the inside is
// nearly empty. Real symbols touch their bounds only here and there.
inline bool LooksLikeABox(const GlyphInk& ink) {
    const RECT b = ink.Bounds();
    const int w = b.right - b.left;
    const int h = b.bottom - b.top;
    if (w < 3 || h < 3) {
        return false;
    }
    int edge = 0;
    for (int x = b.left; x < b.right; ++x) {
        edge += (ink.At(x, b.top) ? 1 : 0) + (ink.At(x, b.bottom - 1) ? 1 : 0);
    }
    for (int y = b.top + 1; y < b.bottom - 1; ++y) {
        edge += (ink.At(b.left, y) ? 1 : 0) + (ink.At(b.right - 1, y) ? 1 : 0);
    }
    const int perimeter = 2 * w + 2 * (h - 2);
    return edge * 10 >= perimeter * 8;
}

} // namespace e2e
