#pragma once
// What the memo's scroll strip shows (the first visible line, the line count, the lines of a page)
// and which of it must be asked of the control again. Asking a long memo for its line count or its
// first visible line walks its lines, so the count is asked again only after a change of the text or
// of the wrapping, and the first line only when the scroll position moved or the text changed, and
// not even then after a caret edit of one character that the caller finds well below the top.
// An update asked for while the memo handles a message waits until the outermost one returns.
#include <windows.h>

class MemoScrollState {
  public:
    // What the strip draws; -1 until measured.
    int FirstLine() const { return firstLine_; }
    int LineCount() const { return lineCount_; }
    int PageLines() const { return pageLines_; }

    // The text changed: the count and the first line are asked again.
    void TextChanged() {
        countStale_ = true;
        firstStale_ = true;
    }
    // The wrapping changed (a size, a font, a new text): no edit vouches for the first line either.
    void LinesChanged() {
        TextChanged();
        layoutChanged_ = true;
    }
    // The next update asks for the first line, wherever the position stands.
    void ForgetFirstLine() { firstLine_ = -1; }
    // The text's last change was a caret edit that began at `from` and inserted at most one
    // character; -1 for any other change.
    void CaretEditAt(LONG from) { editStart_ = from; }

    // Around each message of the memo.
    void EnterMessage() { ++messageDepth_; }
    // True when the outermost message returns and an update was put off inside it.
    bool LeaveMessage();
    // True while a message of the memo runs: the update is then put off until it returns.
    bool PutOffUpdate();
    bool InMessage() const { return messageDepth_ > 0; }

    // The first line as measured still holds at the scroll position `originY` without asking: the
    // text did not change and the position did not move.
    bool FirstLineStands(LONG originY) const;
    // The text changed, but only by a one-character caret edit, with the wrapping and the position as
    // they were: the caller decides from the caret's place whether the first line stands.
    bool EditMayKeepFirstLine(LONG originY) const;
    bool FirstLineStale() const { return firstStale_; }
    bool CountStands() const { return !countStale_ && lineCount_ >= 0; }

    // A measurement at the scroll position `originY`: the state is current again. True when what the
    // strip draws changed.
    bool Measured(LONG originY, int first, int count, int page);

  private:
    int firstLine_ = -1;
    int lineCount_ = -1;
    int pageLines_ = -1;
    bool countStale_ = true;
    bool firstStale_ = true;
    LONG editStart_ = -1;
    bool layoutChanged_ = false;
    LONG scrollY_ = -1;
    int messageDepth_ = 0;
    bool pending_ = false;
};
