// Keeps a Wine session's desktop open for as long as the session lives: `session_desktop.exe <ready file>`.
// Wine closes a desktop one second after its last program has left it, and its desktop process then
// quits; a program that starts in that instant, or whose start of the desktop process fails on a loaded
// machine, runs with no desktop and shows no window at all. Windows keeps its desktop for the whole
// logon, and so does a session with this program in it: it holds a hidden window, so the desktop always
// has a user, and it writes the ready file once the desktop is there. WM_CLOSE is refused; the session's
// end (wineserver -k) ends it.
#include <windows.h>

namespace {
LRESULT CALLBACK AnchorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR readyFile, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = AnchorProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"SorvinTestSessionDesktop";
    if (RegisterClassW(&windowClass) == 0) {
        return 1;
    }
    // Not shown and never activated: the tests' windows keep the z-order and the foreground to themselves.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1,
                                  nullptr, nullptr, instance, nullptr);
    // The desktop's window belongs to the desktop process once that has started; until then Wine hands
    // out a window no process owns.
    DWORD desktopProcess = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &desktopProcess);
    if (window == nullptr || desktopProcess == 0 || desktopProcess == GetCurrentProcessId()) {
        return 2;
    }
    if (readyFile != nullptr && *readyFile != L'\0') {
        HANDLE file =
            CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 3;
        }
        CloseHandle(file);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
