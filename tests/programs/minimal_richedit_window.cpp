// The platform's floor of a text card's start: the minimal window with a rich edit child (RICHEDIT50W of
// Msftedit.dll, in plain-text mode, holding a short text) over its whole client area. A start with a text
// card cannot be faster than the loader mapping the rich edit's libraries and the control's first paint.
#include <windows.h>

#include <richedit.h>

namespace {
void AddRichEdit(HWND window) {
    static const HMODULE library = LoadLibraryW(L"Msftedit.dll");
    (void)library;
    RECT client{};
    GetClientRect(window, &client);
    const HWND memo = CreateWindowExW(0, MSFTEDIT_CLASS, L"",
                                      WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                      0, 0, client.right, client.bottom, window, nullptr, nullptr, nullptr);
    SendMessageW(memo, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SetWindowTextW(memo, L"memo");
}
} // namespace

#define SORVIN_MINIMAL_WINDOW_CHILD AddRichEdit
#include "minimal_window.cpp"
