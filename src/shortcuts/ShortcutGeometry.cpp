// The panel's view of the tile geometry: the card's client size, DPI, label font and the scroll
// state fed to the pure rules, and the scroll position changes that repaint the card.
#include "draw/Drawing.h"
#include "draw/FontSet.h"
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    if (host->window == nullptr) {
        scrollOffset = clamped;
        return;
    }
    const RECT content{0, tiles::ListTop(layout.dpi), layout.clientWidth, layout.clientHeight};
    const int moved = scrollOffset - clamped;
    const bool shift = host->picture.Holds(layout.clientWidth, layout.clientHeight) &&
                       std::abs(moved) < content.bottom - content.top && IsWindowVisible(host->window);
    if (shift) {
        // The kept picture must match the model before it is moved: what waits to be painted (a
        // hover that changed, an icon that came) is painted first, at the old offset.
        RECT waiting{};
        if (GetUpdateRect(host->window, &waiting, FALSE)) {
            UpdateWindow(host->window);
        }
    }
    scrollOffset = clamped;
    if (!shift || !host->picture.Holds(layout.clientWidth, layout.clientHeight)) {
        // Only what lies below the title bar moves; the title, logo and buttons stay as they are.
        InvalidateRect(host->window, &content, FALSE);
        return;
    }
    ShiftKeptPicture(layout, content, moved);
}

void ShortcutPanel::ShiftKeptPicture(const tiles::TileLayout& layout, const RECT& content, int moved) {
    // Below the title bar everything is drawn from the model at places that move with the offset,
    // except the floating thumb. So the picture is moved, only the strip that comes into view and
    // the thumb's track are drawn, and the content area is copied to the screen at once: the same
    // picture a full repaint gives, for a fraction of the drawing.
    HDC dc = host->picture.dc();
    if (!host->picture.Move(content, moved)) {
        InvalidateRect(host->window, &content, FALSE);
        return;
    }
    const RECT band = moved < 0 ? RECT{content.left, content.bottom + moved, content.right, content.bottom}
                                : RECT{content.left, content.top, content.right, content.top + moved};
    const RECT strip = tiles::StripGeometry(layout).track;
    const RegionHandle redraw(CreateRectRgnIndirect(&band));
    const RegionHandle track(CreateRectRgnIndirect(&strip));
    if (!redraw || !track) {
        InvalidateRect(host->window, &content, FALSE);
        return;
    }
    CombineRgn(redraw.get(), redraw.get(), track.get(), RGN_OR);
    const int saved = SaveDC(dc);
    SelectClipRgn(dc, redraw.get());
    FillRectOpaque(dc, content, host->baseColor);
    SetBkMode(dc, TRANSPARENT);
    PaintShortcutList(dc);
    RestoreDC(dc, saved);
    const WindowDc screen(host->window);
    BitBlt(screen.get(), content.left, content.top, content.right - content.left,
           content.bottom - content.top, dc, content.left, content.top, SRCCOPY);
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
