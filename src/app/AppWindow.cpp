#include "app/AppWindow.h"

#include "app/AppShell.h"
#include "update/Updater.h"

namespace {
constexpr wchar_t kAppClassName[] = L"SorvinAppWindow";

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kUpdateTimerId) {
            OnUpdateTimer();
        }
        return 0;
    case WM_APP_POST_START:
        ArmUpdateTimer(window);
        return 0;
    case WM_APP_UPDATE_RESULT:
        HandleUpdateResult(reinterpret_cast<UpdateCheckResult*>(lParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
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

HWND CreateAppWindow() {
    return CreateWindowExW(WS_EX_TOOLWINDOW, kAppClassName, L"Sorvin", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           AppInstance(), nullptr);
}
