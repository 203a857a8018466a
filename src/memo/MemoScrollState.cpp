/*
 * Decides what an update may reuse: changes mark values stale, these checks weigh that against the
 * last measured position, and Measured starts the next round.
 */
#include "memo/MemoScrollState.h"

bool MemoScrollState::LeaveMessage() {
    // The decrement comes first so it runs on every call; with an update pending at depth 2, the
    // inner call returns false, the outer true.
    if (--messageDepth_ > 0 || !pending_) {
        return false;
    }
    pending_ = false;
    return true;
}

bool MemoScrollState::PutOffUpdate() {
    if (messageDepth_ == 0) {
        return false;
    }
    pending_ = true;
    return true;
}

bool MemoScrollState::FirstLineStands(LONG originY) const {
    return !firstStale_ && originY == scrollY_ && firstLine_ >= 0;
}

bool MemoScrollState::EditMayKeepFirstLine(LONG originY) const {
    return firstStale_ && editStart_ >= 0 && !layoutChanged_ && firstLine_ >= 0 && originY == scrollY_;
}

bool MemoScrollState::Measured(LONG originY, int first, int count, int page) {
    // Cleared even when the numbers come out equal, or an old caret edit would vouch for a later
    // change.
    editStart_ = -1;
    layoutChanged_ = false;
    scrollY_ = originY;
    firstStale_ = false;
    countStale_ = false;
    if (first == firstLine_ && count == lineCount_ && page == pageLines_) {
        return false;
    }
    firstLine_ = first;
    lineCount_ = count;
    pageLines_ = page;
    return true;
}
