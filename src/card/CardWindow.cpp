/*
 * Takes a card from creation to teardown and keeps its window, panel and record in step.
 * MakeCardWindow fills in the object, CreateNativeWindow makes the panel and then the window, and
 * WM_NCCREATE ties window and object together through GWLP_USERDATA. After that HandleMessage
 * sends chrome messages to the card's own handlers and offers the remaining ones to the panel. A
 * null `window` means that there is no native window, so teardown clears it along with the user
 * data. Position and size flow back into the record through CaptureGeometry, which needs a visible
 * window.
 */
#include "card/CardWindow.h"

#include "draw/ProgramModule.h"
#include "card/CardAccessible.h"
#include "card/DesktopLayer.h"
#include "card/Logo.h"
#include "card/Placement.h"
#include "draw/Drawing.h"
#include "settings/Settings.h"

#include <windowsx.h>

#include <memory>
#include <type_traits>

namespace {
constexpr wchar_t kCardClassName[] = L"SorvinCardWindow";

// The object arrives as the creation parameter of WM_NCCREATE and is found through the user data
// from then on. Messages sent before that, such as the first WM_GETMINMAXINFO, or after teardown
// cleared the pointer, get the default handling.
LRESULT CALLBACK CardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* card = static_cast<CardWindow*>(create->lpCreateParams);
        // CreateWindowExW hasn't returned yet, but OnCreate and other handlers already need the
        // handle.
        card->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(card));
        return card->HandleMessage(message, wParam, lParam);
    }
    auto* card = reinterpret_cast<CardWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (card == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return card->HandleMessage(message, wParam, lParam);
}
} // namespace

void RegisterCardWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and OnLButtonDown would see two single
    // clicks.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CardWindowProc;
    wc.hInstance = AppInstance();
    wc.hIcon = GetAppIcon(false);
    wc.hIconSm = GetAppIcon(true);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kCardClassName;
    RegisterClassExW(&wc);
}

// Record and owner are set before the window is created, because handlers use them during
// creation. The card keeps the bare record pointer, so the record must stay at its address while
// the card lives.
std::unique_ptr<CardWindow> MakeCardWindow(CardRecord* record, CardOwner& owner) {
    auto card = std::make_unique<CardWindow>();
    card->record = record;
    card->owner = &owner;
    if (!card->CreateNativeWindow() || card->window == nullptr) {
        card->DestroyCardWindow();
        return nullptr;
    }
    return card;
}

// The panel must exist before CreateWindowExW, since WM_CREATE arrives inside that call and
// OnCreate uses the panel at once.
bool CardWindow::CreateNativeWindow() {
    if (record->kind == CardKind::Text) {
        panel.emplace<TextPanel>().host = this;
    } else {
        panel.emplace<ShortcutPanel>().host = this;
    }
    const RECT rect = PlaceCardWindow(*record, GetDpiForSystem(), QueryMonitors());
    DWORD exStyle = 0;
    if (record->semiTransparent) {
        exStyle |= WS_EX_LAYERED;
    }
    if (record->kind == CardKind::Shortcut) {
        exStyle |= WS_EX_ACCEPTFILES;
    }
    // The returned handle isn't needed: WM_NCCREATE has stored it in `window`, and OnNcDestroy
    // clears it again if creation fails later on.
    CreateWindowExW(exStyle, kCardClassName, L"Sorvin", CardWindowStyle(record->chromePinned), rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, AppInstance(),
                    this);
    return window != nullptr;
}

// A case that returns settles the message; one that breaks out of the switch ends in
// DefWindowProcW.
LRESULT CardWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate();
    case WM_PAINT:
        return PaintCard();
    case WM_CLOSE:
        return OnClose();
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased; PaintCard fills the whole area itself.
        return 1;
    case WM_GETMINMAXINFO:
        return OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    case WM_WINDOWPOSCHANGING:
        return OnWindowPosChanging(wParam, lParam);
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChanged(wParam, lParam);
    case WM_DPICHANGED:
        return OnDpiChanged(wParam, lParam);
    case WM_NCDESTROY:
        return OnNcDestroy(wParam, lParam);
    case WM_GETOBJECT:
        return OnGetObject(wParam, lParam);
    case WM_APP_ACCESSIBLE_ACTION:
        return OnAccessibleAction(wParam, lParam);
    // Chrome, painting and appearance.
    case WM_SIZE:
        return OnSize();
    case WM_ACTIVATE:
        return OnActivate(wParam);
    case WM_SETFOCUS:
        return OnSetFocus();
    case WM_NCCALCSIZE:
        return OnNcCalcSize(wParam, lParam);
    case WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case WM_NCPAINT:
    case 0x00AE: // undocumented non-client repaints of the caption buttons
    case 0x00AF:
        // The default handling would draw the standard frame and caption buttons over the card's
        // own title bar.
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(wParam);
    case WM_NCLBUTTONDBLCLK:
        return OnNcLButtonDblClk(wParam, lParam);
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
        return OnNcRButton(message, wParam, lParam);
    case WM_CTLCOLOREDIT:
        return OnCtlColorEdit(wParam, lParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_MOUSELEAVE:
        return OnMouseLeave();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), message == WM_LBUTTONDBLCLK);
    case WM_LBUTTONUP:
        return OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_CAPTURECHANGED:
        return OnCaptureChanged();
    case WM_RBUTTONUP:
        return OnRButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    case WM_MOUSEWHEEL:
        return OnMouseWheel(wParam, lParam);
    case WM_KEYDOWN:
        return Content([&](auto& p) { return p.KeyDown(wParam, lParam); });
    case WM_CONTEXTMENU: {
        LRESULT result = 0;
        // The panel returns true when it has dealt with the message, and `result` then holds the
        // answer for Windows.
        if (Content([&](auto& p) { return p.OwnMessage(message, wParam, lParam, result); })) {
            return result;
        }
        // No system menu on the card itself.
        if (reinterpret_cast<HWND>(wParam) == window) {
            return 0;
        }
        break;
    }
    case WM_TIMER:
        // The panel's timers run on this same window, so other ids fall through to it.
        if (wParam == kPinnedLayerTimerId) {
            CheckPinnedLayer();
            return 0;
        }
        [[fallthrough]];
    default: {
        // The panel's children, timer, drops and posted requests.
        LRESULT result = 0;
        if (Content([&](auto& p) { return p.OwnMessage(message, wParam, lParam, result); })) {
            return result;
        }
        break;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The dpi comes first, because the title-bar rectangles and fonts scale with it. The panel's
// content is created before the layout and loaded after it. ApplyPinnedLayer is last, as it may
// move the card in the z-order at once.
LRESULT CardWindow::OnCreate() {
    dpi = GetDpiForWindow(window);
    firstTileChild = TileChildId(LogoAspect(), 0);
    ApplyDwmAttributes();
    Content([](auto& p) { p.CreateContent(); });
    ApplyColors();
    ApplyFonts();
    UpdateCaption();
    ApplyAlpha();
    ApplyCaptureExclusion();
    LayoutCard();
    Content([](auto& p) { p.LoadContent(); });
    ApplyPinnedLayer();
    return 0;
}

// Closing only hides the card. Passing WM_CLOSE on to DefWindowProcW would destroy the window.
LRESULT CardWindow::OnClose() {
    HideToTray();
    return 0;
}

LRESULT CardWindow::OnGetMinMaxInfo(MINMAXINFO* info) {
    // The dpi is still 0 until OnCreate, so earlier requests use the system's. At 144 dpi the
    // minimum of 320 by 200 becomes 480 by 300.
    const int scale = static_cast<int>(dpi != 0 ? dpi : GetDpiForSystem());
    info->ptMinTrackSize.x = MulDiv(320, scale, 96);
    info->ptMinTrackSize.y = MulDiv(200, scale, 96);
    return 0;
}

// Redirects z-order changes of a pinned card to its slot, whoever asked for them; requests with
// SWP_NOZORDER pass unchanged.
LRESULT CardWindow::OnWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (record->chromePinned && (pos->flags & SWP_NOZORDER) == 0) {
        bool keepPlace = false;
        pos->hwndInsertAfter = PinnedInsertAfter(keepPlace);
        // The card already stands right above the desktop's window. The slot returned is then
        // null, which equals HWND_TOP, so without this flag the card would jump to the top.
        if (keepPlace) {
            pos->flags |= SWP_NOZORDER;
        }
    }
    return DefWindowProcW(window, WM_WINDOWPOSCHANGING, wParam, lParam);
}

LRESULT CardWindow::OnWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProcW(window, WM_WINDOWPOSCHANGED, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // A pure z-order change or a plain show or hide carries both flags and leaves nothing to save.
    const bool neither = (pos->flags & SWP_NOMOVE) != 0 && (pos->flags & SWP_NOSIZE) != 0;
    if (!neither && IsWindowVisible(window) && !IsIconic(window)) {
        CaptureGeometry();
        ScheduleSave();
    }
    return result;
}

LRESULT CardWindow::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    // Stored before SetWindowPos, because the size messages sent inside that call already work
    // with the new dpi.
    dpi = HIWORD(wParam);
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyFonts();
    Content([](auto& p) { p.DpiChanged(); });
    LayoutCard();
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

// Reached when the window goes without DetachWindow or DestroyCardWindow, which clear the user
// data first. The handle is kept in `former` for the final default call, since `window` is null by
// then.
LRESULT CardWindow::OnNcDestroy(WPARAM wParam, LPARAM lParam) {
    HWND former = window;
    SetWindowLongPtrW(former, GWLP_USERDATA, 0);
    window = nullptr;
    desktopHook.reset();
    liftedAbove = nullptr;
    DisconnectAccessible();
    picture.Drop();
    return DefWindowProcW(former, WM_NCDESTROY, wParam, lParam);
}

void CardWindow::ShowNoActivate() {
    ShowWindow(window, SW_SHOWNOACTIVATE);
    if (record->chromePinned) {
        PlaceInPinnedLayer();
    }
}

void CardWindow::BringToFront() {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    if (record->chromePinned) {
        PlaceInPinnedLayer();
        return;
    }
    // Going into the topmost band and out again leaves the card above the ordinary windows without
    // staying topmost, even if Windows refuses the foreground change.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

void CardWindow::ShowInFront() {
    if (record->chromePinned) {
        ShowNoActivate();
        return;
    }
    // The same z-order as BringToFront, taken while the window is still hidden: moving a shown window
    // into the topmost band and out again costs a start 10-15 ms under Wine, a hidden one a few; shown
    // afterwards, the window keeps its place at the top.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetForegroundWindow(window);
}

void CardWindow::RecordChanged() {
    if (owner != nullptr) {
        owner->ContentChanged(*this);
    }
}

void CardWindow::ShowFromList() {
    if (!IsWindowVisible(window)) {
        Content([](auto& p) { p.WillShow(); });
        ShowWindow(window, SW_SHOW);
    }
    BringToFront();
    owner->CardChanged(*this);
}

void CardWindow::HideToTray() {
    // Must come before SW_HIDE, because CaptureGeometry does nothing for a hidden window. The
    // owner is told last, when the new visibility can be read.
    CaptureGeometry();
    FlushBeforeSave(FlushRead::Changes);
    ShowWindow(window, SW_HIDE);
    ScheduleSave();
    owner->CardChanged(*this);
}

void CardWindow::CaptureGeometry() {
    if (window == nullptr || !IsWindowVisible(window) || IsIconic(window)) {
        return;
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    StoreWindowRect(*record, rect, dpi);
}

// Clearing the user data before DestroyWindow keeps the messages sent during destruction away from
// the card and its panel. A second call finds `window` null and does nothing.
void CardWindow::DetachWindow() {
    HWND former = window;
    if (former == nullptr) {
        return;
    }
    Content([](auto& p) { p.Discard(); });
    DisconnectAccessible();
    SetWindowLongPtrW(former, GWLP_USERDATA, 0);
    window = nullptr;
    DestroyWindow(former);
}

void CardWindow::FlushBeforeSave(FlushRead read) {
    Content([read](auto& p) { p.FlushBeforeSave(read); });
}

// Works with or without a window, so MakeCardWindow can call it after a failed creation.
void CardWindow::DestroyCardWindow() {
    desktopHook.reset();
    DisconnectAccessible();
    baseBrush.reset();
    darkBrush.reset();
    if (window != nullptr) {
        HWND former = window;
        SetWindowLongPtrW(former, GWLP_USERDATA, 0);
        window = nullptr;
        DestroyWindow(former);
    }
    // The panel's state (memo lines, tiles and their icons) goes now, not when the object does.
    Content([this](auto& p) {
        // A fresh panel of the same type replaces the old one, so the variant keeps its
        // alternative. The assignment also wipes `host`, which is why it is set again.
        p = std::decay_t<decltype(p)>{};
        p.host = this;
    });
}
