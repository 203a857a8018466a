// Stands in for the desktop's window where no Explorer runs: `desktop_shell.exe <class>` shows a
// full-screen window of that class ("Progman" or "WorkerW") at the bottom of the z-order, as the icons'
// window is. A posted WM_APP does what Show Desktop does: it minimises every other program's window
// that has a minimise box, then raises this window and makes it the foreground. WM_CLOSE ends it.
#include <windows.h>

#include <string>

namespace {
void ShowTheDesktop(HWND desktop) {
    DWORD self = GetCurrentProcessId();
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
            if (process != *reinterpret_cast<DWORD*>(data) && IsWindowVisible(window) && !IsIconic(window) &&
                (style & WS_MINIMIZEBOX) != 0) {
                ShowWindowAsync(window, SW_SHOWMINNOACTIVE);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&self));
    SetWindowPos(desktop, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(desktop);
    // Windows raises this event for every foreground change; Wine 8 raises none, so the stand-in raises
    // it as Windows would. Where the system sends it too, the second one changes nothing.
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, desktop, OBJID_WINDOW, CHILDID_SELF);
}

LRESULT CALLBACK DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_APP:
        ShowTheDesktop(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring className = commandLine != nullptr && *commandLine != 0 ? commandLine : L"Progman";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DesktopProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = className.c_str();
    if (RegisterClassExW(&wc) == 0) {
        return 1;
    }
    const HWND desktop = CreateWindowExW(
        WS_EX_TOOLWINDOW, className.c_str(), className == L"Progman" ? L"Program Manager" : L"", WS_POPUP, 0,
        0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    if (desktop == nullptr) {
        return 2;
    }
    SetWindowPos(desktop, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}
