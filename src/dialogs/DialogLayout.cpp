/*
 * Computes control rectangles and window positions in pixels from plain numbers, without touching
 * a window. Lengths are written for 96 DPI and scaled by MulDiv, so 12 becomes 18 at 144 DPI.
 */
#include "dialogs/DialogLayout.h"

#include <algorithm>

namespace {
RECT At(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}
} // namespace

WindowListLayout LayoutWindowList(int width, int height, UINT dpi) {
    const int scale = static_cast<int>(dpi);
    const auto s = [scale](int value) { return MulDiv(value, scale, 96); };
    const int margin = s(12);
    const int buttonHeight = s(28);
    WindowListLayout layout{};
    layout.label = At(margin, margin, width - 2 * margin, s(38));
    // The button rows are placed upwards from the bottom edge and the list takes what is left. At
    // 360 x 320 and 96 DPI closeY is 280, rowY 240 and listY 54, so the list is 178 high.
    const int closeY = height - margin - buttonHeight;
    layout.close = At(width - margin - s(88), closeY, s(88), buttonHeight);
    layout.restore = At(margin, closeY, s(150), buttonHeight);
    const int rowY = closeY - s(12) - buttonHeight;
    const int removeX = width - margin - s(130);
    layout.remove = At(removeX, rowY, s(130), buttonHeight);
    layout.show = At(removeX - s(8) - s(88), rowY, s(88), buttonHeight);
    const int listY = margin + s(38) + s(4);
    // The floor of s(40) keeps the height positive in a very low client area.
    layout.list = At(margin, listY, width - 2 * margin, std::max(s(40), rowY - s(8) - listY));
    return layout;
}

SIZE WindowListInitialSize(UINT dpi) {
    return SIZE{MulDiv(360, static_cast<int>(dpi), 96), MulDiv(320, static_cast<int>(dpi), 96)};
}

SIZE WindowListMinimumSize(UINT dpi) {
    return SIZE{MulDiv(300, static_cast<int>(dpi), 96), MulDiv(240, static_cast<int>(dpi), 96)};
}

POINT CentreInWorkArea(const RECT& work, SIZE size) {
    return POINT{(work.left + work.right - size.cx) / 2, (work.top + work.bottom - size.cy) / 2};
}

// A 400 wide dialog over an owner spanning 0 to 200 gives x0 = -100, which a work area starting at
// 0 raises to 0.
POINT PlaceOverOwner(const RECT& owner, SIZE dialog, const RECT& work) {
    const int x0 = (owner.left + owner.right - dialog.cx) / 2;
    const int y0 = (owner.top + owner.bottom - dialog.cy) / 2;
    // The lower bound is applied last so it wins when the dialog does not fit.
    const int x =
        std::max(static_cast<int>(work.left), std::min(x0, static_cast<int>(work.right - dialog.cx)));
    const int y =
        std::max(static_cast<int>(work.top), std::min(y0, static_cast<int>(work.bottom - dialog.cy)));
    return POINT{x, y};
}
