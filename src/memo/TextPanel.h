#pragma once
// The content of a text card: the filter box, the memo (a rich edit kept to plain text), the list
// of matching lines that replaces the memo while a filter is typed, the memo's own scroll strip and
// the timer that writes the memo into the record. The card drives it through the calls listed in
// face/PanelHost.h; the children notify the card window, which hands their messages on here.
#include "face/PanelHost.h"
#include "draw/Drawing.h"
#include "memo/MemoChanges.h"
#include "memo/MemoLines.h"
#include "memo/MemoScrollState.h"
#include "memo/MemoText.h"
#include "memo/PanelFocus.h"
#include "memo/StripDrag.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Timer of the card window that writes a changed memo into the record half a second after typing.
constexpr UINT_PTR kMemoTimerId = 1;
// Timer of the card window that puts the rest of a long memo into the control, a block at a time.
constexpr UINT_PTR kMemoLoadTimerId = 0x4D4C;

struct TextPanel {
    PanelHost* host = nullptr;
    HWND filterEdit = nullptr;
    HWND memoEdit = nullptr;
    HWND lineList = nullptr;
    bool memoDirty = false;
    // The record's textContent is the memo's text as it reads now with CR LF: the flush that follows
    // a read for the filter then has nothing left to read.
    bool recordCurrent = false;
    // When the first change since the record was last brought up to date came (GetTickCount64):
    // steady typing restarts the half-second timer with every key, but not beyond a bound.
    ULONGLONG firstUnflushedChange = 0;
    // The characters of the memo that may differ from the record, kept while every change since the
    // two were last the same was an edit at the caret that the control's counts vouch for. Timer 1
    // then reads only those and splices them in.
    MemoChangeTracker changeTracker;
    bool inCaretEdit = false;
    // A message that changes the text ran inside the caret edit being measured.
    bool foreignEdit = false;
    unsigned memoChanges = 0;
    // Where the control's indices stand in the record's text, as far as double clicks have needed it;
    // cleared wherever the record's text is replaced, and cut back to the changed index by a splice.
    CrLfIndex recordIndex;
    // A buffer for the CR LF form of the filter's read, which trades places with the record's text.
    std::wstring crlfScratch;
    bool suppressChange = false;
    // The memo's lines as the filter last read them and the matching ones, as views into that one
    // read: a keystroke that matches most of a long memo then costs one search per line and no copies.
    MemoLines memoLines;
    // What the memo's scroll strip shows and what of it must be asked again.
    MemoScrollState scroll;
    StripDrag strip;
    TextPanelFocus focus;
    // The rich edit's own window procedure, under the panel's (TextPanel.cpp). The panel's questions
    // to the memo go straight to it: they need none of the panel's handling.
    WNDPROC memoOwnProc = nullptr;
    // Ctrl and Alt with the memo's latest WM_KEYDOWN, read once for it.
    ModifierKeys memoKeys;
    // What the wheel turned short of a whole step.
    int wheelRemainder = 0;
    // While a long memo is still going into the control: how much of the record's text it holds.
    // The record keeps all of the text meanwhile and nothing is read back from the control.
    bool loading = false;
    size_t loadedUpTo = 0;

    // The card's calls (face/PanelHost.h). LoadContent puts the record's text into the memo: it comes
    // last, once the memo has its colours, fonts and size, because the rich edit wraps and formats
    // the text as it goes in, and doing that again for a long memo costs seconds.
    void CreateContent();
    void LoadContent();
    // The rest of a long memo (MemoLoad.cpp): a step of blocks on the load timer, or all that is left
    // at once, when the whole memo is needed now (a key in the memo, the filter, a line to show).
    void ContinueLoad();
    void FinishLoad();
    bool Loading() const { return loading; }
    // The next block of the record's text at the end of the memo, with nothing told of it.
    void InsertLoadBlock(size_t size);
    // Blocks for about `budgetMs` (0: all that is left), with what the user sees of the memo kept.
    void LoadStep(ULONGLONG budgetMs);
    void EndLoad();
    // Where the memo's first character sits: its view in full 32 bits, which EM_GETSCROLLPOS is not.
    POINTL MemoOrigin() const;
    // Scrolls the memo back to the view of an earlier MemoOrigin, when it moved meanwhile.
    void RestoreMemoView(POINTL origin);
    void ApplyColors();
    void ApplyFonts();
    // The record's memo was replaced from elsewhere, `before` what it held (MemoReplace.cpp): the
    // memo shows the new text, with the caret and view kept where only a stretch of it changed.
    void ContentReplaced(const CardRecord& before);
    // The new text in place of the old one's differing stretch; false when the memo did not come
    // out as the record (it is then loaded whole).
    bool PutSplice(const MemoSplice& splice);
    void ReloadContent();
    void DpiChanged() {}
    void Layout();
    void Paint(HDC dc, const RECT& update);
    bool DragTo(int x, int y);
    bool HoverAt(int x, int y);
    bool ClearHover();
    void LeftButtonDown(int x, int y, bool doubleClick);
    bool EndDrag();
    void CaptureLost();
    void RightButtonUp(int, int) {}
    LRESULT Wheel(WPARAM wParam, LPARAM lParam);
    LRESULT KeyDown(WPARAM wParam, LPARAM lParam);
    void RememberFocus(HWND child);
    void TakeFocus(PanelFocus reason);
    void FlushBeforeSave(FlushRead read);
    void Discard();
    void WillShow() {}
    bool OwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The memo's text and its scroll strip (TextPanel.cpp).
    // A question to the memo that changes nothing (selection, lengths, positions, lines, text),
    // answered by the rich edit itself without passing through the panel's window procedure.
    LRESULT AskMemo(UINT message, WPARAM wParam, LPARAM lParam) const;
    std::wstring GetMemoText(bool crlf) const;
    // GetMemoText into `text`, reusing its buffer (the record's copy of a long memo).
    void ReadMemoText(bool crlf, std::wstring& text) const;
    // The length GetMemoText(crlf) has, as the control counts it.
    LRESULT MemoTextLength(bool crlf) const;
    // The memo's characters [from, to) with its own line ends; false unless all of them came.
    bool ReadMemoRange(size_t from, size_t to, std::wstring& piece) const;

    // Keeping the record in step with the memo (MemoChanges.cpp).
    // The record's text has just become the memo's: changes are counted from here.
    void RecordMatchesMemo();
    // A memo message that edits at the caret, with the window of changed characters widened by it.
    LRESULT CaretEditMessage(HWND memo, UINT message, WPARAM wParam, LPARAM lParam);
    // The memo's text changed (its change notification): it goes into the record on timer 1.
    void MemoTextChanged();
    // A message that may have changed the text ran outside a measured caret edit (inside one, or
    // sent by another program): whether or not the control notified, the next flush reads it all.
    void TextChangedUnseen();
    // The record brought up to the memo from the changed characters alone; false when it must be read.
    bool SpliceChangesIntoRecord();
    void UpdateMemoScrollState();
    // The caret, after a one-character edit, lies far enough below the top to leave the first line.
    bool CaretLeavesFirstLine() const;
    RECT MemoStripRect() const;
    ScrollGeometry MemoScrollGeometry() const;
    void MemoStripClick(int y);
    void MemoStripDrag(int y);
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

    // Keyboard, mouse and menu of the memo and the filter box (MemoInput.cpp).
    LRESULT MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam);
    // The rich edit's own handling of a memo message.
    LRESULT MemoDefault(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT FilterProc(HWND filter, UINT message, WPARAM wParam, LPARAM lParam);
    void SelectLineAtPoint(int x, int y);
    // The line around the memo's character `c`, read from the memo itself around it.
    std::optional<TextSpan> LineSpanAroundFromMemo(std::ptrdiff_t c) const;
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    void ShowMemoMenu(POINT point);

    // The filter and the line list's requests (LineCommands.cpp).
    void RebuildLineList();
    void CopySelectedLine();
    // Clears the filter and selects line `line` of the memo (numbered as SplitLines numbers them),
    // with the memo focused and scrolled to it. The number comes from a copy of the text that may be
    // a moment old: when that line no longer reads `expected`, the nearest line that does is chosen.
    void ShowLine(size_t line, std::wstring_view expected);
    LRESULT OnLineCommand(WPARAM wParam);
};
