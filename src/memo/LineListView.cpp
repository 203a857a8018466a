/*
 * Runs the list as a window class of its own: LineListProc finds the LineListView stored in the
 * window and passes it the messages, and the handlers turn keys and mouse positions into rows with
 * the geometry functions. Select and SetScroll change `selected` and `scrollY` and invalidate the
 * window; Paint then draws everything from that state. The metrics are worked out anew on each
 * use, so a new size, DPI or item count needs no cached value updated. The class has to be
 * registered before a list is created, and the functions that take a list window do nothing, or
 * give -1, when it has no state.
 */
#include "memo/LineListView.h"

#include "draw/ProgramModule.h"
#include "draw/Handles.h"
#include "memo/Wheel.h"

#include <windowsx.h>

#include <algorithm>

namespace {
constexpr wchar_t kLineListClassName[] = L"SorvinLineList";
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Only for windows of this class, as the user data is cast unchecked. Null before WM_NCCREATE and
// after WM_NCDESTROY.
LineListView* StateOf(HWND list) {
    return list != nullptr ? reinterpret_cast<LineListView*>(GetWindowLongPtrW(list, GWLP_USERDATA))
                           : nullptr;
}

LRESULT CALLBACK LineListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* state = new LineListView();
        state->listWindow = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE; they find no
    // state and get the default handling.
    LineListView* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that a message arriving later finds null and not a freed
        // object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        return 0;
    }
    return state->HandleMessage(message, wParam, lParam);
}
} // namespace

void RegisterLineListClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without this style the second press of a double click would come as another WM_LBUTTONDOWN,
    // and WM_LBUTTONDBLCLK would not come.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LineListProc;
    wc.hInstance = AppInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kLineListClassName;
    RegisterClassExW(&wc);
}

HWND CreateLineList(HWND parent) {
    return CreateWindowExW(0, kLineListClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 10, 10,
                           parent, nullptr, AppInstance(), nullptr);
}

namespace {
// Only the pointers are kept: both vectors, and the text the views point into, must stay alive
// while the list shows them. After their contents change this has to be called again, since the
// selection, hover and scroll position belong to the old rows.
void ShowItems(HWND list, const std::vector<std::wstring_view>& lines, const std::vector<COLORREF>* bands) {
    LineListView* state = StateOf(list);
    if (state == nullptr) {
        return;
    }
    state->lines = &lines;
    // Bands that do not match the lines one to one are dropped, and every row then counts as a
    // line.
    state->bands = bands != nullptr && bands->size() == lines.size() ? bands : nullptr;
    state->hover = -1;
    state->scrollY = 0;
    // Comes after `lines` and `bands` are set, because SelectableFrom reads both. With a heading
    // in row 0 the selection starts at row 1; an empty list gives -1.
    state->selected = state->SelectableFrom(0, 1);
    InvalidateRect(list, nullptr, FALSE);
}
} // namespace

void SetLineListItems(HWND list, const std::vector<std::wstring_view>& lines) {
    ShowItems(list, lines, nullptr);
}

void SetLineListGroups(HWND list, const std::vector<std::wstring_view>& lines,
                       const std::vector<COLORREF>& bands) {
    ShowItems(list, lines, &bands);
}

void SelectLineListRow(HWND list, int row) {
    if (LineListView* state = StateOf(list)) {
        state->Select(state->SelectableFrom(row, 1));
    }
}

void SetLineListStyle(HWND list, HFONT font, COLORREF back, COLORREF text) {
    LineListView* state = StateOf(list);
    if (state == nullptr) {
        return;
    }
    state->listFont = font;
    state->backColor = back;
    state->textColor = text;
    TEXTMETRICW metrics{};
    {
        const WindowDc dc(list);
        const SelectedObject selected(dc.get(), font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
        GetTextMetricsW(dc.get(), &metrics);
    }
    // The text height plus 4 pixels at 96 DPI: at 144 DPI a font 16 high gives 16 + 6 = 22. The
    // lower bound keeps the height usable as a divisor if the metrics stay zero.
    state->rowHeight = std::max(1, static_cast<int>(metrics.tmHeight) + MulDiv(4, state->Dpi(), 96));
    InvalidateRect(list, nullptr, FALSE);
}

int GetLineListSelection(HWND list) {
    const LineListView* state = StateOf(list);
    return state != nullptr ? state->selected : -1;
}

int LineListView::Count() const {
    return lines != nullptr ? static_cast<int>(lines->size()) : 0;
}

int LineListView::Dpi() const {
    const UINT dpi = GetDpiForWindow(listWindow);
    return dpi != 0 ? static_cast<int>(dpi) : 96;
}

SIZE LineListView::ClientSize() const {
    RECT client{};
    GetClientRect(listWindow, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

LineListMetrics LineListView::Metrics() const {
    LineListMetrics m;
    m.pad = MulDiv(2, Dpi(), 96);
    // The geometry functions divide by this, so it must not be 0.
    m.rowHeight = std::max(1, rowHeight);
    m.count = Count();
    m.height = ClientSize().cy;
    return m;
}

// The strip is 12 pixels wide at 96 DPI along the right edge. Painting, clicks and hovering all
// take it from here, so the thumb is drawn where it can be grabbed.
ScrollGeometry LineListView::Geometry() const {
    const SIZE size = ClientSize();
    const LineListMetrics m = Metrics();
    ScrollGeometry g;
    g.track = RECT{size.cx - MulDiv(12, Dpi(), 96), 0, size.cx, size.cy};
    g.total = ListContentHeight(m);
    g.page = size.cy;
    g.position = scrollY;
    return g;
}

void LineListView::SetScroll(int target) {
    const int clamped = ClampListScroll(Metrics(), target);
    if (clamped != scrollY) {
        scrollY = clamped;
        InvalidateRect(listWindow, nullptr, FALSE);
    }
}

void LineListView::Select(int row) {
    if (row != selected) {
        selected = row;
        InvalidateRect(listWindow, nullptr, FALSE);
    }
    if (selected < 0) {
        return;
    }
    // Done even when the row was selected already, so choosing it again after the wheel has moved
    // it out of view brings it back.
    const int target = ScrollRowIntoView(Metrics(), scrollY, selected);
    if (target != scrollY) {
        scrollY = target;
        InvalidateRect(listWindow, nullptr, FALSE);
    }
}

bool LineListView::IsHeading(int row) const {
    return bands != nullptr && row >= 0 && static_cast<size_t>(row) < bands->size() &&
           (*bands)[static_cast<size_t>(row)] != CLR_INVALID;
}

// `step` must be 1 or -1; with 0 the loop would never leave a heading. With headings in rows 0 and
// 3, a start at 3 gives 2 for step -1 and 4 for step 1, while a start at 0 with step -1 finds
// nothing above and turns back to row 1.
int LineListView::SelectableFrom(int row, int step) const {
    const int count = Count();
    if (count == 0) {
        return -1;
    }
    row = std::clamp(row, 0, count - 1);
    for (int i = row; i >= 0 && i < count; i += step) {
        if (!IsHeading(i)) {
            return i;
        }
    }
    for (int i = row; i >= 0 && i < count; i -= step) {
        if (!IsHeading(i)) {
            return i;
        }
    }
    return -1;
}

// Sent, not posted: the parent has dealt with the command when this returns. The message carries
// no row, so the parent has to ask for it with GetLineListSelection.
void LineListView::Notify(LineCommand command) const {
    SendMessageW(GetParent(listWindow), WM_APP_LINE_COMMAND, command, 0);
}

LRESULT LineListView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Reported as erased because Paint covers the whole client area; a separate erase would
        // flicker.
        return 1;
    case WM_GETDLGCODE:
        // Keeps a dialog-style message loop from taking Enter, Escape, Tab and the arrow keys
        // before OnKeyDown sees them.
        return DLGC_WANTALLKEYS;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(listWindow, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        // A taller window lowers the maximum scroll, and the old position could leave a gap below
        // the last row.
        scrollY = ClampListScroll(Metrics(), scrollY);
        InvalidateRect(listWindow, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_KEYDOWN:
        return OnKeyDown(wParam, lParam);
    case WM_LBUTTONDOWN:
        OnLeftDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (thumbDragging) {
            thumbDragging = false;
            ReleaseCapture();
            InvalidateRect(listWindow, nullptr, FALSE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture can be lost without a button release here, for instance to another window; the
        // drag must end then too.
        thumbDragging = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLeftDoubleClick(GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRightDown(GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        // The press has already gone through OnRightDown, which selects a line under the pointer
        // before the menu is asked for.
        if (selected >= 0) {
            Notify(kLineCommandMenu);
        }
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        // Leave tracking ends once this message is sent, so the next mouse move has to ask for it
        // again.
        listLeaveTracked = false;
        if (hover != -1 || thumbHover) {
            hover = -1;
            thumbHover = false;
            InvalidateRect(listWindow, nullptr, FALSE);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(listWindow, message, wParam, lParam);
}

void LineListView::Paint() {
    PAINTSTRUCT ps{};
    HDC target = BeginPaint(listWindow, &ps);
    const SIZE size = ClientSize();
    // A bitmap needs at least one pixel each way, even when the client area is empty.
    const int width = std::max<int>(1, size.cx);
    const int height = std::max<int>(1, size.cy);
    const MemoryDc dc(CreateCompatibleDC(target));
    const BitmapHandle bitmap(CreateCompatibleBitmap(target, width, height));
    {
        const SelectedObject selectedBitmap(dc.get(), bitmap.get());
        const SelectedObject selectedFont(dc.get(), listFont);
        const int d = Dpi();
        FillRectOpaque(dc.get(), RECT{0, 0, size.cx, size.cy}, backColor);
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), textColor);
        const LineListMetrics m = Metrics();
        const int textLeft = MulDiv(10, d, 96);
        // Ends 2 pixels, at 96 DPI, before the 12-pixel scroll strip.
        const int textRight = size.cx - MulDiv(14, d, 96);
        for (int i = ListFirstVisibleRow(m, scrollY); i < m.count; ++i) {
            const int y = ListRowTop(m, scrollY, i);
            if (y > size.cy) {
                break;
            }
            const RECT row{0, y, size.cx, y + m.rowHeight};
            // The heading test comes first, so a heading under the pointer keeps its band and
            // shows no hover colour.
            if (IsHeading(i)) {
                FillRectOpaque(dc.get(), row, (*bands)[static_cast<size_t>(i)]);
            } else if (i == selected) {
                FillRectOpaque(dc.get(), row, BlendColor(backColor, kWhite, 68));
            } else if (i == hover) {
                FillRectOpaque(dc.get(), row, BlendColor(backColor, kWhite, 34));
            }
            const std::wstring_view line = (*lines)[static_cast<size_t>(i)];
            RECT text{textLeft, row.top, textRight, row.bottom};
            // The length is passed because a view is not null-terminated. DT_NOPREFIX shows an
            // ampersand in the memo as it is, not as an underline.
            DrawTextW(dc.get(), line.data(), static_cast<int>(line.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS | DT_END_ELLIPSIS);
        }
        DrawScrollThumb(Geometry(), dc.get(), backColor, thumbHover || thumbDragging, d);
        BitBlt(target, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, dc.get(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
    EndPaint(listWindow, &ps);
}

LRESULT LineListView::OnKeyDown(WPARAM key, LPARAM lParam) {
    ListMove move{};
    switch (key) {
    case VK_RETURN:
        Notify(GetKeyState(VK_CONTROL) < 0 ? kLineCommandShowInCard : kLineCommandCopy);
        return 0;
    case VK_ESCAPE:
        Notify(kLineCommandClearFilter);
        return 0;
    case VK_APPS:
        if (selected >= 0) {
            Notify(kLineCommandMenu);
        }
        return 0;
    case VK_UP:
        // The second test covers headings at the top: with one in row 0 and row 1 selected, no
        // line lies above, so Up goes to the filter box.
        if (selected < 1 || SelectableFrom(0, 1) >= selected) {
            Notify(kLineCommandFocusFilter);
            return 0;
        }
        move = ListMove::Up;
        break;
    case VK_PRIOR:
        move = ListMove::PageUp;
        break;
    case VK_NEXT:
        move = ListMove::PageDown;
        break;
    case VK_END:
        move = ListMove::End;
        break;
    case VK_HOME:
        move = ListMove::Home;
        break;
    case VK_DOWN:
        move = ListMove::Down;
        break;
    default:
        return DefWindowProcW(listWindow, WM_KEYDOWN, key, lParam);
    }
    if (Count() == 0) {
        selected = -1;
        return 0;
    }
    const int target = MoveListSelection(Metrics(), selected, move);
    const bool backward = move == ListMove::Up || move == ListMove::PageUp || move == ListMove::Home;
    // The target may be a heading, so the search goes on in the direction of the key. Home on a
    // list that opens with a heading still ends on the first line, as SelectableFrom turns round
    // at the edge.
    Select(SelectableFrom(target, backward ? -1 : 1));
    return 0;
}

void LineListView::OnLeftDown(int x, int y) {
    SetFocus(listWindow);
    const ScrollGeometry g = Geometry();
    // A press on the live strip is used up here and leaves the selection alone.
    if (IsScrollLive(g) && PointInRect(g.track, x, y)) {
        const RECT thumb = ThumbRect(g, Dpi());
        if (PointInRect(thumb, x, y)) {
            thumbDragging = true;
            listDragStartY = y;
            dragStartScroll = scrollY;
            SetCapture(listWindow);
        } else {
            // One row less than the view, so a row stays in sight as a reference: 100 pixels with
            // rows of 20 move by 80.
            const int page = ClientSize().cy - rowHeight;
            SetScroll(y < thumb.top ? scrollY - page : scrollY + page);
        }
        return;
    }
    const int row = ListRowAt(Metrics(), scrollY, y);
    if (row >= 0 && !IsHeading(row)) {
        Select(row);
    }
}

void LineListView::OnLeftDoubleClick(int y) {
    const int row = ListRowAt(Metrics(), scrollY, y);
    if (row >= 0 && !IsHeading(row)) {
        Select(row);
        Notify(kLineCommandCopy);
    }
}

void LineListView::OnRightDown(int y) {
    SetFocus(listWindow);
    const int row = ListRowAt(Metrics(), scrollY, y);
    if (row >= 0 && !IsHeading(row)) {
        Select(row);
    }
}

void LineListView::OnWheel(int delta) {
    const WheelStep step = AccumulateWheel(listWheelRemainder, delta);
    // Kept for the next message, so movements smaller than a step can add up to one.
    listWheelRemainder = step.remainder;
    if (step.steps != 0) {
        SetScroll(ListScrollAfterWheel(Metrics(), scrollY, step.steps));
    }
}

void LineListView::OnMouseMove(int x, int y) {
    if (!listLeaveTracked) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, listWindow, 0};
        TrackMouseEvent(&track);
        listLeaveTracked = true;
    }
    const ScrollGeometry g = Geometry();
    if (thumbDragging) {
        // Measured from where the drag began, not from the last move, so rounding does not build
        // up and a pointer that overshoots the end picks the thumb up again at the same place.
        SetScroll(dragStartScroll + static_cast<int>(ThumbDragDelta(g, y - listDragStartY, Dpi())));
        return;
    }
    const bool inStrip = IsScrollLive(g) && PointInRect(g.track, x, y);
    const int row = inStrip ? -1 : ListRowAt(Metrics(), scrollY, y);
    // Repaints only when the highlighted row or the strip state changes, not on every move.
    if (inStrip != thumbHover || row != hover) {
        thumbHover = inStrip;
        hover = row;
        InvalidateRect(listWindow, nullptr, FALSE);
    }
}
