// Keeping the record's copy of a long memo in step without reading all of it: every message that
// edits at the caret widens a window of changed characters, and timer 1 reads that window alone.
#include "memo/MemoChanges.h"

#include "memo/MemoText.h"
#include "memo/TextPanel.h"

#include <richedit.h>

#include <algorithm>

ModifierKeys ReadModifierKeys() {
    BYTE state[256]{};
    if (GetKeyboardState(state) == FALSE) {
        return ModifierKeys{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
    }
    return ModifierKeys{(state[VK_CONTROL] & 0x80) != 0, (state[VK_MENU] & 0x80) != 0};
}

bool IsCaretEdit(UINT message, WPARAM wParam, ModifierKeys keys) {
    switch (message) {
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_PASTESPECIAL:
        return true;
    case WM_KEYDOWN:
        // Undo and redo change text anywhere, and with Alt a key may undo as well.
        if (keys.alt) {
            return false;
        }
        return !(keys.ctrl && (wParam == 'Z' || wParam == 'Y'));
    default:
        return false;
    }
}

bool WidenByCaretEdit(ChangeWindow& window, CHARRANGE before, LONG lengthBefore, CHARRANGE after,
                      LONG lengthAfter) {
    // An edit at the caret replaces old [start, start + removed) by new [start, caret after).
    if (after.cpMin != after.cpMax || before.cpMin < 0 || before.cpMin > before.cpMax || after.cpMin < 0 ||
        before.cpMax > lengthBefore || after.cpMax > lengthAfter) {
        return false;
    }
    const LONG start = std::min(before.cpMin, after.cpMin);
    const LONG inserted = after.cpMin - start;
    const LONG removed = inserted - (lengthAfter - lengthBefore);
    if (removed < 0 || start + removed > lengthBefore || start + removed < before.cpMax) {
        return false;
    }
    window.from = std::min(window.from, start);
    window.tail = std::min(window.tail, lengthBefore - (start + removed));
    return true;
}

void TextPanel::RecordMatchesMemo() {
    recordCurrent = true;
    changeTracked = true;
    trackedLength = static_cast<LONG>(MemoTextLength(false));
    changeFrom = trackedLength;
    changeTail = trackedLength;
}

LRESULT TextPanel::CaretEditMessage(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) {
    // The edit's place serves the scroll state too, so it is taken whether or not the record's
    // changes are being tracked.
    CHARRANGE before{};
    AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&before));
    const LONG lengthBefore = static_cast<LONG>(MemoTextLength(false));
    if (changeTracked && lengthBefore != trackedLength) {
        changeTracked = false; // changed behind the tracking's back
    }
    const unsigned changes = memoChanges;
    inCaretEdit = true;
    const LRESULT result = MemoProc(memo, message, wParam, lParam);
    inCaretEdit = false;
    if (changes != memoChanges) {
        CHARRANGE after{};
        AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
        const LONG lengthAfter = static_cast<LONG>(MemoTextLength(false));
        ChangeWindow edit{lengthBefore, lengthBefore};
        const bool atCaret = WidenByCaretEdit(edit, before, lengthBefore, after, lengthAfter);
        memoEditStart = atCaret && after.cpMin - edit.from <= 1 ? edit.from : -1;
        ChangeWindow window{changeFrom, changeTail};
        if (changeTracked && atCaret && WidenByCaretEdit(window, before, lengthBefore, after, lengthAfter)) {
            changeFrom = window.from;
            changeTail = window.tail;
            trackedLength = lengthAfter;
        } else {
            changeTracked = false;
        }
    }
    return result;
}

bool TextPanel::SpliceChangesIntoRecord() {
    if (!changeTracked || memoEdit == nullptr) {
        return false;
    }
    const LONG length = static_cast<LONG>(MemoTextLength(false));
    if (length != trackedLength) {
        return false;
    }
    const LONG from = std::clamp<LONG>(changeFrom, 0, length);
    const LONG tail = std::clamp<LONG>(changeTail, 0, length - from);
    std::wstring piece;
    if (!ReadMemoRange(static_cast<size_t>(from), static_cast<size_t>(length - tail), piece) ||
        !SpliceCrLf(host->record->textContent, static_cast<size_t>(from), static_cast<size_t>(tail), piece)) {
        return false;
    }
    recordIndex.KeepBefore(static_cast<size_t>(from));
    // The record's length against the control's own count: a mismatch means it is out of step.
    return MemoTextLength(true) == static_cast<LRESULT>(host->record->textContent.size());
}
