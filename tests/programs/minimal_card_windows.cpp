// The baseline of the cards benchmark: top-level windows with the child controls a text card has (an
// edit for the filter and a rich edit in plain-text mode for the memo), made and shown one after the
// other as plainly as Win32 allows. The count comes on the command line.
#include <richedit.h>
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
    const int count = commandLine != nullptr && *commandLine != 0 ? _wtoi(commandLine) : 1;
    LoadLibraryW(L"Msftedit.dll");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"SorvinMinimalCardWindow";
    RegisterClassExW(&wc);
    for (int i = 0; i < count; ++i) {
        HWND window =
            CreateWindowExW(0, wc.lpszClassName, L"card", WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN, 100,
                            100, 400, 300, nullptr, nullptr, instance, nullptr);
        CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 8, 48, 384, 24, window,
                        nullptr, instance, nullptr);
        HWND memo = CreateWindowExW(0, MSFTEDIT_CLASS, L"",
                                    WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 8,
                                    80, 384, 212, window, nullptr, instance, nullptr);
        SendMessageW(memo, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
