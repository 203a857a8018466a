// The text panel's children: creating and placing them, keeping the memo's text in the record, and
// the memo's own scroll thumb.
#include "memo/TextPanel.h"

#include "draw/ProgramModule.h"
#include "draw/FontSet.h"
#include "memo/LineListView.h"
#include "memo/MemoChanges.h"
#include "memo/MemoLayout.h"
#include "memo/MemoText.h"
#include "settings/Settings.h"
#include "settings/SizeLimits.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int kFilterId = 101;
constexpr int kMemoId = 102;
constexpr UINT_PTR kFilterSubclassId = 1;
constexpr UINT kMemoTimerMs = 500;
// While changes keep coming, the record is brought up to date this long after the first of them at
// the latest, so that with the save's own delay the file is never more than 2 s behind the typing.
constexpr ULONGLONG kMemoLongestWaitMs = 2000 - kSaveDelayMs;
constexpr UINT kUnicodeCodePage = 1200;

// The subclass ends with its window; the panel forgets the handle at the same moment.
LRESULT CALLBACK FilterSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    auto* panel = reinterpret_cast<TextPanel*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, FilterSubclass, kFilterSubclassId);
        if (panel->filterEdit == window) {
            panel->filterEdit = nullptr;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return panel->FilterProc(window, message, wParam, lParam);
}

// The memo's window procedure, set over the rich edit's own one, with the panel in GWLP_USERDATA.
// Every message of the memo passes here, its paints and caret messages too; the common controls'
// subclass chain finds itself through window property look-ups on each message, which under Wine
// are server round trips and cost a keystroke in a small memo more than the rich edit's own work.
LRESULT CALLBACK MemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* panel = reinterpret_cast<TextPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel == nullptr || panel->memoOwnProc == nullptr) {
        return CallWindowProcW(reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC)), window,
                               message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        const WNDPROC own = panel->memoOwnProc;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (panel->memoEdit == window) {
            panel->memoEdit = nullptr;
        }
        return CallWindowProcW(own, window, message, wParam, lParam);
    }
    // A key or an edit of the memo's own finds all of the text in it.
    if (panel->loading && (message == WM_KEYDOWN || MayChangeText(message))) {
        panel->FinishLoad();
    }
    if (message == WM_KEYDOWN) {
        panel->memoKeys = ReadModifierKeys();
    }
    const bool measured = !panel->scroll.InMessage() && IsCaretEdit(message, wParam, panel->memoKeys);
    panel->scroll.EnterMessage();
    const LRESULT result = measured ? panel->CaretEditMessage(window, message, wParam, lParam)
                                    : panel->MemoProc(window, message, wParam, lParam);
    if (!measured && MayChangeText(message)) {
        panel->TextChangedUnseen();
    }
    if (panel->scroll.LeaveMessage()) {
        panel->UpdateMemoScrollState();
    }
    return result;
}

// The memo has one font, so every display line is as high as that font at the card's DPI.
int MemoLineHeight(int dpi) {
    static std::vector<std::pair<int, int>> heights; // dpi, height
    for (const auto& [known, height] : heights) {
        if (known == dpi) {
            return height;
        }
    }
    const WindowDc dc(nullptr);
    const SelectedObject font(dc.get(), FontSetForDpi(dpi).memoFont);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc.get(), &metrics) == FALSE) {
        return 1; // not kept: the next call asks again
    }
    const int height = std::max(1, static_cast<int>(metrics.tmHeight));
    heights.emplace_back(dpi, height);
    return height;
}

// The rich-edit library stays loaded for the rest of the process once the first memo needs it.
void LoadRichEditLibrary() {
    static const HMODULE library = LoadLibraryW(L"Msftedit.dll");
    (void)library;
}

SIZE ClientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}
} // namespace

void TextPanel::CreateContent() {
    LoadRichEditLibrary();
    const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

    filterEdit =
        CreateWindowExW(0, L"EDIT", L"", childStyle | ES_AUTOHSCROLL, 0, 0, 10, 10, host->window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFilterId)), AppInstance(), nullptr);
    if (filterEdit != nullptr) {
        SendMessageW(filterEdit, EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(L"行を絞り込み（ESC でクリア）"));
        SetWindowSubclass(filterEdit, FilterSubclass, kFilterSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }

    memoEdit = CreateWindowExW(
        0, L"RICHEDIT50W", L"", childStyle | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 10, 10,
        host->window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), AppInstance(), nullptr);
    if (memoEdit != nullptr) {
        SendMessageW(memoEdit, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
        SendMessageW(memoEdit, EM_SETUNDOLIMIT, 200, 0);
        SendMessageW(memoEdit, EM_EXLIMITTEXT, 0,
                     static_cast<LPARAM>(MemoTextLimit(host->record->textContent.size())));
        SendMessageW(memoEdit, EM_SETTARGETDEVICE, 0, 0);
        SendMessageW(memoEdit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        memoOwnProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(memoEdit, GWLP_WNDPROC));
        SetWindowLongPtrW(memoEdit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(memoEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MemoWindowProc));
    }

    lineList = CreateLineList(host->window);

    if (memoEdit != nullptr) {
        SendMessageW(memoEdit, WM_SETFONT,
                     reinterpret_cast<WPARAM>(FontSetForDpi(static_cast<int>(host->dpi)).memoFont), FALSE);
    }
    memoLines.MarkStale();
}

void TextPanel::Layout() {
    const SIZE size = ClientSizeOf(host->window);
    const MemoPanelLayout layout = ComputeMemoPanelLayout(size.cx, size.cy, static_cast<int>(host->dpi));
    const auto place = [](HWND child, const RECT& r) {
        if (child != nullptr) {
            MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
    };
    place(filterEdit, layout.filter);
    place(memoEdit, layout.memo);
    place(lineList, layout.list);
    scroll.LinesChanged();
    scroll.ForgetFirstLine();
    UpdateMemoScrollState();
}

LRESULT TextPanel::AskMemo(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (memoEdit == nullptr) {
        return 0;
    }
    return memoOwnProc != nullptr ? CallWindowProcW(memoOwnProc, memoEdit, message, wParam, lParam)
                                  : SendMessageW(memoEdit, message, wParam, lParam);
}

LRESULT TextPanel::MemoDefault(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) const {
    return CallWindowProcW(memoOwnProc, memo, message, wParam, lParam);
}

std::wstring TextPanel::GetMemoText(bool crlf) const {
    std::wstring text;
    ReadMemoText(crlf, text);
    return text;
}

LRESULT TextPanel::MemoTextLength(bool crlf) const {
    if (memoEdit == nullptr) {
        return 0;
    }
    GETTEXTLENGTHEX length{static_cast<DWORD>(GTL_PRECISE | GTL_NUMCHARS | (crlf ? GTL_USECRLF : 0)),
                           kUnicodeCodePage};
    return AskMemo(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
}

bool TextPanel::ReadMemoRange(size_t from, size_t to, std::wstring& piece) const {
    piece.assign(to - from + 1, L'\0');
    if (memoEdit == nullptr) {
        return false;
    }
    TEXTRANGEW range{{static_cast<LONG>(from), static_cast<LONG>(to)}, piece.data()};
    const LRESULT got = AskMemo(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    piece.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(to - from))));
    return got == static_cast<LRESULT>(to - from);
}

void TextPanel::ReadMemoText(bool crlf, std::wstring& text) const {
    if (memoEdit == nullptr) {
        text.clear();
        return;
    }
    const LRESULT n = MemoTextLength(crlf);
    if (n < 1) {
        text.clear();
        return;
    }
    // A memo of megabytes: the buffer of the previous read is written over where it is large enough,
    // so no fresh pages are faulted in, zeroed and then overwritten. When it must grow, it grows with
    // room for the typing that usually follows, and without copying the old text along.
    const size_t needed = static_cast<size_t>(n) + 1;
    if (needed > text.capacity()) {
        text.clear();
        text.reserve(needed + needed / 8);
    }
    text.resize(needed);
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(needed * sizeof(wchar_t));
    get.flags = crlf ? GT_USECRLF : GT_DEFAULT;
    get.codepage = kUnicodeCodePage;
    const LRESULT copied =
        AskMemo(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, n)));
}

void TextPanel::FlushBeforeSave(FlushRead read) {
    // A memo still loading holds part of the record's text, which is all of the memo meanwhile.
    if (memoEdit == nullptr || loading) {
        return;
    }
    const bool everything = read == FlushRead::Everything;
    // A change that neither notified nor came by a message of the memo's still shows in the length.
    const bool missed = everything && !memoDirty && recordCurrent &&
                        MemoTextLength(true) != static_cast<LRESULT>(host->record->textContent.size());
    if (!memoDirty && !missed) {
        return;
    }
    if (host->window != nullptr) {
        KillTimer(host->window, kMemoTimerId);
    }
    if (everything || !recordCurrent) {
        if (everything || !SpliceChangesIntoRecord()) {
            ReadMemoText(true, host->record->textContent.Overwrite());
            recordIndex.Clear();
        }
        RecordMatchesMemo();
    }
    memoDirty = false;
    host->RequestSave();
}

void TextPanel::MemoTextChanged() {
    scroll.TextChanged();
    if (suppressChange) {
        return;
    }
    const ULONGLONG now = GetTickCount64();
    if (!memoDirty) {
        firstUnflushedChange = now;
    }
    memoDirty = true;
    recordCurrent = false;
    ++memoChanges;
    memoLines.MarkStale();
    const ULONGLONG waited = now - firstUnflushedChange;
    const ULONGLONG left = waited < kMemoLongestWaitMs ? kMemoLongestWaitMs - waited : 0;
    SetTimer(host->window, kMemoTimerId,
             static_cast<UINT>(std::clamp<ULONGLONG>(left, USER_TIMER_MINIMUM, kMemoTimerMs)), nullptr);
    UpdateMemoScrollState();
}

void TextPanel::TextChangedUnseen() {
    if (suppressChange || memoEdit == nullptr) {
        return;
    }
    foreignEdit = true;
    changeTracker.Lost();
    MemoTextChanged();
}

LRESULT TextPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_CHANGE) {
        if (LOWORD(wParam) == kMemoId && memoEdit != nullptr) {
            // A change that no caret edit accounts for (undo, a drop, a composition): the record is
            // read in full at the next flush.
            if (!inCaretEdit && !suppressChange) {
                changeTracker.Lost();
            }
            MemoTextChanged();
            return 0;
        }
        if (LOWORD(wParam) == kFilterId && filterEdit != nullptr) {
            RebuildLineList();
            return 0;
        }
    }
    return DefWindowProcW(host->window, WM_COMMAND, wParam, lParam);
}

LRESULT TextPanel::OnTimer(WPARAM wParam, LPARAM lParam) {
    if (wParam == kMemoTimerId) {
        // A timer message already queued when the timer was killed finds nothing to flush.
        FlushBeforeSave(FlushRead::Changes);
        KillTimer(host->window, kMemoTimerId);
        return 0;
    }
    if (wParam == kMemoLoadTimerId) {
        ContinueLoad();
        return 0;
    }
    return DefWindowProcW(host->window, WM_TIMER, wParam, lParam);
}

RECT TextPanel::MemoStripRect() const {
    const SIZE size = ClientSizeOf(host->window);
    return ComputeMemoPanelLayout(size.cx, size.cy, static_cast<int>(host->dpi)).strip;
}

ScrollGeometry TextPanel::MemoScrollGeometry() const {
    const SIZE size = ClientSizeOf(host->window);
    ScrollGeometry g;
    g.track = ComputeMemoPanelLayout(size.cx, size.cy, static_cast<int>(host->dpi)).track;
    g.total = std::max(0, scroll.LineCount());
    g.page = scroll.PageLines() > 0 ? scroll.PageLines() : 1;
    g.position = std::max(0, scroll.FirstLine());
    return g;
}

bool TextPanel::CaretLeavesFirstLine() const {
    // Rewrapping after an edit reaches back at most to the row before the edit's, and an edit of at
    // most one character begins at most a row above the caret. So a caret a few rows below the top
    // of an unscrolled memo leaves the rows above the top, and the first visible line, alone. The
    // caret's place is the system's; asking the control for a character's place walks the text.
    if (!focus.MemoFocused()) {
        return false;
    }
    POINT caret{};
    return GetCaretPos(&caret) != FALSE && caret.y >= 5 * MemoLineHeight(static_cast<int>(host->dpi));
}

void TextPanel::UpdateMemoScrollState() {
    if (host->window == nullptr || memoEdit == nullptr) {
        return;
    }
    if (scroll.PutOffUpdate()) {
        return; // done once the memo's message returns
    }
    // Where the text's first character sits tells the scroll position in full 32 bits, which
    // EM_GETSCROLLPOS does not for a long memo.
    POINTL origin{};
    AskMemo(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&origin), 0);
    const bool firstKept =
        scroll.FirstLineStands(origin.y) || (scroll.EditMayKeepFirstLine(origin.y) && CaretLeavesFirstLine());
    const int first =
        firstKept ? scroll.FirstLine() : static_cast<int>(AskMemo(EM_GETFIRSTVISIBLELINE, 0, 0));
    const int count =
        scroll.CountStands() ? scroll.LineCount() : static_cast<int>(AskMemo(EM_GETLINECOUNT, 0, 0));
    RECT client{};
    GetClientRect(memoEdit, &client);
    const int lineHeight = MemoLineHeight(static_cast<int>(host->dpi));
    const int page = std::max(1, static_cast<int>(client.bottom - client.top) / lineHeight);

    if (!scroll.Measured(origin.y, first, count, page)) {
        return;
    }
    const RECT stripRect = MemoStripRect();
    InvalidateRect(host->window, &stripRect, FALSE);
}

void TextPanel::MemoStripClick(int y) {
    const ScrollGeometry g = MemoScrollGeometry();
    const RECT thumb = ThumbRect(g, static_cast<int>(host->dpi));
    if (y < thumb.top) {
        SendMessageW(memoEdit, EM_SCROLL, SB_PAGEUP, 0);
        UpdateMemoScrollState();
    } else if (y >= thumb.bottom) {
        SendMessageW(memoEdit, EM_SCROLL, SB_PAGEDOWN, 0);
        UpdateMemoScrollState();
    } else {
        strip.Grab(y, g.position);
        SetCapture(host->window);
    }
}

void TextPanel::MemoStripDrag(int y) {
    const int target = strip.TargetLine(MemoScrollGeometry(), y, static_cast<int>(host->dpi));
    const int current = static_cast<int>(AskMemo(EM_GETFIRSTVISIBLELINE, 0, 0));
    if (target != current) {
        SendMessageW(memoEdit, EM_LINESCROLL, 0, target - current);
    }
    UpdateMemoScrollState();
}
