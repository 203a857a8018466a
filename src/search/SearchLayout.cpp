/*
 * Computes the search window's opening rectangle, its smallest size and the places of its parts
 * from plain numbers, with no window handle. Sizes kept at 96 DPI pass through Scale, while the
 * line height arrives in pixels already. Limits keep the rectangles from turning inside out when
 * space runs short.
 */
#include "search/SearchLayout.h"

#include <algorithm>

namespace {
constexpr int kWidth = 600;
constexpr int kHeight = 440;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 200;
constexpr int kMargin = 10;
constexpr int kBoxPad = 6;
constexpr int kFooterPad = 6;

int Scale(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}
} // namespace

// On a work area of 1920 by 1040 at 96 DPI the window is 600 by 440, at left 660 and top 120.
RECT SearchWindowRect(const RECT& work, int dpi) {
    const int workWidth = std::max<int>(0, work.right - work.left);
    const int workHeight = std::max<int>(0, work.bottom - work.top);
    const int width = std::min(Scale(kWidth, dpi), workWidth);
    const int height = std::min(Scale(kHeight, dpi), workHeight);
    const int left = work.left + (workWidth - width) / 2;
    const int top = work.top + (workHeight - height) / 5;
    return RECT{left, top, left + width, top + height};
}

SIZE SearchWindowMinimum(int dpi) {
    return SIZE{Scale(kMinWidth, dpi), Scale(kMinHeight, dpi)};
}

SearchLayout LayoutSearchWindow(int width, int height, int dpi, int lineHeight) {
    const int margin = Scale(kMargin, dpi);
    const int pad = Scale(kBoxPad, dpi);
    SearchLayout layout;
    const int right = std::max(margin, width - margin);
    layout.box = RECT{margin, margin, right, margin + lineHeight + 2 * pad};
    layout.edit = RECT{layout.box.left + pad, layout.box.top + pad,
                       std::max<LONG>(layout.box.left + pad, right - pad), layout.box.bottom - pad};
    const int footerHeight = lineHeight + 2 * Scale(kFooterPad, dpi);
    const int listTop = layout.box.bottom + margin / 2;
    // At 96 DPI, height 400 and line height 16, the box ends at 38, the list runs from 43 to 372
    // and the footer to 400.
    const int footerTop = std::max<int>(listTop, height - footerHeight);
    layout.list = RECT{0, listTop, width, footerTop};
    layout.footer = RECT{margin, footerTop, right, std::max<int>(footerTop, height)};
    return layout;
}
