// The panel's view of the tile geometry: the card's client size, DPI, label font and the scroll
// state fed to the pure rules, and the scroll position changes that repaint the card.
#include "draw/FontSet.h"
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

#include <cmath>

namespace {
tiles::TileLayout LayoutOf(const ShortcutPanel& card) {
    RECT client{};
    if (card.host->window != nullptr) {
        GetClientRect(card.host->window, &client);
    }
    tiles::TileLayout layout;
    layout.dpi = static_cast<int>(card.host->dpi);
    layout.clientWidth = client.right - client.left;
    layout.clientHeight = client.bottom - client.top;
    layout.labelLineHeight = FontSetForDpi(layout.dpi).labelLineHeight;
    layout.count = static_cast<int>(card.items.size());
    layout.scrollOffset = card.scrollOffset;
    return layout;
}
} // namespace

tiles::TileLayout ShortcutPanel::CurrentTileLayout() const {
    return LayoutOf(*this);
}

int ShortcutPanel::ColumnCount() const {
    return tiles::ColumnCount(LayoutOf(*this));
}

int ShortcutPanel::TileHeight() const {
    return tiles::TileHeight(LayoutOf(*this));
}

RECT ShortcutPanel::TileRect(int index) const {
    return tiles::TileRect(LayoutOf(*this), index);
}

int ShortcutPanel::MaxScrollOffset() const {
    return tiles::MaxScrollOffset(LayoutOf(*this));
}

int ShortcutPanel::HitTestTile(int x, int y) const {
    return tiles::HitTestTile(LayoutOf(*this), x, y);
}

ScrollGeometry ShortcutPanel::ShortcutScrollGeometry() const {
    return tiles::StripGeometry(LayoutOf(*this));
}

void ShortcutPanel::SetScrollOffset(int value) {
    const tiles::TileLayout layout = LayoutOf(*this);
    const int clamped = tiles::ClampScrollOffset(layout, value);
    if (clamped == scrollOffset) {
        return;
    }
    scrollOffset = clamped;
    // Only what lies below the title bar moves; the title, its logo and its buttons stay as they
    // are on screen. (Shifting the pixels with ScrollWindowEx and drawing just the uncovered strip
    // was tried: under Wine the shifted picture came out a row short, and stale after a paint
    // made inside the same message.)
    const RECT content{0, tiles::ListTop(layout.dpi), layout.clientWidth, layout.clientHeight};
    InvalidateRect(host->window, &content, FALSE);
}

void ShortcutPanel::EnsureTileVisible(int index) {
    SetScrollOffset(tiles::OffsetShowingTile(LayoutOf(*this), index));
}

void ShortcutPanel::PressShortcutStrip(int y) {
    const tiles::TileLayout layout = LayoutOf(*this);
    switch (tiles::StripPressAt(layout, y)) {
    case tiles::StripPress::PageUp:
        SetScrollOffset(scrollOffset - tiles::PageStep(layout));
        break;
    case tiles::StripPress::PageDown:
        SetScrollOffset(scrollOffset + tiles::PageStep(layout));
        break;
    case tiles::StripPress::Thumb:
        thumbDragging = true;
        dragStartY = y;
        dragStartOffset = scrollOffset;
        SetCapture(host->window);
        InvalidateRect(host->window, nullptr, FALSE);
        break;
    }
}

void ShortcutPanel::DragShortcutThumb(int y) {
    const ScrollGeometry geometry = ShortcutScrollGeometry();
    const double target =
        dragStartOffset + ThumbDragDelta(geometry, y - dragStartY, static_cast<int>(host->dpi));
    SetScrollOffset(static_cast<int>(std::trunc(target)));
}
