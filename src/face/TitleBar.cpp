/*
 * Computes the title bar's rectangles from the client width and the DPI, and answers hit tests
 * from the same rectangles. The title text ends where button 0 begins, and CardHitTest asks
 * TitleButtonAt, so a change to the button geometry moves the text limit and the clickable areas
 * together. No state is kept between calls.
 */
#include "face/TitleBar.h"

#include "draw/Drawing.h"

int TitleBarHeight(UINT dpi) {
    return ScaleForDpi(40, dpi);
}

RECT TitleButtonRectFor(int clientWidth, UINT dpi, int index) {
    const int width = ScaleForDpi(36, dpi);
    const int height = ScaleForDpi(32, dpi);
    // Counts back from the right edge: at 96 DPI and width 300, button 4 starts at 300 - (4 + 36)
    // = 260 and button 0 at 300 - (4 + 180) = 116.
    const int left = clientWidth - (ScaleForDpi(4, dpi) + (kTitleButtonCount - index) * width);
    const int top = (TitleBarHeight(dpi) - height) / 2;
    return RECT{left, top, left + width, top + height};
}

RECT LogoRectFor(UINT dpi, double logoAspect) {
    const int left = ScaleForDpi(12, dpi);
    if (logoAspect <= 0) {
        return RECT{left, 0, left, 0};
    }
    const int height = ScaleForDpi(18, dpi);
    // Adding 0.5 rounds to the nearest pixel: height 18 at aspect 1.53 is 27.54, which becomes 28.
    const int width = static_cast<int>(height * logoAspect + 0.5);
    const int top = (TitleBarHeight(dpi) - height) / 2;
    return RECT{left, top, left + width, top + height};
}

RECT TitleTextRectFor(int clientWidth, UINT dpi, double logoAspect) {
    const RECT logo = LogoRectFor(dpi, logoAspect);
    const bool hasLogo = logo.right > logo.left && logo.bottom > logo.top;
    const int left = hasLogo ? logo.right + ScaleForDpi(8, dpi) : ScaleForDpi(12, dpi);
    const int right = TitleButtonRectFor(clientWidth, dpi, 0).left - ScaleForDpi(8, dpi);
    return RECT{left, 0, right, TitleBarHeight(dpi)};
}

RECT FilterRowRectFor(int clientWidth, UINT dpi) {
    const int top = TitleBarHeight(dpi);
    return RECT{0, top, clientWidth, top + ScaleForDpi(28, dpi)};
}

RECT SearchGlyphRectFor(int clientWidth, UINT dpi) {
    const RECT row = FilterRowRectFor(clientWidth, dpi);
    return RECT{ScaleForDpi(8, dpi), row.top, ScaleForDpi(28, dpi), row.bottom};
}

int TitleButtonAt(int clientWidth, UINT dpi, int x, int y) {
    if (y >= TitleBarHeight(dpi)) {
        return -1;
    }
    for (int i = 0; i < kTitleButtonCount; ++i) {
        if (PointInRect(TitleButtonRectFor(clientWidth, dpi, i), x, y)) {
            return i;
        }
    }
    return -1;
}

int CardHitTest(const CardHitQuery& q) {
    // A pinned card is client area everywhere, so Windows neither resizes nor moves it by the
    // mouse.
    if (q.pinned) {
        return HTCLIENT;
    }
    const int edge = ScaleForDpi(8, q.dpi);
    const int top = ScaleForDpi(5, q.dpi);
    const bool left = q.x < edge;
    const bool right = q.x >= q.width - edge;
    // Corners are tested before the plain sides, because a corner point also passes the side tests
    // below.
    if (q.y < top && left) {
        return HTTOPLEFT;
    }
    if (q.y < top && right) {
        return HTTOPRIGHT;
    }
    const bool bottom = q.y >= q.height - edge;
    if (bottom && left) {
        return HTBOTTOMLEFT;
    }
    if (bottom && right) {
        return HTBOTTOMRIGHT;
    }
    if (left) {
        return HTLEFT;
    }
    if (right) {
        return HTRIGHT;
    }
    if (q.y < top) {
        return HTTOP;
    }
    if (bottom) {
        return HTBOTTOM;
    }
    // Buttons must answer as client area; as caption, a press on them would start a window move.
    if (q.y >= TitleBarHeight(q.dpi) || TitleButtonAt(q.width, q.dpi, q.x, q.y) != -1) {
        return HTCLIENT;
    }
    return q.renaming ? HTCLIENT : HTCAPTION;
}

Glyph TitleButtonGlyph(int index, bool pinned, bool excludedFromCapture) {
    switch (index) {
    case kPinButton:
        return pinned ? Glyph::Unpin : Glyph::Pin;
    case kCaptureButton:
        return excludedFromCapture ? Glyph::Hidden : Glyph::Visible;
    case kSettingsButton:
        return Glyph::Settings;
    case kCloseButton:
        return Glyph::Close;
    default:
        // Covers kAddButton and an index outside the enum.
        return Glyph::Add;
    }
}
