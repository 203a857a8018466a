/*
 * Runs the search window: a box and a line list as child controls, with the ground and the footer
 * painted by the window itself. A change in the box arrives as EN_CHANGE and leads to RunQuery,
 * which refreshes the index if a change is pending, queries it and hands the rows to the list.
 * Enter in the box and the list's copy and show commands lead to Act, which works on the list's
 * selection. The texts in rows_ and texts_ are views into index_ and headings_, so Refresh empties
 * both before the cards change.
 */
#include "search/SearchWindow.h"

#include "draw/Drawing.h"
#include "draw/FontSet.h"
#include "draw/ProgramModule.h"
#include "memo/Clipboard.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "search/SearchLayout.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <algorithm>

namespace {
constexpr wchar_t kClassName[] = L"SorvinSearchWindow";
constexpr wchar_t kTitle[] = L"Sorvin — 検索";
constexpr wchar_t kCue[] = L"すべてのカードから行とショートカットを検索";
constexpr wchar_t kKeys[] = L"Enter：コピー／開く　Ctrl+Enter：カードで表示　Esc：閉じる";
constexpr COLORREF kTextColor = RGB(245, 245, 245);
constexpr int kBoxId = 1;
constexpr UINT_PTR kBoxSubclassId = 1;
constexpr UINT kMenuCopy = 1;
constexpr UINT kMenuShow = 2;

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it; messages
// at those times go to the default procedure.
SearchWindow* StateOf(HWND window) {
    return reinterpret_cast<SearchWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK SearchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    SearchWindow* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The last message of the window's life: the pointer and the handles are cleared together, so
    // a second Destroy finds nothing to do.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        state->Forget();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return state->HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK BoxSubclass(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        // The subclass must come off before the box is gone; the message still goes on to the edit
        // control's own procedure.
        RemoveWindowSubclass(box, BoxSubclass, kBoxSubclassId);
        return DefSubclassProc(box, message, wParam, lParam);
    }
    return reinterpret_cast<SearchWindow*>(data)->BoxMessage(box, message, wParam, lParam);
}

int LineHeight(HWND window, HFONT font) {
    TEXTMETRICW metrics{};
    const WindowDc dc(window);
    const SelectedObject selected(dc.get(), font);
    GetTextMetricsW(dc.get(), &metrics);
    return static_cast<int>(metrics.tmHeight);
}

// Asked of the monitor and not of the window, which may not exist yet or may still stand on
// another monitor. The effective DPI is the same on both axes, so x is enough.
int MonitorDpi(HMONITOR monitor) {
    UINT x = 96;
    UINT y = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) {
        return 96;
    }
    return static_cast<int>(x);
}

// The work area of the monitor under the pointer and its DPI.
RECT RectUnderPointer() {
    POINT cursor{};
    GetCursorPos(&cursor);
    const HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) {
        return RECT{0, 0, 600, 440};
    }
    return SearchWindowRect(info.rcWork, MonitorDpi(monitor));
}
} // namespace

// The window's user data points at this object, so the window must not outlive it.
SearchWindow::~SearchWindow() {
    Destroy();
}

void SearchWindow::RegisterWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = SearchWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon as start-up loaded it: loading it again cost the start a few milliseconds.
    wc.hIcon = GetAppIcon(false);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
}

bool SearchWindow::Create(const RECT& rect) {
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    window_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, kTitle, style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) {
        return false;
    }
    box_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10,
                           window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxId)),
                           GetModuleHandleW(nullptr), nullptr);
    list_ = CreateLineList(window_);
    if (box_ == nullptr || list_ == nullptr) {
        // Destroying the window sends WM_NCDESTROY, whose handler calls Forget, so window_ is null
        // again and a later Show tries anew.
        DestroyWindow(window_);
        return false;
    }
    SendMessageW(box_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(kCue));
    SetWindowSubclass(box_, BoxSubclass, kBoxSubclassId, reinterpret_cast<DWORD_PTR>(this));
    ApplyStyle();
    return true;
}

void SearchWindow::Destroy() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

int SearchWindow::Dpi() const {
    const UINT dpi = window_ != nullptr ? GetDpiForWindow(window_) : 0;
    return dpi != 0 ? static_cast<int>(dpi) : 96;
}

// styledDpi_ starts at 0, which Dpi never returns, so the first call always does the work. The
// line height is measured with the new font before Layout, which places the parts by it.
void SearchWindow::ApplyStyle() {
    const COLORREF color = host_.WindowColor();
    if (color == styledColor_ && Dpi() == styledDpi_) {
        return;
    }
    styledColor_ = color;
    styledDpi_ = Dpi();
    base_ = color;
    dark_ = BlendColor(base_, RGB(0, 0, 0), 34);
    darkBrush_.reset(CreateSolidBrush(dark_));
    const FontSet& fonts = FontSetForDpi(Dpi());
    SendMessageW(box_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.uiFont), FALSE);
    SetLineListStyle(list_, fonts.uiFont, base_, kTextColor);
    lineHeight_ = LineHeight(window_, fonts.uiFont);
    Layout();
    InvalidateRect(window_, nullptr, TRUE);
}

void SearchWindow::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const SearchLayout layout = LayoutSearchWindow(client.right, client.bottom, Dpi(), lineHeight_);
    const auto place = [](HWND child, const RECT& r) {
        MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    };
    place(box_, layout.edit);
    place(list_, layout.list);
    InvalidateRect(window_, nullptr, FALSE);
}

void SearchWindow::Show() {
    // Read before anything below can make this window the foreground one.
    const HWND foreground = GetForegroundWindow();
    if (window_ == nullptr) {
        if (!Create(RectUnderPointer())) {
            return;
        }
    } else if (!IsWindowVisible(window_)) {
        const RECT rect = RectUnderPointer();
        RECT now{};
        GetWindowRect(window_, &now);
        if (!EqualRect(&now, &rect)) {
            SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // The cards' colours may have changed while it was closed.
        ApplyStyle();
    }
    // When the search is already in front, the window remembered earlier stays, or Close would
    // hand the activation to the search itself.
    if (foreground != window_ && GetAncestor(foreground, GA_ROOT) != window_) {
        previousForeground_ = foreground;
    }
    ShowWindow(window_, SW_SHOW);
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    }
    SetForegroundWindow(window_);
    SetFocus(box_);
    // The whole text is selected, so the next key replaces an old query.
    SendMessageW(box_, EM_SETSEL, 0, -1);
    // The cards are listed again after the first paint, whether or not a change was heard of: the
    // index compares each card's text with its copy, which costs far less than a fold, so a change
    // that went unannounced is never shown stale.
    refreshPending_ = true;
    // At most one refresh message waits in the queue. The flag takes the result of the post, so a
    // failed one leaves the way open for the next try.
    if (!refreshPosted_) {
        refreshPosted_ = PostMessageW(window_, WM_APP_SEARCH_REFRESH, 0, 0) != FALSE;
    }
}

void SearchWindow::Close() {
    if (!IsOpen()) {
        return;
    }
    const HWND previous = previousForeground_;
    previousForeground_ = nullptr;
    ShowWindow(window_, SW_HIDE);
    // Emptying the box sends EN_CHANGE, so RunQuery runs inside this call: the rows go, and a
    // pending refresh may change the index.
    SetWindowTextW(box_, L"");
    if (previous != nullptr && IsWindow(previous) && IsWindowVisible(previous)) {
        SetForegroundWindow(previous);
    }
}

// With the window hidden just the mark is set; the listing waits for Prepare or the next query.
void SearchWindow::CardsChanged() {
    refreshPending_ = true;
    if (IsOpen() && !refreshPosted_) {
        refreshPosted_ = PostMessageW(window_, WM_APP_SEARCH_REFRESH, 0, 0) != FALSE;
    }
}

void SearchWindow::Prepare() {
    if (window_ == nullptr) {
        Create(RectUnderPointer());
    }
    if (refreshPending_ && !IsOpen()) {
        Refresh();
    }
}

void SearchWindow::Refresh() {
    // Cleared first, so a change announced while the host lists its cards sets it again and is not
    // lost.
    refreshPending_ = false;
    // The rows point into the index: they go before it changes.
    rows_.clear();
    texts_.clear();
    bands_.clear();
    SetLineListGroups(list_, texts_, bands_);
    host_.ListCards(index_);
}

// The selection is kept by card id and line number, not by row, since the refresh below may drop
// cards and shift indices. With a heading or nothing selected keptLine is -1, which no line row
// has, so no row is selected again.
void SearchWindow::RunQuery(bool keepSelection) {
    std::wstring keptCard;
    std::ptrdiff_t keptLine = -1;
    const int selected = GetLineListSelection(list_);
    if (keepSelection && selected >= 0 && static_cast<size_t>(selected) < rows_.size()) {
        keptCard = index_.Cards()[rows_[static_cast<size_t>(selected)].card].id;
        keptLine = rows_[static_cast<size_t>(selected)].line;
    }
    if (refreshPending_) {
        Refresh();
    }
    const int length = GetWindowTextLengthW(box_);
    // Room for the terminator as well: for "ab" the buffer is 3 long, GetWindowTextW returns 2 and
    // the resize cuts the zero off.
    std::wstring typed(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    typed.resize(static_cast<size_t>(std::max(0, GetWindowTextW(box_, typed.data(), length + 1))));
    index_.Query(ToLowerInvariant(typed), rows_);

    headings_.clear();
    texts_.clear();
    bands_.clear();
    texts_.reserve(rows_.size());
    bands_.reserve(rows_.size());
    size_t lines = 0;
    // The headings are built in a pass of their own: texts_ takes views into these strings, and a
    // later push_back could move them.
    for (const SearchRow& row : rows_) {
        if (row.IsHeading()) {
            headings_.push_back(SearchHeadingText(index_.Cards()[row.card]));
        } else {
            ++lines;
        }
    }
    size_t heading = 0;
    int keep = -1;
    for (const SearchRow& row : rows_) {
        const SearchCard& card = index_.Cards()[row.card];
        if (row.IsHeading()) {
            texts_.push_back(headings_[heading++]);
            // The same mix that makes dark_ from base_, here made from the card's own colour.
            bands_.push_back(BlendColor(static_cast<COLORREF>(card.color), RGB(0, 0, 0), 34));
        } else {
            if (keep < 0 && row.line == keptLine && card.id == keptCard) {
                keep = static_cast<int>(texts_.size());
            }
            texts_.push_back(row.text);
            bands_.push_back(CLR_INVALID);
        }
    }
    SetLineListGroups(list_, texts_, bands_);
    // An empty list is not worth a window of its own to paint: the opening shows the box alone.
    const bool hasRows = !rows_.empty();
    if (hasRows != (IsWindowVisible(list_) != FALSE)) {
        // A hidden list must not keep the focus, so the box takes it back.
        const bool listFocused = GetFocus() == list_;
        ShowWindow(list_, hasRows ? SW_SHOWNA : SW_HIDE);
        if (listFocused) {
            SetFocus(box_);
        }
    }
    if (keep >= 0) {
        SelectLineListRow(list_, keep);
    }
    // With 12 lines in 3 cards the text reads 12 件（3 枚のカード）, as there is one heading per card.
    if (typed.empty()) {
        countText_.clear();
    } else if (lines == 0) {
        countText_ = L"見つかりません";
    } else {
        countText_ = std::to_wstring(lines) + L" 件（" + std::to_wstring(headings_.size()) + L" 枚のカード）";
    }
    // The count is also the list's name, for screen readers and for the tests.
    SetWindowTextW(list_, countText_.c_str());
    InvalidateRect(window_, nullptr, FALSE);
}

void SearchWindow::Act(Action action) {
    const int selected = GetLineListSelection(list_);
    if (selected < 0 || static_cast<size_t>(selected) >= rows_.size() ||
        rows_[static_cast<size_t>(selected)].IsHeading()) {
        return;
    }
    // Copies, because Close empties the box, which runs the query again, replaces rows_ and may
    // change the index. row.text is still a view into the index, so it is used before Close and
    // not after.
    const SearchRow row = rows_[static_cast<size_t>(selected)];
    const SearchCard card = index_.Cards()[row.card];
    const size_t line = static_cast<size_t>(row.line);
    if (action == Action::ShowInCard) {
        // The card is about to come forward, so Close must not give the activation back to the
        // earlier window.
        previousForeground_ = nullptr;
        Close();
        host_.ShowLineInCard(card.id, line);
    } else if (card.shortcut) {
        Close();
        // For a shortcut card the line number is the tile's index, as the index holds one name per
        // line.
        host_.OpenShortcut(card.id, line);
    } else if (!row.text.empty()) {
        CopyTextToClipboard(window_, row.text);
        Close();
    }
}

void SearchWindow::ShowMenu() {
    const int selected = GetLineListSelection(list_);
    if (selected < 0 || static_cast<size_t>(selected) >= rows_.size()) {
        return;
    }
    const bool shortcut = index_.Cards()[rows_[static_cast<size_t>(selected)].card].shortcut;
    POINT point{};
    GetCursorPos(&point);
    UINT command = 0;
    {
        const MenuHandle menu(CreatePopupMenu());
        if (!menu) {
            return;
        }
        AppendMenuW(menu.get(), MF_STRING, kMenuCopy, shortcut ? L"開く" : L"行をコピー");
        AppendMenuW(menu.get(), MF_STRING, kMenuShow, L"カードで表示");
        command = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x,
                                                   point.y, 0, window_, nullptr));
    }
    // The menu runs its own message loop, in which a refresh may replace the rows. Act therefore
    // reads the selection anew, and no row is carried over from above. A dismissed menu gives 0,
    // which is neither command.
    if (command == kMenuCopy) {
        Act(Action::Default);
    } else if (command == kMenuShow) {
        Act(Action::ShowInCard);
    }
}

LRESULT SearchWindow::OnLineCommand(WPARAM command) {
    switch (command) {
    case kLineCommandCopy:
        Act(Action::Default);
        break;
    case kLineCommandShowInCard:
        Act(Action::ShowInCard);
        break;
    case kLineCommandClearFilter:
        Close();
        break;
    case kLineCommandFocusFilter:
        SetFocus(box_);
        break;
    case kLineCommandMenu:
        ShowMenu();
        break;
    default:
        break;
    }
    return 0;
}

LRESULT SearchWindow::OnDpiChanged(LPARAM lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The resize has laid the parts out by the old line height through WM_SIZE; ApplyStyle sees
    // the new DPI, changes the fonts and lays them out again.
    ApplyStyle();
    return 0;
}

// The brush stays owned by darkBrush_, as the system does not free what this message returns. The
// ground behind the text gets the same colour, so no patches show around the letters.
LRESULT SearchWindow::OnCtlColor(WPARAM wParam) {
    const HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, kTextColor);
    SetBkColor(dc, dark_);
    return reinterpret_cast<LRESULT>(darkBrush_.get());
}

void SearchWindow::Paint() {
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window_, &ps);
    RECT client{};
    GetClientRect(window_, &client);
    const int dpi = Dpi();
    const FontSet& fonts = FontSetForDpi(dpi);
    const SearchLayout layout = LayoutSearchWindow(client.right, client.bottom, dpi, lineHeight_);
    // WM_ERASEBKGND erases nothing, so the ground must be filled here. The list spans the full
    // width, so while it is visible just the strips above and below it are left.
    if (IsWindowVisible(list_)) {
        FillRectOpaque(dc, RECT{0, 0, client.right, layout.list.top}, base_);
        FillRectOpaque(dc, RECT{0, layout.list.bottom, client.right, client.bottom}, base_);
    } else {
        FillRectOpaque(dc, client, base_);
    }
    FillRoundRect(dc, layout.box, MulDiv(6, dpi, 96), dark_);
    {
        const SelectedObject font(dc, fonts.uiFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, BlendColor(kTextColor, base_, 30));
        RECT footer = layout.footer;
        DrawTextW(dc, kKeys, -1, &footer,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        RECT count = layout.footer;
        DrawTextW(dc, countText_.c_str(), static_cast<int>(countText_.size()), &count,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    EndPaint(window_, &ps);
}

LRESULT SearchWindow::BoxMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
            Close();
            return 0;
        case VK_RETURN:
            Act(GetKeyState(VK_CONTROL) < 0 ? Action::ShowInCard : Action::Default);
            return 0;
        case VK_DOWN:
            // With no rows the list is hidden, so the key is swallowed and the focus stays in the
            // box.
            if (!rows_.empty()) {
                SetFocus(list_);
            }
            return 0;
        case VK_PRIOR:
        case VK_NEXT:
            // The page keys move the selection while the box keeps the focus.
            SendMessageW(list_, WM_KEYDOWN, wParam, lParam);
            return 0;
        case 'A':
            if (GetKeyState(VK_CONTROL) < 0) {
                SendMessageW(box, EM_SETSEL, 0, -1);
                return 0;
            }
            break;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // Ctrl+A, Enter, Ctrl+Enter and Escape are handled on key down; their characters would beep.
        if (wParam == 1 || wParam == 10 || wParam == 13 || wParam == 27) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

LRESULT SearchWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE minimum = SearchWindowMinimum(Dpi());
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
        return 0;
    }
    case WM_DPICHANGED:
        return OnDpiChanged(lParam);
    case WM_CTLCOLOREDIT:
        return OnCtlColor(wParam);
    case WM_ACTIVATE:
        // The focus goes to the box unless the list has it; returning without the default handling
        // keeps the frame itself from taking it.
        if (LOWORD(wParam) != WA_INACTIVE && GetFocus() != list_) {
            SetFocus(box_);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kBoxId && HIWORD(wParam) == EN_CHANGE) {
            RunQuery(false);
        }
        return 0;
    case WM_APP_LINE_COMMAND:
        return OnLineCommand(wParam);
    case WM_APP_SEARCH_REFRESH:
        // Cleared before the query, so a change during it can post again. A key typed meanwhile
        // may already have refreshed the index, and then there is nothing left to do.
        refreshPosted_ = false;
        if (refreshPending_) {
            RunQuery(true);
        }
        return 0;
    case WM_CLOSE:
        // Not passed on, since the default handling would destroy the window.
        Close();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}
