/*
 * Decides from plain flags which window style a card gets, which layer a foreground change asks
 * for, and whether a card has left its layer. No state is kept and no window is moved.
 */
#include "card/DesktopLayer.h"

#include <algorithm>

DWORD CardWindowStyle(bool pinned) {
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME;
    return pinned ? style : style | WS_MINIMIZEBOX;
}

bool IsDesktopWindowClass(std::wstring_view className) {
    return className == L"Progman" || className == L"WorkerW";
}

PinnedLayer PinnedLayerFor(bool foregroundIsDesktop, bool foregroundIsOwnProcess) {
    if (foregroundIsDesktop) {
        return PinnedLayer::AboveDesktop;
    }
    return foregroundIsOwnProcess ? PinnedLayer::Unchanged : PinnedLayer::Bottom;
}

bool PinnedCardOutOfLayer(const std::vector<LowerWindow>& below, bool lifted) {
    if (lifted) {
        // With an empty list this is true, so a lifted card counts as displaced; on the bottom
        // layer an empty list yields false.
        return std::none_of(below.begin(), below.end(), [](const LowerWindow& w) { return w.liftedAbove; });
    }
    return std::any_of(below.begin(), below.end(),
                       [](const LowerWindow& w) { return w.shown && !w.ownProcess && !w.desktop; });
}
