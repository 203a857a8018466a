// The filter: rebuilding the list of matching lines, copying a line, and the list's requests.
#include "memo/TextPanel.h"

#include "face/WindowText.h"
#include "draw/Handles.h"
#include "memo/Clipboard.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "memo/MemoText.h"

#include <algorithm>

void TextPanel::RebuildLineList() {
    const std::wstring filter = ReadWindowText(filterEdit);
    if (filter.empty()) {
        memoLines.ClearMatches();
        SetLineListItems(lineList, memoLines.Matches());
        ShowWindow(lineList, SW_HIDE);
        ShowWindow(memoEdit, SW_SHOW);
        scroll.ForgetFirstLine();
        UpdateMemoScrollState();
        InvalidateRect(host->window, nullptr, FALSE);
        return;
    }
    FinishLoad();
    // The memo is split and folded once per change of the memo, not once per filter keystroke.
    if (!memoLines.Current()) {
        memoLines.Reread([this](std::wstring& text) { ReadMemoText(false, text); });
        // A change still waiting for timer 1 goes into the record from this read, so the flush does
        // not read the memo a second time. The control makes CR LF of each CR; when its own count of
        // that form disagrees, the record stays as it was and the flush reads the memo itself.
        if (memoDirty && !recordCurrent) {
            CrLfFromCr(memoLines.Text(), crlfScratch);
            if (static_cast<LRESULT>(crlfScratch.size()) == MemoTextLength(true)) {
                host->record->textContent.Overwrite().swap(crlfScratch);
                recordIndex.Clear();
                RecordMatchesMemo();
            }
        }
    }
    memoLines.Filter(ToLowerInvariant(filter));
    SetLineListItems(lineList, memoLines.Matches());
    if (focus.MemoFocused()) {
        ShowWindow(memoEdit, SW_HIDE); // which also hands the focus on
    } else if (IsWindowVisible(memoEdit)) {
        // The list covers all of the memo and the card is painted anew below, so the memo goes
        // without the repaint of what it uncovers, which the system would otherwise work out first.
        SetWindowPos(memoEdit, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    ShowWindow(lineList, SW_SHOW);
    InvalidateRect(host->window, nullptr, FALSE);
}

void TextPanel::CopySelectedLine() {
    const int i = GetLineListSelection(lineList);
    const std::vector<std::wstring_view>& matches = memoLines.Matches();
    if (i < 0 || static_cast<size_t>(i) >= matches.size()) {
        return;
    }
    const std::wstring_view line = matches[static_cast<size_t>(i)];
    if (!line.empty()) {
        CopyTextToClipboard(host->window, line);
    }
}

namespace {
// The line to select: `line` when it still reads `expected`, else the nearest one that does, else
// `line` itself within the text.
size_t LineToShow(const SplitText& split, size_t line, std::wstring_view expected) {
    const size_t count = split.LineCount();
    if (count == 0) {
        return 0;
    }
    for (size_t distance = 0; distance < count; ++distance) {
        if (line >= distance && line - distance < count && split.Line(line - distance) == expected) {
            return line - distance;
        }
        if (line + distance < count && split.Line(line + distance) == expected) {
            return line + distance;
        }
        if (line < distance && line + distance >= count) {
            break;
        }
    }
    return std::min(line, count - 1);
}
} // namespace

void TextPanel::ShowLine(size_t line, std::wstring_view expected) {
    if (GetWindowTextLengthW(filterEdit) > 0) {
        SetWindowTextW(filterEdit, L""); // its change notification brings the memo back
    }
    FinishLoad();
    if (!memoLines.Current()) {
        memoLines.Reread([this](std::wstring& text) { ReadMemoText(false, text); });
    }
    const SplitText& split = memoLines.Split();
    if (split.LineCount() == 0) {
        return;
    }
    // The memo's own line ends are single characters, so the read's indices are the control's.
    const TextSpan span = split.lines[LineToShow(split, line, expected)];
    SetFocus(memoEdit);
    CHARRANGE range{static_cast<LONG>(span.start), static_cast<LONG>(span.end)};
    SendMessageW(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(memoEdit, EM_SCROLLCARET, 0, 0);
}

LRESULT TextPanel::OnLineCommand(WPARAM wParam) {
    switch (wParam) {
    case kLineCommandCopy:
    case kLineCommandShowInCard: // the line is in this card already: Ctrl+Enter copies as Enter does
        CopySelectedLine();
        break;
    case kLineCommandClearFilter:
        SetWindowTextW(filterEdit, L"");
        SetFocus(memoEdit);
        break;
    case kLineCommandFocusFilter:
        SetFocus(filterEdit);
        break;
    case kLineCommandMenu: {
        POINT point{};
        GetCursorPos(&point);
        UINT command = 0;
        {
            const MenuHandle menu(CreatePopupMenu());
            if (menu) {
                AppendMenuW(menu.get(), MF_STRING, 1, L"行をコピー");
                command = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                           point.x, point.y, 0, host->window, nullptr));
            }
        }
        if (command == 1) {
            CopySelectedLine();
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
