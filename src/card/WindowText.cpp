/*
 * Reads a window's text into a string sized beforehand.
 */
#include "card/WindowText.h"

std::wstring ReadWindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // The reported length may exceed what was copied, so cut the surplus nulls.
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}
