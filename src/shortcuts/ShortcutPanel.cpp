// The card's calls into a shortcut panel: building the tiles, layout, painting, and the content
// area's mouse, wheel, focus and messages handed on from the card.
#include "shortcuts/ShortcutPanel.h"

#include "face/TitleBar.h"

#include <windowsx.h>

void ShortcutPanel::CreateContent() {
    RebuildShortcutItems();
}

void ShortcutPanel::DpiChanged() {
    ReloadShortcutIconsForDpi();
}

void ShortcutPanel::Layout() {
    // A new client size changes the column count and with it the largest valid offset, so the
    // current offset has to be set again.
    SetScrollOffset(scrollOffset);
}

void ShortcutPanel::Paint(HDC dc, const RECT& update) {
    // The tiles are the costly part; a repaint of title-bar buttons alone skips them.
    if (update.bottom > TitleBarHeight(host->dpi)) {
        PaintShortcutList(dc);
    }
}

bool ShortcutPanel::DragTo(int, int y) {
    // The return value tells whether a thumb drag is under way; without one the move is left
    // alone.
    if (!thumbDragging) {
        return false;
    }
    DragShortcutThumb(y);
    return true;
}

bool ShortcutPanel::HoverAt(int x, int y) {
    const ScrollGeometry strip = ShortcutScrollGeometry();
    const bool overStrip = IsScrollLive(strip) && PointInRect(strip.track, x, y);
    // The strip floats over the tiles and wins where both lie under the pointer, so the hovered
    // tile and the strip highlight are not set together.
    const int tile = overStrip ? -1 : HitTestTile(x, y);
    // An unchanged hover returns false, so true means that the highlight needs redrawing.
    if (tile == hoverIndex && overStrip == scrollbarHover) {
        return false;
    }
    hoverIndex = tile;
    scrollbarHover = overStrip;
    return true;
}

bool ShortcutPanel::ClearHover() {
    const bool had = hoverIndex != -1 || scrollbarHover;
    hoverIndex = -1;
    scrollbarHover = false;
    return had;
}

void ShortcutPanel::LeftButtonDown(int x, int y, bool doubleClick) {
    const ScrollGeometry strip = ShortcutScrollGeometry();
    // The strip is tested first because it covers part of the tile area. When there is nothing to
    // scroll it is not live, and the click goes through to the tiles.
    if (IsScrollLive(strip) && PointInRect(strip.track, x, y)) {
        PressShortcutStrip(y);
        return;
    }
    ClickShortcutTile(x, y, doubleClick);
}

bool ShortcutPanel::EndDrag() {
    return EndThumbDrag(thumbDragging, host->window, true);
}

void ShortcutPanel::CaptureLost() {
    EndThumbDrag(thumbDragging, host->window, false);
}

LRESULT ShortcutPanel::Wheel(WPARAM wParam, LPARAM) {
    const tiles::WheelStep step =
        tiles::ApplyWheel(GET_WHEEL_DELTA_WPARAM(wParam), wheelRemainder, static_cast<int>(host->dpi));
    // Kept for the next message, so that fine wheel steps add up instead of being lost. At 96 DPI
    // a delta of 120 lowers the offset by 40 pixels, and one of 2 moves nothing yet but leaves 2
    // waiting.
    wheelRemainder = step.remainder;
    SetScrollOffset(scrollOffset - step.pixels);
    return 0;
}

void ShortcutPanel::TakeFocus(PanelFocus reason) {
    // The tiles have no child window: the card window itself takes the keys.
    if (reason != PanelFocus::CardFocused) {
        SetFocus(host->window);
    }
}

void ShortcutPanel::WillShow() {
    RecheckShortcutsExist();
}

// The result is written only for messages handled here; on false it is left untouched.
bool ShortcutPanel::OwnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (message) {
    case WM_DROPFILES:
        HandleDroppedFiles(reinterpret_cast<HDROP>(wParam));
        result = 0;
        return true;
    case WM_APP_REFRESH_ICONS:
        // One message carries three meanings, told apart by wParam: generic icons ready, tile
        // icons ready, or, for other values, a request to fetch what is lacking.
        if (wParam == kGenericIconsLoaded) {
            TakeGenericIcons();
        } else if (wParam == kIconsLoaded) {
            TakeLoadedIcons();
        } else {
            RefreshShortcutIcons();
        }
        result = 0;
        return true;
    default:
        return false;
    }
}
