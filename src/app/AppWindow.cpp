#include "app/AppWindow.h"

#include "app/AppSearch.h"
#include "app/AppShell.h"
#include "app/CardMaking.h"
#include "app/CardRegistry.h"
#include "app/CardSync.h"
#include "app/JumpList.h"
#include "app/Tray.h"
#include "card/CardWindow.h"
#include "dialogs/SaveNoticeBox.h"
#include "dialogs/WindowList.h"
#include "settings/Settings.h"
#include "update/Updater.h"

namespace {
constexpr wchar_t kAppClassName[] = L"SorvinAppWindow";

// The logon session may end without the program being asked to exit, so everything still in
// flight is written now.
void SaveForEndOfSession() {
    // A merge under way ends first; the cards are saved as its steps so far have left them.
    StopCardSync();
    for (const auto& card : CardRegistry()) {
        card->FlushBeforeSave(FlushRead::Everything);
        card->CaptureGeometry();
    }
    SaveSettings();
}

LRESULT OnTrayCallback(LPARAM lParam) {
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONUP:
        ShowWindowList();
        break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        ShowTrayMenu();
        break;
    default:
        break;
    }
    return 0;
}

void OnPostStart(HWND window) {
    KillTimer(window, kPostStartTimerId);
    AddTrayIcon();
    UpdateJumpList(true);
    ArmUpdateTimer(window);
    // After the cards are up: a refusal is said in a message box.
    ApplyHotkeySettings(false);
    StartCardSync(window);
    PostMessageW(window, WM_APP_PREPARE_SEARCH, 0, 0);
}

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT taskbarCreated = TaskbarCreatedMessage();
    if (taskbarCreated != 0 && message == taskbarCreated) {
        AddTrayIcon();
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    case WM_QUERYENDSESSION:
        SaveForEndOfSession();
        // The program never stands in the way of the session ending.
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            SaveForEndOfSession();
        } else {
            // The session goes on after all: so does the sync that its end stopped.
            StartCardSync(window);
        }
        return 0;
    case WM_CLOSE:
        // taskkill without /F asks this way. Destroying the window would leave the process running
        // without tray icon, end-of-session save or update timer; it lives until the process ends.
        return 0;
    case WM_TIMER:
        if (wParam == kUpdateTimerId) {
            OnUpdateTimer();
        } else if (wParam == kCardMakingTimerId) {
            MakeNextCards(window);
        } else if (wParam == kSyncTimerId) {
            OnSyncTimer();
        } else if (wParam == kSyncApplyTimerId) {
            OnSyncApplyTimer();
        } else if (wParam == kPostStartTimerId) {
            OnPostStart(window);
        }
        return 0;
    case WM_HOTKEY:
        OnHotkey(wParam);
        return 0;
    case WM_APP_TRAY_CALLBACK:
        return OnTrayCallback(lParam);
    case WM_APP_SYNC_CHANGED:
        OnSyncFolderChanged();
        return 0;
    case WM_APP_SYNC_MERGED:
        OnSyncMerged();
        return 0;
    case WM_APP_PREPARE_SEARCH:
        PrepareSearch();
        return 0;
    case WM_APP_REQUEST:
        if (const auto onRequest =
                reinterpret_cast<RequestHandler>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            onRequest(wParam);
        }
        return 0;
    case WM_APP_SAVE_NOTICE:
        ShowSaveNotice(static_cast<SaveNotice>(wParam), static_cast<SaveProblem>(lParam));
        return 0;
    case WM_APP_UPDATE_RESULT:
        HandleUpdateResult(reinterpret_cast<UpdateCheckResult*>(lParam));
        return 0;
    case WM_APP_INSTALLER_STARTED:
        if (!IsExiting()) {
            ExitApplication();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

void RegisterAppWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = AppWindowProc;
    wc.hInstance = AppInstance();
    wc.lpszClassName = kAppClassName;
    RegisterClassExW(&wc);
}

HWND CreateAppWindow(RequestHandler onRequest) {
    return CreateWindowExW(WS_EX_TOOLWINDOW, kAppClassName, L"Sorvin", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           AppInstance(), reinterpret_cast<void*>(onRequest));
}
