#pragma once
// Runs a shortcut card's messages until its icon worker has nothing left, its icons are taken and
// no icon refresh waits; false when that does not happen within 20 seconds.
#include "card/CardWindow.h"
#include "shortcuts/ShortcutPanel.h"

#include <windows.h>

namespace e2e {

inline bool PumpUntilIconsSettle(HWND card, const ShortcutPanel& tiles) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (GetTickCount64() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        if (!tiles.IconsBusy() &&
            !PeekMessageW(&msg, card, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_NOREMOVE)) {
            return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
}

} // namespace e2e
