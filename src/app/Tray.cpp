/*
 * Puts the program's icon in the notification area, takes it out again on a background thread, and
 * runs its popup menu. Adding and removing share one static NOTIFYICONDATAW, whose window handle
 * also tells whether there is an icon to remove, so the removal does nothing until AddTrayIcon has
 * run. The menu hands its choice back as a number, and ShowTrayMenu acts on it once the menu is
 * gone.
 */
#include "app/Tray.h"

#include "app/AppShell.h"
#include "app/AppWindow.h"
#include "app/CardRegistry.h"
#include "dialogs/WindowList.h"
#include "draw/Handles.h"
#include "settings/Settings.h"
#include "update/Updater.h"

#include <shellapi.h>

#include <cwchar>

namespace {
// Numbering starts at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed without a choice.
enum TrayCommand : UINT { kShowWindowList = 1, kExit = 2, kCheckForUpdate = 3, kRestore = 4 };

// Kept for the whole run: the icon is added with it and removed with the same data.
NOTIFYICONDATAW& TrayData() {
    static NOTIFYICONDATAW data{};
    return data;
}
} // namespace

const wchar_t* TrayTipText(bool testInstance) {
    return testInstance ? L"Sorvin (test)" : L"Sorvin";
}

void AddTrayIcon() {
    NOTIFYICONDATAW& data = TrayData();
    data = NOTIFYICONDATAW{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = AppWindow();
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_APP_TRAY_CALLBACK;
    data.hIcon = GetAppIcon(true);
    wcsncpy_s(data.szTip, TrayTipText(IsTestInstance()), _TRUNCATE);
    // No version is set: the shell then reports the mouse message itself in lParam.
    Shell_NotifyIconW(NIM_ADD, &data);
}

KernelHandle RemoveTrayIconInBackground() {
    if (TrayData().hWnd == nullptr) {
        return {};
    }
    // Captures nothing, so it converts to a thread procedure and can also be called directly as
    // the fallback below.
    const auto remove = [](void*) -> DWORD {
        Shell_NotifyIconW(NIM_DELETE, &TrayData());
        return 0;
    };
    KernelHandle thread(CreateThread(nullptr, 0, remove, nullptr, 0, nullptr));
    if (!thread) {
        remove(nullptr);
    }
    return thread;
}

void ShowTrayMenu() {
    POINT cursor{};
    GetCursorPos(&cursor);
    MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return;
    }
    AppendMenuW(menu.get(), MF_STRING, kShowWindowList, L"ウィンドウ一覧");
    AppendMenuW(menu.get(), MF_STRING | (IsUpdateSourceConfigured() ? 0u : MF_GRAYED), kCheckForUpdate,
                L"更新を確認");
    AppendMenuW(menu.get(), MF_STRING, kRestore, L"バックアップから復元…");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kExit, L"終了");
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    HWND owner = AppWindow();
    SetForegroundWindow(owner);
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr));
    // A posted no-op message after the menu is the customary companion of SetForegroundWindow
    // here; without it the next menu may close as soon as it opens.
    PostMessageW(owner, WM_NULL, 0, 0);
    menu.reset();
    switch (command) {
    case kShowWindowList:
        ShowWindowList();
        break;
    case kRestore:
        ShowRestoreDialog(nullptr);
        break;
    case kExit:
        ExitApplication();
        break;
    case kCheckForUpdate:
        StartUpdateCheck(true);
        break;
    default:
        break;
    }
}
