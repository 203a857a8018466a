#include "app/AppWindow.h"

#include "app/AppShell.h"

namespace {
constexpr wchar_t kAppClassName[] = L"SorvinAppWindow";

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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

HWND CreateAppWindow() {
    return CreateWindowExW(WS_EX_TOOLWINDOW, kAppClassName, L"Sorvin", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           AppInstance(), nullptr);
}
