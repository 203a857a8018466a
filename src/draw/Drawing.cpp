/*
 * Offers GDI fills and outlines and the arithmetic of a hand-painted scroll thumb. ThumbRect maps
 * a ScrollGeometry to pixels; DrawScrollThumb paints inside that rectangle, and ThumbDragDelta
 * uses its length to turn pointer movement back into scroll position. A change to the thumb's size
 * in ThumbRect thus reaches both painting and dragging.
 */
#include "draw/Drawing.h"

#include "draw/Handles.h"

#include <algorithm>

COLORREF BlendColor(COLORREF a, COLORREF b, int t) {
    const auto channel = [t](unsigned x, unsigned y) {
        // Adding 127 rounds to the nearest value: from 0 toward 255 with t = 85 gives (21675 +
        // 127) / 255 = 85. t must lie in 0 to 255, or the unsigned factors wrap.
        return (x * static_cast<unsigned>(255 - t) + y * static_cast<unsigned>(t) + 127) / 255;
    };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

void FillRectOpaque(HDC dc, const RECT& rect, COLORREF color) {
    const COLORREF old = SetBkColor(dc, color);
    // With no text and ETO_OPAQUE this only fills the rectangle with the background colour, so no
    // brush is needed.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FillRoundRect(HDC dc, const RECT& rect, int radius, COLORREF color) {
    // Declared before the selections and so destroyed after them; GDI does not properly delete a
    // brush that is still selected.
    const BrushHandle brush(CreateSolidBrush(color));
    const SelectedObject selectedBrush(dc, brush.get());
    const SelectedObject selectedPen(dc, GetStockObject(NULL_PEN));
    // A null pen leaves one pixel off the right and bottom; +1 covers the rectangle exactly.
    RoundRect(dc, rect.left, rect.top, rect.right + 1, rect.bottom + 1, 2 * radius, 2 * radius);
}

void StrokeRoundRect(HDC dc, const RECT& rect, int radius, int penWidth, COLORREF color) {
    // PS_INSIDEFRAME keeps a wide line within the rectangle.
    const PenHandle pen(CreatePen(PS_INSIDEFRAME, penWidth, color));
    const SelectedObject selectedPen(dc, pen.get());
    const SelectedObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
}

bool PointInRect(const RECT& rect, int x, int y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

bool EndThumbDrag(bool& dragging, HWND surface, bool releaseCapture) {
    if (!dragging) {
        return false;
    }
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a handler that calls
    // back here then finds no drag to end.
    dragging = false;
    if (releaseCapture) {
        ReleaseCapture();
    }
    InvalidateRect(surface, nullptr, FALSE);
    return true;
}

bool IsScrollLive(const ScrollGeometry& g) {
    return g.total > g.page + 0.5 && g.track.bottom - g.track.top > 8;
}

RECT ThumbRect(const ScrollGeometry& g, int dpi) {
    const int length = g.track.bottom - g.track.top;
    const int proportional = g.total > 0 ? static_cast<int>(length * g.page / g.total) : length;
    // With a 200 px track, page 100 and total 1000 at 96 DPI, the proportional 20 px is raised to
    // 24. Position 450 of the range 900 then puts the top at 176 / 2 = 88 px down the track.
    int n = std::min(MulDiv(24, dpi, 96), length);
    n = std::max(n, proportional);
    n = std::min(n, length);
    const double range = g.total - g.page;
    int top = g.track.top;
    if (range > 0) {
        top += static_cast<int>((length - n) * std::min(range, std::max(g.position, 0.0)) / range);
    }
    return RECT{g.track.left, top, g.track.right, top + n};
}

double ThumbDragDelta(const ScrollGeometry& g, int dy, int dpi) {
    const RECT thumb = ThumbRect(g, dpi);
    const int travel = (g.track.bottom - g.track.top) - (thumb.bottom - thumb.top);
    // In the same example the thumb can travel 176 px, so 44 px of movement scrolls by 900 * 44 /
    // 176 = 225. A thumb that fills the track gives 0 instead of a division by zero.
    return travel > 0 ? (g.total - g.page) * dy / travel : 0.0;
}

void DrawScrollThumb(const ScrollGeometry& g, HDC dc, COLORREF baseColor, bool hot, int dpi) {
    if (!IsScrollLive(g)) {
        return;
    }
    const RECT thumb = ThumbRect(g, dpi);
    const int w = MulDiv(hot ? 6 : 4, dpi, 96);
    const int inset = MulDiv(3, dpi, 96);
    const int pad = MulDiv(2, dpi, 96);
    const RECT bar{g.track.right - inset - w, thumb.top + pad, g.track.right - inset, thumb.bottom - pad};
    FillRoundRect(dc, bar, w / 2, BlendColor(baseColor, RGB(255, 255, 255), hot ? 153 : 85));
}
