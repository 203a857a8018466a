#pragma once
// Which memo messages edit at the caret, what each may do to the text, and the window of characters
// in which a memo may differ from the record's copy while every change since the two were last the
// same is an edit the control's own counts vouch for.
#include <windows.h>
#include <richedit.h>

#include <optional>

// Ctrl, Alt and Shift as the thread saw them with the key message being handled.
struct ModifierKeys {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};
// All three with one question to the system (each is a server round trip under Wine).
ModifierKeys ReadModifierKeys();

// The messages whose selection and length before and after are taken. `keys` count for WM_KEYDOWN only.
bool IsCaretEdit(UINT message, WPARAM wParam, ModifierKeys keys);

// Messages that may change the text of a rich edit by themselves, whether or not it notifies: when
// one comes other than as a measured caret edit (from another program, or inside a measured one),
// no count vouches for what it did.
bool MayChangeText(UINT message);

// What a caret edit may do to the text. A splice trusts only the first four, and only with the counts
// that edit leaves; a message that may paste, undo or redo changes text no count can vouch for (Wine's
// plain-text rich edit replaces the whole text on a paste, Windows inserts at the caret).
enum class CaretEditKind {
    TypedCharacter,  // one character in place of the selection, or over the next one when overwriting
    TypedPairEnd,    // the same, or the whole surrogate pair when the control held back its first half
    DeleteBackward,  // the selection, or characters before the caret (one, a pair, a word)
    DeleteForward,   // the selection, or characters after the caret
    RemoveSelection, // exactly the selection (cut, clear)
    Unvouched,       // anything: the next flush reads the whole memo
};
// The kind of a message for which IsCaretEdit holds.
CaretEditKind CaretEditKindOf(UINT message, WPARAM wParam, ModifierKeys keys);

// One edit in the control's indices: the characters [from, from + removed) before it are
// [from, from + inserted) after it, and all others are as they were.
struct CaretEdit {
    LONG from = 0;
    LONG removed = 0;
    LONG inserted = 0;
};
// The edit a message of `kind` made, from the selection and length the control reported before and
// after it, when those are exactly what such an edit leaves (old length - removed + inserted = new
// length, the caret alone where the insertion ends); empty otherwise.
std::optional<CaretEdit> VouchedCaretEdit(CaretEditKind kind, CHARRANGE before, LONG lengthBefore,
                                          CHARRANGE after, LONG lengthAfter);

// The window of a memo's changed characters, in the memo's own indices: [from, length - tail).
struct ChangeWindow {
    LONG from = 0;
    LONG tail = 0;
};

// The record's copy of the memo against the memo. While tracked, the memo has Length() characters and
// the record equals it, or, once edited, equals it outside one window: 0 <= from <= length - tail,
// tail >= 0. Every change that is not a vouched edit of a memo of exactly the tracked length loses the
// tracking, and the next flush reads all of the memo.
class MemoChangeTracker {
  public:
    // The record is the memo's text, which has `length` characters in the control's count.
    void Matched(LONG length);
    // The memo changed in a way no count vouches for.
    void Lost() { tracked_ = false; }
    // A caret edit between two counts of the memo's length, vouched for or not.
    void Edited(const std::optional<CaretEdit>& edit, LONG lengthBefore, LONG lengthAfter);
    bool Tracked() const { return tracked_; }
    LONG Length() const { return length_; }
    // The characters to read into the record from a memo of `length` characters; empty when the
    // whole memo must be read (not tracked, or the memo is not the length the tracking holds).
    std::optional<ChangeWindow> WindowFor(LONG length) const;

  private:
    bool tracked_ = false;
    bool edited_ = false;
    LONG length_ = 0;
    ChangeWindow window_;
};
