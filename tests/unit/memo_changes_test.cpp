#include "memo/MemoChanges.h"

#include <gtest/gtest.h>

#include <string>

namespace {
CHARRANGE At(LONG a, LONG b) {
    return CHARRANGE{a, b};
}
} // namespace

// The edits a caret makes, each as the text before and after, the selection before and the caret after:
// the widened window holds everything that changed.
TEST(WidenByCaretEdit, CoversEveryEditAtTheCaret) {
    struct Case {
        const char* what;
        std::wstring before, after;
        CHARRANGE selection, caret;
    } cases[] = {
        {"typed", L"abcdef", L"abcXdef", At(3, 3), At(4, 4)},
        {"typed over a selection", L"abcdef", L"aXef", At(1, 4), At(2, 2)},
        {"typed in overwrite mode", L"abcdef", L"abcXef", At(3, 3), At(4, 4)},
        {"Backspace", L"abcdef", L"abdef", At(3, 3), At(2, 2)},
        {"Ctrl+Backspace", L"ab cd ef", L"ab ef", At(5, 5), At(3, 3)},
        {"Delete", L"abcdef", L"abcef", At(3, 3), At(3, 3)},
        {"Delete of a selection", L"abcdef", L"af", At(1, 5), At(1, 1)},
        {"paste", L"abcdef", L"abc12\r3def", At(3, 3), At(8, 8)},
        {"paste over a selection", L"abcdef", L"a12\r3ef", At(1, 4), At(5, 5)},
        {"Enter", L"abcdef", L"abc\rdef", At(3, 3), At(4, 4)},
        {"typed at the end", L"ab", L"abc", At(2, 2), At(3, 3)},
    };
    for (const Case& c : cases) {
        const LONG before = static_cast<LONG>(c.before.size());
        const LONG after = static_cast<LONG>(c.after.size());
        ChangeWindow window{before, before};
        ASSERT_TRUE(WidenByCaretEdit(window, c.selection, before, c.caret, after)) << c.what;
        ASSERT_LE(window.from, after - window.tail) << c.what;
        EXPECT_EQ(c.after.substr(0, window.from), c.before.substr(0, window.from)) << c.what;
        EXPECT_EQ(c.after.substr(after - window.tail), c.before.substr(before - window.tail)) << c.what;
    }
    // A second edit widens the window of the first.
    ChangeWindow window{10, 10};
    ASSERT_TRUE(WidenByCaretEdit(window, At(6, 6), 10, At(7, 7), 11));
    ASSERT_TRUE(WidenByCaretEdit(window, At(2, 2), 11, At(1, 1), 10));
    EXPECT_EQ(window.from, 1);
    EXPECT_EQ(window.tail, 4);
}

TEST(WidenByCaretEdit, RefusesWhatNoCaretEditLeaves) {
    struct Case {
        const char* what;
        CHARRANGE selection;
        LONG before;
        CHARRANGE caret;
        LONG after;
    } cases[] = {
        {"a selection afterwards", At(3, 3), 6, At(3, 5), 8},
        {"more text than the caret moved", At(3, 3), 6, At(4, 4), 9},
        {"less of the selection removed than was selected", At(1, 5), 6, At(1, 1), 5},
        {"a selection outside the text", At(3, 9), 6, At(3, 3), 6},
        {"no selection", At(-1, -1), 6, At(3, 3), 6},
    };
    for (const Case& c : cases) {
        ChangeWindow window{c.before, c.before};
        EXPECT_FALSE(WidenByCaretEdit(window, c.selection, c.before, c.caret, c.after)) << c.what;
    }
}

// Which memo messages edit at the caret, with the modifier keys of the key message: undo and redo (Ctrl+Z,
// Ctrl+Y, anything with Alt) change text anywhere, and the modifiers of other messages do not count.
TEST(IsCaretEdit, TellsCaretEditsByMessageKeyAndModifiers) {
    const ModifierKeys none{};
    const ModifierKeys ctrl{true, false};
    const ModifierKeys alt{false, true};
    const ModifierKeys both{true, true};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        ModifierKeys keys;
        bool caretEdit;
    } cases[] = {
        {"typed character", WM_CHAR, L'x', none, true},
        {"character with Ctrl and Alt held", WM_CHAR, L'x', both, true},
        {"Backspace", WM_KEYDOWN, VK_BACK, none, true},
        {"Ctrl+Backspace", WM_KEYDOWN, VK_BACK, ctrl, true},
        {"Z alone", WM_KEYDOWN, 'Z', none, true},
        {"arrow key", WM_KEYDOWN, VK_DOWN, none, true},
        {"Ctrl+Z", WM_KEYDOWN, 'Z', ctrl, false},
        {"Ctrl+Y", WM_KEYDOWN, 'Y', ctrl, false},
        {"Alt+Backspace", WM_KEYDOWN, VK_BACK, alt, false},
        {"Ctrl+Alt+X", WM_KEYDOWN, 'X', both, false},
        {"cut", WM_CUT, 0, ctrl, true},
        {"paste", WM_PASTE, 0, none, true},
        {"clear", WM_CLEAR, 0, none, true},
        {"plain-text paste", EM_PASTESPECIAL, CF_UNICODETEXT, ctrl, true},
        {"key up", WM_KEYUP, 'X', none, false},
        {"undo message", EM_UNDO, 0, none, false},
        {"WM_UNDO", WM_UNDO, 0, none, false},
        {"selection", EM_EXSETSEL, 0, none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCaretEdit(c.message, c.wParam, c.keys), c.caretEdit) << c.what;
    }
}
