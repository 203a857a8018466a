// The record's memo was replaced from elsewhere (another PC's edit came in through the sync folder):
// the running memo shows the new text without being made again. Where the two texts differ in a
// stretch of moderate size, only that stretch is replaced, with the caret and the view kept; any
// other change, or a memo not in step with its record, loads the new text whole the way a card's
// first load does. Either way the record and the memo are the same text afterwards, so the next
// flush finds no edit of the user's in it.
#include "memo/TextPanel.h"

#include "memo/MemoText.h"
#include "settings/SizeLimits.h"

#include <richedit.h>

namespace {
// A longer stretch goes in block by block instead, as a load does, which the message loop can break.
constexpr size_t kLongestSplice = 65536;
} // namespace

void TextPanel::ContentReplaced(const CardRecord& before) {
    const SharedText& text = host->record->textContent;
    if (memoEdit == nullptr || text.SharesWith(before.textContent) || text == before.textContent) {
        return;
    }
    // The memo may need to hold more than it was limited to.
    SendMessageW(memoEdit, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(MemoTextLimit(text.size())));
    // Only a memo whose every character is the record's can take the difference of the two records.
    const bool inStep = !loading && !memoDirty && recordCurrent &&
                        MemoTextLength(true) == static_cast<LRESULT>(before.textContent.size());
    std::optional<MemoSplice> splice;
    if (inStep) {
        splice = SpliceBetween(before.textContent, text);
    }
    if (!splice || splice->piece.size() > kLongestSplice || !PutSplice(*splice)) {
        ReloadContent();
    }
    memoLines.MarkStale();
    if (filterEdit != nullptr && GetWindowTextLengthW(filterEdit) > 0) {
        RebuildLineList();
    }
}

bool TextPanel::PutSplice(const MemoSplice& splice) {
    CHARRANGE selection{};
    AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const POINTL origin = MemoOrigin();
    const bool shown = (GetWindowLongPtrW(memoEdit, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown) {
        MemoDefault(memoEdit, WM_SETREDRAW, FALSE, 0);
    }
    suppressChange = true;
    CHARRANGE range{static_cast<LONG>(splice.from), static_cast<LONG>(splice.from + splice.removed)};
    MemoDefault(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    MemoDefault(memoEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(splice.piece.c_str()));
    CHARRANGE moved{static_cast<LONG>(splice.Moved(static_cast<size_t>(selection.cpMin))),
                    static_cast<LONG>(splice.Moved(static_cast<size_t>(selection.cpMax)))};
    MemoDefault(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&moved));
    RestoreMemoView(origin);
    // Undo stops at the new text: what came from elsewhere is no edit to take back here.
    MemoDefault(memoEdit, EM_EMPTYUNDOBUFFER, 0, 0);
    suppressChange = false;
    if (shown) {
        MemoDefault(memoEdit, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(memoEdit, nullptr, FALSE);
    }
    // The record's length against the control's own count: a mismatch means the memo is out of step.
    if (MemoTextLength(true) != static_cast<LRESULT>(host->record->textContent.size())) {
        return false;
    }
    recordIndex.KeepBefore(splice.from);
    RecordMatchesMemo();
    scroll.LinesChanged();
    scroll.ForgetFirstLine();
    UpdateMemoScrollState();
    return true;
}

void TextPanel::ReloadContent() {
    if (host->window != nullptr) {
        KillTimer(host->window, kMemoTimerId);
        KillTimer(host->window, kMemoLoadTimerId);
    }
    suppressChange = true;
    if (loading) {
        MemoDefault(memoEdit, EM_SETREADONLY, FALSE, 0);
        loading = false;
    }
    MemoDefault(memoEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    suppressChange = false;
    memoDirty = false;
    LoadContent();
}
