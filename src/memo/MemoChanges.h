#pragma once
// Which memo messages edit at the caret: the changed characters then lie between where the caret (or
// the selection) was before the message and where the caret is after it.
#include <windows.h>
#include <richedit.h>

// Ctrl and Alt as the thread saw them with the key message being handled.
struct ModifierKeys {
    bool ctrl = false;
    bool alt = false;
};
// Both with one question to the system (each is a server round trip under Wine).
ModifierKeys ReadModifierKeys();

// `keys` count for WM_KEYDOWN only.
bool IsCaretEdit(UINT message, WPARAM wParam, ModifierKeys keys);

// The window of a memo's changed characters, in the memo's own indices: [from, length - tail).
struct ChangeWindow {
    LONG from = 0;
    LONG tail = 0;
};
// One caret edit widens the window: the selection before it, the text length before and after it and
// the caret after it. False when the edit cannot have been one at the caret.
bool WidenByCaretEdit(ChangeWindow& window, CHARRANGE before, LONG lengthBefore, CHARRANGE after,
                      LONG lengthAfter);
