// Mouse and keyboard of a shortcut card's content area: hover, selection, opening, the item menu,
// the wheel and the scroll strip.
#include "card/CardWindow.h"
#include "shortcuts/ShortcutLayout.h"

#include <windowsx.h>

void CardWindow::ClickShortcutTile(int x, int y, bool open) {
    SetFocus(window);
    const int index = HitTestTile(x, y);
    if (index == -1) {
        return; // empty space keeps the selection
    }
    if (index != selectedIndex) {
        selectedIndex = index;
        InvalidateRect(window, nullptr, FALSE);
    }
    if (open) {
        OpenShortcut(index);
    }
}

void CardWindow::ShortcutRightButtonUp(int x, int y) {
    const int index = HitTestTile(x, y);
    if (index == -1) {
        return;
    }
    selectedIndex = index;
    InvalidateRect(window, nullptr, FALSE);
    POINT point{x, y};
    ClientToScreen(window, &point);
    ShowItemMenu(index, point);
}

LRESULT CardWindow::OnShortcutMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_MOUSEMOVE: {
        if (!leaveTracked) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            leaveTracked = true;
        }
        if (thumbDrag == 1) {
            DragShortcutThumb(y);
            return 0;
        }
        if (thumbDrag != 0) {
            return 0;
        }
        const bool overStrip = ShortcutStripLiveAt(x, y);
        const int index = overStrip ? -1 : HitTestTile(x, y);
        if (index != hoverIndex || overStrip != scrollbarHover) {
            hoverIndex = index;
            scrollbarHover = overStrip;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        leaveTracked = false;
        if (hoverIndex != -1 || hoverButton != -1 || scrollbarHover) {
            hoverIndex = -1;
            hoverButton = -1;
            scrollbarHover = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (y < tiles::ListTop(static_cast<int>(dpi))) {
            return 0;
        }
        if (ShortcutStripLiveAt(x, y)) {
            PressShortcutStrip(y);
            return 0;
        }
        ClickShortcutTile(x, y, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        if (thumbDrag != 0) {
            thumbDrag = 0;
            ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (thumbDrag != 0) {
            thumbDrag = 0;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_RBUTTONUP:
        ShortcutRightButtonUp(x, y);
        return 0;
    case WM_MOUSEWHEEL:
        ScrollShortcutsByWheel(wParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CardWindow::OnShortcutKeyDown(WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(items.size());
    switch (wParam) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const int next =
            tiles::SelectionAfterArrow(static_cast<UINT>(wParam), selectedIndex, count, ColumnCount());
        if (next >= 0) {
            selectedIndex = next;
            EnsureTileVisible(next);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case VK_RETURN:
        if (count > 0) {
            if (selectedIndex < 0) {
                selectedIndex = 0;
            }
            OpenShortcut(selectedIndex);
        }
        return 0;
    case VK_APPS:
        if (selectedIndex >= 0 && selectedIndex < count) {
            const RECT tile = TileRect(selectedIndex);
            POINT point{tile.left + MulDiv(20, static_cast<int>(dpi), 96),
                        tile.top + MulDiv(20, static_cast<int>(dpi), 96)};
            ClientToScreen(window, &point);
            ShowItemMenu(selectedIndex, point);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, WM_KEYDOWN, wParam, lParam);
}
