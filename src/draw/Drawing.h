#pragma once
// Colour blending, fills and the floating scroll thumb shared by every painted surface.
#include <windows.h>

// Moves a toward b by t/255, per channel, rounded.
COLORREF BlendColor(COLORREF a, COLORREF b, int t);
void FillRectOpaque(HDC dc, const RECT& rect, COLORREF color);
void FillRoundRect(HDC dc, const RECT& rect, int radius, COLORREF color);
void StrokeRoundRect(HDC dc, const RECT& rect, int radius, int penWidth, COLORREF color);
bool PointInRect(const RECT& rect, int x, int y);

struct ScrollGeometry {
    RECT track{};
    double total = 0;
    double page = 0;
    double position = 0;
};

// Content larger than the page and a track taller than 8 px: only then a thumb shows and reacts.
bool IsScrollLive(const ScrollGeometry& geometry);
RECT ThumbRect(const ScrollGeometry& geometry, int dpi);
// The change of scroll position for a pointer movement of dy pixels along the track.
double ThumbDragDelta(const ScrollGeometry& geometry, int dy, int dpi);
void DrawScrollThumb(const ScrollGeometry& geometry, HDC dc, COLORREF baseColor, bool hot, int dpi);
// Ends a thumb drag of the surface, on button up (which also gives the capture back) or when the capture
// went elsewhere; the surface repaints, as the thumb loses its pressed look. False when none ran.
bool EndThumbDrag(bool& dragging, HWND surface, bool releaseCapture);

// The header of a 32-bpp DIB of the size with its top row first, or stored bottom up when asked.
inline BITMAPINFO Dib32Info(int width, int height, bool bottomUp = false) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = bottomUp ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
