// The baseline of the start-up benchmark: the smallest Win32 program that shows one window.
// Command line: [count [left top]]. A count of windows gives the per-window floor of the platform; the
// first window's place keeps it clear of whatever else the screen shows.
#include <windows.h>

#include <cwchar>

namespace {
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    int count = 1;
    int left = 20;
    int top = 20;
    if (commandLine != nullptr) {
        swscanf(commandLine, L"%d %d %d", &count, &left, &top);
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"SorvinMinimalWindow";
    RegisterClassExW(&wc);
    for (int i = 0; i < count; ++i) {
        [[maybe_unused]] const HWND window = CreateWindowExW(
            0, wc.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, left + (i % 10) * 100,
            top + (i / 10) * 150, 320, 200, nullptr, nullptr, instance, nullptr);
#ifdef SORVIN_MINIMAL_WINDOW_CHILD
        SORVIN_MINIMAL_WINDOW_CHILD(window);
#endif
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
