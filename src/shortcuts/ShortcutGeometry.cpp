// The card's view of the tile geometry: its client size, DPI, fonts and scroll state fed to the
// pure rules, and the scroll position changes that repaint the card.
#include "card/CardWindow.h"
#include "draw/FontSet.h"
#include "shortcuts/ShortcutLayout.h"

#include <cmath>

namespace {
tiles::TileLayout LayoutOf(const CardWindow& card) {
    RECT client{};
    if (card.window != nullptr) {
        GetClientRect(card.window, &client);
    }
    tiles::TileLayout layout;
    layout.dpi = static_cast<int>(card.dpi);
    layout.clientWidth = client.right - client.left;
    layout.clientHeight = client.bottom - client.top;
    layout.labelLineHeight = FontSetForDpi(layout.dpi).labelLineHeight;
    layout.count = static_cast<int>(card.items.size());
    layout.scrollOffset = card.scrollOffset;
    return layout;
}
} // namespace

tiles::TileLayout CardWindow::CurrentTileLayout() const {
    return LayoutOf(*this);
}

int CardWindow::ColumnCount() const {
    return tiles::ColumnCount(LayoutOf(*this));
}

int CardWindow::TileHeight() const {
    return tiles::TileHeight(LayoutOf(*this));
}

RECT CardWindow::TileRect(int index) const {
    return tiles::TileRect(LayoutOf(*this), index);
}

int CardWindow::MaxScrollOffset() const {
    return tiles::MaxScrollOffset(LayoutOf(*this));
}

int CardWindow::HitTestTile(int x, int y) const {
    return tiles::HitTestTile(LayoutOf(*this), x, y);
}

ScrollGeometry CardWindow::ShortcutScrollGeometry() const {
    return tiles::StripGeometry(LayoutOf(*this));
}

void CardWindow::SetScrollOffset(int value) {
    const int clamped = tiles::ClampScrollOffset(LayoutOf(*this), value);
    if (clamped != scrollOffset) {
        scrollOffset = clamped;
        InvalidateRect(window, nullptr, FALSE);
    }
}

void CardWindow::EnsureTileVisible(int index) {
    SetScrollOffset(tiles::OffsetShowingTile(LayoutOf(*this), index));
}

void CardWindow::ClampShortcutScroll() {
    SetScrollOffset(scrollOffset);
}

void CardWindow::ScrollShortcutsByWheel(WPARAM wParam) {
    const tiles::WheelStep step =
        tiles::ApplyWheel(GET_WHEEL_DELTA_WPARAM(wParam), wheelRemainder, static_cast<int>(dpi));
    wheelRemainder = step.remainder;
    SetScrollOffset(scrollOffset - step.pixels);
}

void CardWindow::PressShortcutStrip(int y) {
    const tiles::TileLayout layout = LayoutOf(*this);
    switch (tiles::StripPressAt(layout, y)) {
    case tiles::StripPress::PageUp:
        SetScrollOffset(scrollOffset - tiles::PageStep(layout));
        break;
    case tiles::StripPress::PageDown:
        SetScrollOffset(scrollOffset + tiles::PageStep(layout));
        break;
    case tiles::StripPress::Thumb:
        thumbDrag = 1;
        dragStartY = y;
        dragStartOffset = scrollOffset;
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        break;
    }
}

void CardWindow::DragShortcutThumb(int y) {
    const ScrollGeometry geometry = ShortcutScrollGeometry();
    const double target = dragStartOffset + ThumbDragDelta(geometry, y - dragStartY, static_cast<int>(dpi));
    SetScrollOffset(static_cast<int>(std::trunc(target)));
}
