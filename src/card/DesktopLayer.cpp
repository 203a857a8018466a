#include "card/DesktopLayer.h"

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
