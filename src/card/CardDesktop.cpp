// A pinned card through Show Desktop: no minimise box, and a foreground watch that lifts the card just
// above the desktop's window while that window is in front (DesktopLayer.h).
#include "card/CardWindow.h"
#include "card/DesktopLayer.h"

#include <dwmapi.h>

#include <string>
#include <vector>

namespace {
constexpr wchar_t kCardClassName[] = L"SorvinCardWindow";
// After a pinned card is placed, it looks again this often for a while: under Wine a pinned card can
// come up over a window of another program in the second after it was shown, with no position change
// of its own to intercept.
constexpr UINT kLayerCheckMs = 250;
constexpr ULONGLONG kLayerWatchMs = 3000;

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

struct HookMatch {
    HWINEVENTHOOK hook;
    HWND foreground;
};

// Out of context, the event arrives on the thread that set the hook, which is the cards' thread: the
// card that owns the hook is one of this thread's windows.
void CALLBACK ForegroundChanged(HWINEVENTHOOK hook, DWORD, HWND foreground, LONG objectId, LONG, DWORD,
                                DWORD) {
    if (objectId != OBJID_WINDOW || foreground == nullptr) {
        return;
    }
    HookMatch match{hook, foreground};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            const auto* m = reinterpret_cast<const HookMatch*>(data);
            if (ClassOf(window) != kCardClassName) {
                return TRUE;
            }
            auto* card = reinterpret_cast<CardWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (card == nullptr || card->desktopHook.get() != m->hook) {
                return TRUE;
            }
            card->OnForegroundChanged(m->foreground);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&match));
}
bool IsCloaked(HWND window) {
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}
} // namespace

void CardWindow::ApplyPinnedLayer() {
    if (window == nullptr) {
        return;
    }
    const bool pinned = record->chromePinned;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR wanted = (style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX)) |
                            (CardWindowStyle(pinned) & static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    if (wanted != style) {
        SetWindowLongPtrW(window, GWL_STYLE, wanted);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!pinned) {
        desktopHook.reset();
        liftedAbove = nullptr;
        KillTimer(window, kPinnedLayerTimerId);
        return;
    }
    if (!desktopHook) {
        desktopHook.reset(SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                          ForegroundChanged, 0, 0, WINEVENT_OUTOFCONTEXT));
    }
    // Pinned while the desktop is already in front: stand above it at once.
    if (HWND foreground = GetForegroundWindow()) {
        OnForegroundChanged(foreground);
    }
}

void CardWindow::OnForegroundChanged(HWND foreground) {
    if (window == nullptr || !record->chromePinned) {
        return;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    switch (PinnedLayerFor(IsDesktopWindowClass(ClassOf(foreground)), process == GetCurrentProcessId())) {
    case PinnedLayer::AboveDesktop:
        liftedAbove = foreground;
        break;
    case PinnedLayer::Bottom:
        liftedAbove = nullptr;
        break;
    case PinnedLayer::Unchanged:
        return;
    }
    PlaceInPinnedLayer();
}

void CardWindow::PlaceInPinnedLayer() {
    // OnWindowPosChanging puts the card where its layer says.
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    layerWatchUntil = GetTickCount64() + kLayerWatchMs;
    SetTimer(window, kPinnedLayerTimerId, kLayerCheckMs, nullptr);
}

void CardWindow::CheckPinnedLayer() {
    if (!record->chromePinned || GetTickCount64() >= layerWatchUntil) {
        KillTimer(window, kPinnedLayerTimerId);
        return;
    }
    if (!IsWindowVisible(window) || IsIconic(window)) {
        return;
    }
    std::vector<LowerWindow> below;
    for (HWND w = GetWindow(window, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        LowerWindow lower;
        lower.liftedAbove = w == liftedAbove;
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        lower.ownProcess = process == GetCurrentProcessId();
        if (!lower.ownProcess && !lower.liftedAbove) {
            lower.shown = IsWindowVisible(w) && !IsIconic(w) && !IsCloaked(w);
            lower.desktop = lower.shown && IsDesktopWindowClass(ClassOf(w));
        }
        below.push_back(lower);
    }
    // The same test of the lift as the z-order slot's (PinnedInsertAfter).
    const bool lifted = liftedAbove != nullptr && IsWindow(liftedAbove) && IsWindowVisible(liftedAbove);
    if (PinnedCardOutOfLayer(below, lifted)) {
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
}

HWND CardWindow::PinnedInsertAfter(bool& keepPlace) const {
    keepPlace = false;
    if (liftedAbove == nullptr || !IsWindow(liftedAbove) || !IsWindowVisible(liftedAbove)) {
        return HWND_BOTTOM;
    }
    // Just above the desktop's window: below whatever stands directly above it.
    HWND above = GetWindow(liftedAbove, GW_HWNDPREV);
    if (above == window) {
        keepPlace = true;
        return nullptr;
    }
    return above != nullptr ? above : HWND_TOP;
}
