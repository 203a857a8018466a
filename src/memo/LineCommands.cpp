// The filter: rebuilding the list of matching lines, copying a line, and the list's requests.
#include "memo/TextPanel.h"

#include "card/WindowText.h"
#include "draw/Handles.h"
#include "memo/Clipboard.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "memo/MemoText.h"

void TextPanel::RebuildLineList() {
    const std::wstring filter = ReadWindowText(filterEdit);
    if (filter.empty()) {
        memoLines.ClearMatches();
        SetLineListItems(lineList, memoLines.Matches());
        ShowWindow(lineList, SW_HIDE);
        ShowWindow(memoEdit, SW_SHOW);
        memoFirstLine = -1;
        UpdateMemoScrollState();
        InvalidateRect(host->window, nullptr, FALSE);
        return;
    }
    // The memo is split and folded once per change of the memo, not once per filter keystroke.
    if (linesStale) {
        memoLines.Reread([this](std::wstring& text) { ReadMemoText(false, text); });
        linesStale = false;
        // A change still waiting for timer 1 goes into the record from this read, so the flush does
        // not read the memo a second time. The control makes CR LF of each CR; when its own count of
        // that form disagrees, the record stays as it was and the flush reads the memo itself.
        if (memoDirty && !recordCurrent) {
            CrLfFromCr(memoLines.Text(), crlfScratch);
            if (static_cast<LRESULT>(crlfScratch.size()) == MemoTextLength(true)) {
                host->record->textContent.swap(crlfScratch);
                recordIndex.Clear();
                RecordMatchesMemo();
            }
        }
    }
    memoLines.Filter(ToLowerInvariant(filter));
    SetLineListItems(lineList, memoLines.Matches());
    if (memoFocused) {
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

LRESULT TextPanel::OnLineCommand(WPARAM wParam) {
    switch (wParam) {
    case kLineCommandCopy:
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
