#pragma once
// Where a card's title-bar parts are on the screen, computed independently of the program from the
// documented layout (at 96 DPI: a 40 px bar, buttons 36 x 32 ending 4 px from the right edge).
#include "e2e.h"

namespace e2e {

inline int Scaled(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}

// Button 0 (add) ... 4 (close) of the card in screen coordinates.
inline RECT CardButtonRect(HWND card, int index, int dpi = 96) {
    const RECT r = WindowRectOf(card);
    const int width = Scaled(36, dpi);
    const int left = r.right - (Scaled(4, dpi) + (5 - index) * width);
    const int top = r.top + (Scaled(40, dpi) - Scaled(32, dpi)) / 2;
    return RECT{left, top, left + width, top + Scaled(32, dpi)};
}

inline POINT CenterOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void ClickAt(POINT p) {
    MouseClick(p.x, p.y);
}

// A point of the title bar that neither the title text nor a button covers.
inline POINT CardTitleGap(HWND card, int dpi = 96) {
    const RECT b0 = CardButtonRect(card, 0, dpi);
    return POINT{b0.left - Scaled(4, dpi), WindowRectOf(card).top + Scaled(20, dpi)};
}

// The rename box: the EDIT child that lies in the title bar (a text card's filter box is another EDIT).
inline HWND RenameBoxOf(HWND card, int dpi = 96) {
    const LONG barBottom = WindowRectOf(card).top + Scaled(40, dpi);
    for (HWND child = FindWindowExW(card, nullptr, L"Edit", nullptr); child != nullptr;
         child = FindWindowExW(card, child, L"Edit", nullptr)) {
        if (WindowRectOf(child).top < barBottom) {
            return child;
        }
    }
    return nullptr;
}

// Double-clicks the title bar and waits for the rename box; null when none opened.
inline HWND OpenRenameBox(HWND card, int dpi = 96) {
    const POINT p = CardTitleGap(card, dpi);
    MouseDoubleClick(p.x, p.y);
    HWND box = nullptr;
    WaitUntil([&] {
        box = RenameBoxOf(card, dpi);
        return box != nullptr && IsWindowVisible(box);
    });
    return box;
}

inline bool RenameBoxClosed(HWND card, int dpi = 96) {
    return WaitUntil([&] { return RenameBoxOf(card, dpi) == nullptr; });
}

} // namespace e2e
