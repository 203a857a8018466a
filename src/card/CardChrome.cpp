// The frameless card behaving like a framed window: hit test, caption clicks, tooltips, hover and
// press of the title-bar buttons, the layout, and the mouse, wheel and focus of the content area
// handed to the panel.
#include "draw/ProgramModule.h"
#include "card/CardWindow.h"
#include "face/TitleBar.h"

#include <commctrl.h>
#include <windowsx.h>

#include <initializer_list>

namespace {
// The tooltip's sizing message passes a TOOLINFOW naming one tool of the card.
TOOLINFOW ToolFor(HWND card, int index) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = card;
    tool.uId = static_cast<UINT_PTR>(index + 1);
    return tool;
}
} // namespace

int CardWindow::ClientWidth() const {
    RECT client{};
    GetClientRect(window, &client);
    return client.right - client.left;
}

int CardWindow::HitTestButton(int x, int y) const {
    return TitleButtonAt(ClientWidth(), dpi, x, y);
}

void CardWindow::CreateTooltips() {
    tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                        0, 0, 0, window, nullptr, AppInstance(), nullptr);
    if (tooltip == nullptr) {
        return;
    }
    for (int i = 0; i < kTitleButtonCount; ++i) {
        TOOLINFOW tool = ToolFor(window, i);
        tool.uFlags = TTF_SUBCLASS;
        tool.rect = TitleBarButtonRect(i);
        tool.lpszText = const_cast<wchar_t*>(TooltipText(i));
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Not scaled: wide enough for the long pin text to wrap onto two lines.
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 600);
}

void CardWindow::LayoutCard() {
    if (tooltip != nullptr) {
        for (int i = 0; i < kTitleButtonCount; ++i) {
            TOOLINFOW tool = ToolFor(window, i);
            tool.rect = TitleBarButtonRect(i);
            SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    if (titleEdit != nullptr) {
        const RECT r = TitleTextRect();
        const int h = ScaleForDpi(22, dpi);
        MoveWindow(titleEdit, r.left, (TitleBarHeight(dpi) - h) / 2, r.right - r.left, h, TRUE);
    }
    Content([](auto& p) { p.Layout(); });
}

LRESULT CardWindow::OnSize() {
    LayoutCard();
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

LRESULT CardWindow::OnNcCalcSize(WPARAM, LPARAM) {
    // The client area is the whole window. Creation asks with wParam false, and a default answer there
    // would keep a frame-wide inset until the first resize, so both forms leave the rectangle as it is.
    return 0;
}

LRESULT CardWindow::OnNcHitTest(LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &point);
    RECT client{};
    GetClientRect(window, &client);
    CardHitQuery query;
    query.x = point.x;
    query.y = point.y;
    query.width = client.right;
    query.height = client.bottom;
    query.dpi = dpi;
    query.pinned = record->chromePinned;
    query.renaming = titleEdit != nullptr;
    return CardHitTest(query);
}

LRESULT CardWindow::OnNcActivate(WPARAM wParam) {
    // -1 keeps the default handler from repainting the (invisible) non-client area.
    return DefWindowProcW(window, WM_NCACTIVATE, wParam, -1);
}

LRESULT CardWindow::OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    if (wParam != HTCAPTION) {
        return DefWindowProcW(window, WM_NCLBUTTONDBLCLK, wParam, lParam);
    }
    if (titleEdit == nullptr) {
        BeginTitleEdit();
    }
    return 0;
}

LRESULT CardWindow::OnNcRButton(UINT message, WPARAM wParam, LPARAM lParam) {
    if (wParam == HTCAPTION) {
        return 0; // no system menu on the title bar
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CardWindow::OnMouseMove(int x, int y) {
    if (!leaveTracked) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        TrackMouseEvent(&track);
        leaveTracked = true;
    }
    if (Content([&](auto& p) { return p.DragTo(x, y); })) {
        return 0;
    }
    const int button = HitTestButton(x, y);
    if (button >= 0 && tooltip == nullptr) {
        // Made when first needed: a window less for every card at start. The tooltip sees later moves
        // through its subclass; this first one is handed to it.
        CreateTooltips();
        if (tooltip != nullptr) {
            MSG move{window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), static_cast<DWORD>(GetMessageTime()), {}};
            const DWORD at = GetMessagePos();
            move.pt = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
            SendMessageW(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
        }
    }
    if (Content([&](auto& p) { return p.HoverAt(x, y); })) {
        hoverButton = button;
        InvalidateRect(window, nullptr, FALSE);
    } else if (button != hoverButton) {
        // Only the two buttons change their look: repainting just them keeps hovering cheap.
        for (int index : {hoverButton, button}) {
            if (index >= 0) {
                const RECT r = TitleBarButtonRect(index);
                InvalidateRect(window, &r, FALSE);
            }
        }
        hoverButton = button;
    }
    return 0;
}

LRESULT CardWindow::OnMouseLeave() {
    leaveTracked = false;
    const bool panelHover = Content([](auto& p) { return p.ClearHover(); });
    if (hoverButton != -1 || panelHover) {
        hoverButton = -1;
        InvalidateRect(window, nullptr, FALSE);
    }
    return 0;
}

LRESULT CardWindow::OnLButtonDown(int x, int y, bool doubleClick) {
    const int button = HitTestButton(x, y);
    if (button != -1) {
        pressedButton = button;
        SetCapture(window);
        return 0;
    }
    if (y < TitleBarHeight(dpi)) {
        // The title bar is client area only while pinned or renaming.
        if (doubleClick && titleEdit == nullptr) {
            BeginTitleEdit();
        }
        return 0;
    }
    Content([&](auto& p) { p.LeftButtonDown(x, y, doubleClick); });
    return 0;
}

LRESULT CardWindow::OnLButtonUp(int x, int y) {
    if (Content([](auto& p) { return p.EndDrag(); })) {
        return 0;
    }
    if (pressedButton >= 0) {
        const int pressed = pressedButton;
        pressedButton = -1;
        ReleaseCapture();
        if (HitTestButton(x, y) == pressed) {
            // Last: the command may delete this card, and with it this object.
            OnTitleButton(pressed);
        }
    }
    return 0;
}

LRESULT CardWindow::OnCaptureChanged() {
    Content([](auto& p) { p.CaptureLost(); });
    return 0;
}

LRESULT CardWindow::OnRButtonUp(int x, int y) {
    Content([&](auto& p) { p.RightButtonUp(x, y); });
    return 0;
}

LRESULT CardWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    return Content([&](auto& p) { return p.Wheel(wParam, lParam); });
}

LRESULT CardWindow::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && focus != titleEdit && IsChild(window, focus)) {
            Content([&](auto& p) { p.RememberFocus(focus); });
        }
        isActive = false;
        ApplyAlpha();
        return 0;
    }
    isActive = true;
    ApplyAlpha();
    if (HIWORD(wParam) != 0) {
        return 0; // minimised: leave the focus alone
    }
    Content([](auto& p) { p.TakeFocus(PanelFocus::Activated); });
    return 0;
}

LRESULT CardWindow::OnSetFocus() {
    Content([](auto& p) { p.TakeFocus(PanelFocus::CardFocused); });
    return 0;
}
