#pragma once
// What the tray tests and the update tests share: clicks on the notification-area icon as the shell
// reports them, and the tray menu opened and driven with real keys.
#include "e2e.h"

namespace tray_e2e {
using namespace e2e;

constexpr UINT kTrayCallback = WM_APP + 1;

// Posted like the shell does: the menu runs inside the handler, so a sent message would wait for it to close.
inline void PostTrayClick(Sorvin& sorvin, UINT mouseMessage) {
    PostMessageW(sorvin.AppWindow(), kTrayCallback, 0, mouseMessage);
}

inline HWND OpenTrayMenu(Sorvin& sorvin) {
    PostTrayClick(sorvin, WM_RBUTTONUP);
    HWND menu = nullptr;
    WaitUntil([&] {
        const auto menus = sorvin.Windows(L"#32768");
        menu = menus.empty() ? nullptr : menus.front();
        return menu != nullptr;
    });
    return menu;
}

inline bool MenuClosed(Sorvin& sorvin) {
    return WaitUntil([&] { return sorvin.Windows(L"#32768").empty(); });
}

// In the open tray menu, chooses "更新を確認": down from no selection reaches the first item, then the
// second.
inline void ChooseCheckForUpdate() {
    KeyPress(VK_DOWN);
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
}

// A manual update check the way the user asks for one; true once the menu has closed on the choice.
inline bool CheckForUpdateFromTray(Sorvin& sorvin) {
    if (OpenTrayMenu(sorvin) == nullptr) {
        return false;
    }
    ChooseCheckForUpdate();
    return MenuClosed(sorvin);
}

} // namespace tray_e2e
