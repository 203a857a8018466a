#pragma once
// Where the keyboard focus stands in a text card: whether the memo has it, followed from the memo's
// own WM_SETFOCUS and WM_KILLFOCUS so that the scroll update need not ask the system on every key;
// and the child that had it when the card was left, given back when the card is activated again.
#include <windows.h>

class TextPanelFocus {
  public:
    bool MemoFocused() const { return memoFocused_; }
    // A WM_SETFOCUS or WM_KILLFOCUS of the memo; other messages change nothing.
    void MemoMessage(UINT message) {
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
            memoFocused_ = message == WM_SETFOCUS;
        }
    }
    void Remember(HWND focus) { saved_ = focus; }
    // The remembered child while it is still a visible child of `card`, else null.
    HWND ToRestore(HWND card) const {
        return saved_ != nullptr && IsChild(card, saved_) && IsWindowVisible(saved_) ? saved_ : nullptr;
    }

  private:
    bool memoFocused_ = false;
    HWND saved_ = nullptr;
};
