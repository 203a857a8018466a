#include "face/WindowText.h"

std::wstring ReadWindowText(HWND window) {
    // The texts read here (a filter, a title) are mostly short, and each message to a subclassed
    // control costs more than the copy: one read into a buffer that is large enough for them settles
    // it. A text that fills the buffer may be longer and is read again at its full length.
    constexpr int kShortLength = 256;
    wchar_t shortText[kShortLength];
    const int shortCount = GetWindowTextW(window, shortText, kShortLength);
    if (shortCount <= 0) {
        return {};
    }
    if (shortCount < kShortLength - 1) {
        return std::wstring(shortText, static_cast<size_t>(shortCount));
    }
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}
