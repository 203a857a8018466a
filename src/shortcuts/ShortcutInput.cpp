// Clicks and keys on the tiles: selection, opening and the item menu.
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

// Takes client coordinates. The host hears of a selection only when it changes, but a tile already
// selected can still be opened.
void ShortcutPanel::ClickShortcutTile(int x, int y, bool open) {
    SetFocus(host->window);
    const int index = HitTestTile(x, y);
    if (index == -1) {
        return; // empty space keeps the selection
    }
    if (index != selectedIndex) {
        selectedIndex = index;
        InvalidateRect(host->window, nullptr, FALSE);
        host->TileSelected(index);
    }
    if (open) {
        OpenShortcut(index);
    }
}

void ShortcutPanel::RightButtonUp(int x, int y) {
    const int index = HitTestTile(x, y);
    if (index == -1) {
        return;
    }
    // Selected before the menu opens, so the highlighted tile is the one the menu acts on.
    if (index != selectedIndex) {
        selectedIndex = index;
        host->TileSelected(index);
    }
    InvalidateRect(host->window, nullptr, FALSE);
    POINT point{x, y};
    ClientToScreen(host->window, &point);
    ShowItemMenu(index, point);
}

LRESULT ShortcutPanel::KeyDown(WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(items.size());
    switch (wParam) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const int next =
            tiles::SelectionAfterArrow(static_cast<UINT>(wParam), selectedIndex, count, ColumnCount());
        if (next >= 0) {
            const bool moved = next != selectedIndex;
            // Set before scrolling, because SetScrollOffset may draw the tiles from the model at
            // once. The full repaint afterwards clears the old highlight. When the selection stays
            // put, the tile is still scrolled into view, but the host isn't told.
            selectedIndex = next;
            EnsureTileVisible(next);
            InvalidateRect(host->window, nullptr, FALSE);
            if (moved) {
                host->TileSelected(next);
            }
        }
        return 0;
    }
    case VK_RETURN:
        if (count > 0) {
            // With nothing selected, Enter opens the first tile.
            if (selectedIndex < 0) {
                selectedIndex = 0;
            }
            OpenShortcut(selectedIndex);
        }
        return 0;
    case VK_APPS:
        if (selectedIndex >= 0 && selectedIndex < count) {
            const RECT tile = TileRect(selectedIndex);
            // The menu opens a little inside the tile's top left corner, 20 pixels at 96 DPI and
            // 30 at 144. Without a valid selection the key goes to DefWindowProcW.
            POINT point{tile.left + MulDiv(20, static_cast<int>(host->dpi), 96),
                        tile.top + MulDiv(20, static_cast<int>(host->dpi), 96)};
            ClientToScreen(host->window, &point);
            ShowItemMenu(selectedIndex, point);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(host->window, WM_KEYDOWN, wParam, lParam);
}
