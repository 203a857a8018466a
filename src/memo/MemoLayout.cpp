/*
 * Stacks a fixed-height filter row above a memo area that takes the remaining height, scaling
 * 96-DPI distances.
 */
#include "memo/MemoLayout.h"

#include <algorithm>

MemoPanelLayout ComputeMemoPanelLayout(int width, int height, int dpi) {
    const auto s = [dpi](int value) { return MulDiv(value, dpi, 96); };
    const int rowTop = s(40);
    const int rowBottom = s(68);
    MemoPanelLayout layout;

    const int filterLeft = s(30);
    // The unscaled floor of 10 pixels keeps the rectangle from inverting in a very narrow client.
    const int filterWidth = std::max(10, width - s(10) - s(30));
    const int filterHeight = s(20);
    // Centres the box in the row: at 96 DPI, 40 + (28 - 20) / 2 = 44.
    const int filterTop = rowTop + (s(28) - s(20)) / 2;
    layout.filter = RECT{filterLeft, filterTop, filterLeft + filterWidth, filterTop + filterHeight};

    const int memoLeft = s(10);
    const int memoTop = rowBottom + s(4);
    // Unless the floor applies, the memo ends at width - s(12), exactly where the strip begins.
    const int memoWidth = std::max(10, width - s(12) - memoLeft);
    const int memoHeight = std::max(10, height - s(8) - memoTop);
    layout.memo = RECT{memoLeft, memoTop, memoLeft + memoWidth, memoTop + memoHeight};

    layout.list = RECT{0, rowBottom, width, rowBottom + std::max(10, height - rowBottom)};
    layout.strip = RECT{width - s(12), rowBottom, width, height};
    layout.track =
        RECT{layout.strip.left, layout.strip.top + s(2), layout.strip.right, layout.strip.bottom - s(4)};
    return layout;
}
