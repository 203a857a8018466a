// The card's calls into a text panel: colours and fonts of the children, the filter row and the
// memo's thumb in the card's painting, the strip's mouse, the wheel, the focus and the messages of
// the children, the timer and the line list that reach the card window.
#include "memo/TextPanel.h"

#include "face/EditFont.h"
#include "face/TitleBar.h"
#include "draw/Glyphs.h"
#include "memo/LineListView.h"

#include <richedit.h>
#include <shellapi.h>

namespace {
constexpr COLORREF kTextColor = RGB(245, 245, 245);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The memo's text colour, for everything already typed and for what is typed next.
void SetMemoTextColor(HWND memo) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = kTextColor;
    SendMessageW(memo, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(memo, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

bool Shows(HWND child) {
    return child != nullptr && IsWindowVisible(child);
}
} // namespace

void TextPanel::ApplyColors() {
    if (memoEdit != nullptr) {
        SendMessageW(memoEdit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(host->baseColor));
        SetMemoTextColor(memoEdit);
    }
    if (lineList != nullptr) {
        SetLineListStyle(lineList, host->Fonts().memoFont, host->baseColor, kTextColor);
    }
    if (filterEdit != nullptr) {
        InvalidateRect(filterEdit, nullptr, TRUE);
    }
}

void TextPanel::ApplyFonts() {
    const FontSet& fonts = host->Fonts();
    if (filterEdit != nullptr) {
        SetEditFont(filterEdit, fonts.uiFont);
    }
    if (memoEdit != nullptr) {
        // Setting a font fires change notifications that are no edit of the user's.
        suppressChange = true;
        SendMessageW(memoEdit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.memoFont), TRUE);
        SetMemoTextColor(memoEdit);
        suppressChange = false;
        scroll.LinesChanged();
    }
    if (lineList != nullptr) {
        SetLineListStyle(lineList, fonts.memoFont, host->baseColor, kTextColor);
    }
}

void TextPanel::Paint(HDC dc, const RECT&) {
    RECT client{};
    GetClientRect(host->window, &client);
    const UINT dpi = host->dpi;
    const RECT row = FilterRowRectFor(client.right, dpi);
    FillRectOpaque(dc, row, host->darkColor);
    FillRectOpaque(dc, RECT{row.left, row.bottom - 1, row.right, row.bottom},
                   BlendColor(host->baseColor, kWhite, 34));
    DrawGlyph(dc, SearchGlyphRectFor(client.right, dpi), Glyph::Search, host->Fonts().smallGlyphFont,
              MulDiv(kSmallGlyphEm, static_cast<int>(dpi), 96), static_cast<int>(dpi),
              BlendColor(host->baseColor, kWhite, 136));
    if (Shows(memoEdit)) {
        DrawScrollThumb(MemoScrollGeometry(), dc, host->baseColor, strip.Hot(), static_cast<int>(dpi));
    }
}

bool TextPanel::DragTo(int, int y) {
    if (!strip.Dragging()) {
        return false;
    }
    MemoStripDrag(y);
    return true;
}

bool TextPanel::HoverAt(int x, int y) {
    const ScrollGeometry g = MemoScrollGeometry();
    return strip.HoverChanged(IsScrollLive(g) && PointInRect(g.track, x, y));
}

bool TextPanel::ClearHover() {
    return strip.ClearHover();
}

void TextPanel::LeftButtonDown(int x, int y, bool) {
    const ScrollGeometry g = MemoScrollGeometry();
    if (IsScrollLive(g) && PointInRect(g.track, x, y) && Shows(memoEdit)) {
        MemoStripClick(y);
    }
}

bool TextPanel::EndDrag() {
    return strip.End(host->window, true);
}

void TextPanel::CaptureLost() {
    strip.End(host->window, false);
}

LRESULT TextPanel::Wheel(WPARAM wParam, LPARAM lParam) {
    HWND target = Shows(lineList) ? lineList : memoEdit;
    return target != nullptr ? SendMessageW(target, WM_MOUSEWHEEL, wParam, lParam) : 0;
}

LRESULT TextPanel::KeyDown(WPARAM wParam, LPARAM lParam) {
    // The children take the keys; what reaches the card window itself gets the default.
    return DefWindowProcW(host->window, WM_KEYDOWN, wParam, lParam);
}

void TextPanel::RememberFocus(HWND child) {
    focus.Remember(child);
}

void TextPanel::TakeFocus(PanelFocus reason) {
    switch (reason) {
    case PanelFocus::Activated:
        if (HWND saved = focus.ToRestore(host->window)) {
            SetFocus(saved);
        } else if (Shows(memoEdit)) {
            SetFocus(memoEdit);
        } else if (filterEdit != nullptr) {
            SetFocus(filterEdit);
        }
        break;
    case PanelFocus::CardFocused:
        if (memoEdit != nullptr) {
            SetFocus(IsWindowVisible(memoEdit) ? memoEdit : lineList);
        }
        break;
    case PanelFocus::AfterRename:
        if (Shows(memoEdit)) {
            SetFocus(memoEdit);
        } else if (filterEdit != nullptr) {
            SetFocus(filterEdit);
        } else {
            SetFocus(host->window);
        }
        break;
    }
}

void TextPanel::Discard() {
    if (host->window != nullptr) {
        KillTimer(host->window, kMemoTimerId);
        KillTimer(host->window, kMemoLoadTimerId);
    }
    memoDirty = false;
}

bool TextPanel::OwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        result = OnCommand(wParam, lParam);
        return true;
    case WM_TIMER:
        result = OnTimer(wParam, lParam);
        return true;
    case WM_CONTEXTMENU:
        if (memoEdit == nullptr || reinterpret_cast<HWND>(wParam) != memoEdit) {
            return false;
        }
        result = OnContextMenu(wParam, lParam);
        return true;
    case WM_APP_LINE_COMMAND:
        result = OnLineCommand(wParam);
        return true;
    case WM_CTLCOLOREDIT:
        if (filterEdit == nullptr || reinterpret_cast<HWND>(lParam) != filterEdit) {
            return false;
        }
        // The filter box sits on the darker filter row.
        SetTextColor(reinterpret_cast<HDC>(wParam), kTextColor);
        SetBkColor(reinterpret_cast<HDC>(wParam), host->darkColor);
        result = reinterpret_cast<LRESULT>(host->darkBrush.get());
        return true;
    case WM_DROPFILES:
        // A text card takes no drops; one that arrives all the same is released.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        result = 0;
        return true;
    default:
        return false;
    }
}
