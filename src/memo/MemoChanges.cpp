// Keeping the record's copy of a long memo in step without reading all of it: every message that
// edits at the caret is measured, an edit the control's counts vouch for widens a window of changed
// characters, and timer 1 reads that window alone. Whatever else changes the memo makes the next
// flush read all of it.
#include "memo/MemoChanges.h"

#include "memo/MemoText.h"
#include "memo/TextPanel.h"

#include <richedit.h>

#include <algorithm>

ModifierKeys ReadModifierKeys() {
    BYTE state[256]{};
    if (GetKeyboardState(state) == FALSE) {
        return ModifierKeys{GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0, GetKeyState(VK_SHIFT) < 0};
    }
    return ModifierKeys{(state[VK_CONTROL] & 0x80) != 0, (state[VK_MENU] & 0x80) != 0,
                        (state[VK_SHIFT] & 0x80) != 0};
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

bool MayChangeText(UINT message) {
    switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_SETTEXTEX:
    case EM_STREAMIN:
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_PASTE:
    case EM_PASTESPECIAL:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REDO:
        return true;
    default:
        return false;
    }
}

CaretEditKind CaretEditKindOf(UINT message, WPARAM wParam, ModifierKeys keys) {
    switch (message) {
    case WM_CHAR:
        if (wParam == VK_BACK) {
            return CaretEditKind::DeleteBackward;
        }
        if (wParam == 0x7F) {
            return CaretEditKind::Unvouched; // Ctrl+Backspace's character: a word, or the character itself
        }
        return wParam >= 0xDC00 && wParam <= 0xDFFF ? CaretEditKind::TypedPairEnd
                                                    : CaretEditKind::TypedCharacter;
    case WM_CUT:
    case WM_CLEAR:
        return CaretEditKind::RemoveSelection;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_BACK:
            return CaretEditKind::DeleteBackward;
        case VK_DELETE:
            // Shift+Delete cuts the selection; without one it deletes forward or does nothing.
            return CaretEditKind::DeleteForward;
        case VK_RETURN:
        case VK_TAB:
            return CaretEditKind::TypedCharacter;
        case 'X':
            return keys.ctrl ? CaretEditKind::RemoveSelection : CaretEditKind::Unvouched;
        default:
            // Letters reach the text as characters, caret keys change none; a key that edits all the
            // same (Ctrl+V, Shift+Insert) is a paste or a shortcut of the control's.
            return CaretEditKind::Unvouched;
        }
    default:
        return CaretEditKind::Unvouched; // WM_PASTE, EM_PASTESPECIAL
    }
}

std::optional<CaretEdit> VouchedCaretEdit(CaretEditKind kind, CHARRANGE before, LONG lengthBefore,
                                          CHARRANGE after, LONG lengthAfter) {
    const LONG start = before.cpMin;
    const LONG selected = before.cpMax - before.cpMin;
    const LONG caret = after.cpMin;
    if (start < 0 || selected < 0 || before.cpMax > lengthBefore || lengthAfter < 0 || after.cpMax != caret ||
        caret < 0 || caret > lengthAfter) {
        return std::nullopt;
    }
    const LONG grown = lengthAfter - lengthBefore;
    switch (kind) {
    case CaretEditKind::TypedCharacter:
    case CaretEditKind::TypedPairEnd: {
        const LONG inserted = caret - start;
        const LONG most = kind == CaretEditKind::TypedPairEnd ? 2 : 1;
        const LONG removed = inserted - grown;
        if (inserted < 1 || inserted > most) {
            return std::nullopt;
        }
        // Over a selection exactly the selection goes; without one, overwriting takes what it types over.
        const bool fits = selected > 0
                              ? removed == selected
                              : removed >= 0 && removed <= inserted && start + removed <= lengthBefore;
        return fits ? std::optional<CaretEdit>(CaretEdit{start, removed, inserted}) : std::nullopt;
    }
    case CaretEditKind::DeleteBackward:
    case CaretEditKind::DeleteForward:
    case CaretEditKind::RemoveSelection: {
        const LONG removed = -grown;
        if (selected > 0) {
            return removed == selected && caret == start
                       ? std::optional<CaretEdit>(CaretEdit{start, removed, 0})
                       : std::nullopt;
        }
        if (removed < 1 || kind == CaretEditKind::RemoveSelection) {
            return std::nullopt;
        }
        if (kind == CaretEditKind::DeleteBackward) {
            return removed <= start && caret == start - removed
                       ? std::optional<CaretEdit>(CaretEdit{caret, removed, 0})
                       : std::nullopt;
        }
        return start + removed <= lengthBefore && caret == start
                   ? std::optional<CaretEdit>(CaretEdit{start, removed, 0})
                   : std::nullopt;
    }
    case CaretEditKind::Unvouched:
        break;
    }
    return std::nullopt;
}

void MemoChangeTracker::Matched(LONG length) {
    tracked_ = length >= 0;
    length_ = length;
    edited_ = false;
}

void MemoChangeTracker::Edited(const std::optional<CaretEdit>& edit, LONG lengthBefore, LONG lengthAfter) {
    if (!tracked_) {
        return;
    }
    if (!edit || lengthBefore != length_ || edit->from < 0 || edit->removed < 0 || edit->inserted < 0 ||
        edit->from + edit->removed > lengthBefore ||
        lengthAfter != lengthBefore - edit->removed + edit->inserted) {
        tracked_ = false;
        return;
    }
    // What follows the edit is as it was, so the tail keeps its count; the window grows to the edit.
    const LONG after = lengthBefore - (edit->from + edit->removed);
    window_.from = edited_ ? std::min(window_.from, edit->from) : edit->from;
    window_.tail = edited_ ? std::min(window_.tail, after) : after;
    edited_ = true;
    length_ = lengthAfter;
}

std::optional<ChangeWindow> MemoChangeTracker::WindowFor(LONG length) const {
    if (!tracked_ || length != length_) {
        return std::nullopt;
    }
    return edited_ ? window_ : ChangeWindow{length, 0};
}

void TextPanel::RecordMatchesMemo() {
    recordCurrent = true;
    changeTracker.Matched(static_cast<LONG>(MemoTextLength(false)));
}

LRESULT TextPanel::CaretEditMessage(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) {
    // The edit's place serves the scroll state too, so it is taken whether or not the record's
    // changes are being tracked.
    CHARRANGE before{};
    AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&before));
    const LONG lengthBefore = static_cast<LONG>(MemoTextLength(false));
    if (changeTracker.Tracked() && lengthBefore != changeTracker.Length()) {
        changeTracker.Lost(); // changed behind the tracking's back
    }
    const unsigned changes = memoChanges;
    inCaretEdit = true;
    foreignEdit = false;
    const LRESULT result = MemoProc(memo, message, wParam, lParam);
    inCaretEdit = false;
    if (changes != memoChanges || foreignEdit) {
        CHARRANGE after{};
        AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
        const LONG lengthAfter = static_cast<LONG>(MemoTextLength(false));
        // A message that changed the text inside this one (a paste the panel sent, another program's
        // edit served meanwhile) leaves counts no single edit accounts for.
        const std::optional<CaretEdit> edit =
            foreignEdit ? std::nullopt
                        : VouchedCaretEdit(CaretEditKindOf(message, wParam, memoKeys), before, lengthBefore,
                                           after, lengthAfter);
        scroll.CaretEditAt(edit && edit->inserted <= 1 ? edit->from : -1);
        changeTracker.Edited(edit, lengthBefore, lengthAfter);
    }
    return result;
}

bool TextPanel::SpliceChangesIntoRecord() {
    if (memoEdit == nullptr) {
        return false;
    }
    const LONG length = static_cast<LONG>(MemoTextLength(false));
    const std::optional<ChangeWindow> window = changeTracker.WindowFor(length);
    if (!window) {
        return false;
    }
    std::wstring piece;
    if (!ReadMemoRange(static_cast<size_t>(window->from), static_cast<size_t>(length - window->tail),
                       piece) ||
        !SpliceCrLf(host->record->textContent.Edit(), static_cast<size_t>(window->from),
                    static_cast<size_t>(window->tail), piece)) {
        return false;
    }
    recordIndex.KeepBefore(static_cast<size_t>(window->from));
    // The record's length against the control's own count: a mismatch means it is out of step.
    return MemoTextLength(true) == static_cast<LRESULT>(host->record->textContent.size());
}
