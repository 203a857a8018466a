// Putting the record's text into the memo. A long memo goes in a block at a time, at its end, the
// way the rich edit takes text fastest (Wine's takes 10 MB in one piece in minutes, in blocks of
// 64 K characters in seconds): the first block before the card's first paint, the rest on a timer
// whose messages come only when no input, paint or posted message waits, so the other cards and the
// user's input go first. Meanwhile the record keeps all of the text, nothing is read back from the
// control, and the control refuses edits; a key in the memo, the filter or a line to show puts the
// rest in at once.
#include "memo/TextPanel.h"

#include "memo/MemoText.h"

#include <richedit.h>

namespace {
// Enough for the first screen of any card, and short enough to hold back no card.
constexpr size_t kFirstBlockChars = 16384;
constexpr size_t kBlockChars = 65536;
// A step on the timer puts blocks in for about this long; everything else goes between two steps.
constexpr ULONGLONG kStepBudgetMs = 30;
} // namespace

void TextPanel::LoadContent() {
    if (memoEdit == nullptr) {
        return;
    }
    recordIndex.Clear();
    changeTracker.Lost();
    recordCurrent = false;
    // The loading is no edit of the user's: nothing notifies of it.
    MemoDefault(memoEdit, EM_SETEVENTMASK, 0, 0);
    loadedUpTo = 0;
    suppressChange = true;
    InsertLoadBlock(kFirstBlockChars);
    // A card opens at the start of its memo; the control leaves the caret after the loaded text.
    CHARRANGE start{0, 0};
    MemoDefault(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    MemoDefault(memoEdit, EM_SCROLLCARET, 0, 0);
    suppressChange = false;
    if (loadedUpTo < host->record->textContent.size()) {
        loading = true;
        MemoDefault(memoEdit, EM_SETREADONLY, TRUE, 0);
        SetTimer(host->window, kMemoLoadTimerId, USER_TIMER_MINIMUM, nullptr);
        memoLines.MarkStale();
        scroll.LinesChanged();
        scroll.ForgetFirstLine();
        UpdateMemoScrollState();
        return;
    }
    EndLoad();
}

void TextPanel::InsertLoadBlock(size_t size) {
    const std::wstring& text = host->record->textContent;
    const size_t end = LoadBlockEnd(text, loadedUpTo, size);
    if (end > loadedUpTo) {
        const std::wstring block = text.substr(loadedUpTo, end - loadedUpTo);
        CHARRANGE atEnd{-1, -1};
        MemoDefault(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&atEnd));
        MemoDefault(memoEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.c_str()));
    }
    loadedUpTo = end;
}

void TextPanel::ContinueLoad() {
    if (!loading || memoEdit == nullptr) {
        KillTimer(host->window, kMemoLoadTimerId);
        return;
    }
    LoadStep(kStepBudgetMs);
}

void TextPanel::FinishLoad() {
    if (loading && memoEdit != nullptr) {
        LoadStep(0);
    }
}

void TextPanel::LoadStep(ULONGLONG budgetMs) {
    // The blocks go in with the selection at the end, which scrolls the view there; the user's
    // selection and view come back after them, unseen (where the first character sits tells the view
    // in full 32 bits, which EM_GETSCROLLPOS does not). Turning the control's own scrolling off for
    // the load instead (EM_SETOPTIONS) made Wine's control slower to its first paint and through the
    // load than these scrolls do. Only when the loaded end lies in view can the blocks show.
    CHARRANGE selection{};
    AskMemo(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const POINTL origin = MemoOrigin();
    POINTL loadedEnd{};
    AskMemo(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&loadedEnd), MemoTextLength(false));
    RECT client{};
    GetClientRect(memoEdit, &client);
    const bool endInView = loadedEnd.y < client.bottom;
    // Turning the redraw back on shows a window, so a hidden memo is left as it is.
    const bool shown = (GetWindowLongPtrW(memoEdit, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown) {
        MemoDefault(memoEdit, WM_SETREDRAW, FALSE, 0);
    }
    suppressChange = true;
    const size_t size = host->record->textContent.size();
    const ULONGLONG start = GetTickCount64();
    do {
        InsertLoadBlock(kBlockChars);
    } while (loadedUpTo < size && (budgetMs == 0 || GetTickCount64() - start < budgetMs));
    MemoDefault(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    RestoreMemoView(origin);
    suppressChange = false;
    if (shown) {
        MemoDefault(memoEdit, WM_SETREDRAW, TRUE, 0);
        if (endInView) {
            InvalidateRect(memoEdit, nullptr, FALSE);
        }
    }
    if (loadedUpTo >= size) {
        EndLoad();
        return;
    }
    scroll.LinesChanged();
    UpdateMemoScrollState();
}

POINTL TextPanel::MemoOrigin() const {
    POINTL origin{};
    AskMemo(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&origin), 0);
    return origin;
}

void TextPanel::RestoreMemoView(POINTL origin) {
    const POINTL now = MemoOrigin();
    if (now.x != origin.x || now.y != origin.y) {
        POINT view{-origin.x, -origin.y};
        MemoDefault(memoEdit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    }
}

void TextPanel::EndLoad() {
    if (loading) {
        MemoDefault(memoEdit, EM_SETREADONLY, FALSE, 0);
    }
    loading = false;
    if (host->window != nullptr) {
        KillTimer(host->window, kMemoLoadTimerId);
    }
    // The loaded text is where undo stops.
    MemoDefault(memoEdit, EM_EMPTYUNDOBUFFER, 0, 0);
    MemoDefault(memoEdit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    // A text with other line ends (or characters the control treats as such) reads back otherwise, and
    // the record keeps it as it is until the first edit, which is then read in full.
    changeTracker.Lost();
    recordCurrent = false;
    const std::wstring& loaded = host->record->textContent;
    if (ReadsBackUnchanged(loaded) && MemoTextLength(true) == static_cast<LRESULT>(loaded.size())) {
        RecordMatchesMemo();
    }
    memoLines.MarkStale();
    scroll.LinesChanged();
    scroll.ForgetFirstLine();
    UpdateMemoScrollState();
}
