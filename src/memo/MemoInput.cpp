// The keyboard and mouse of the memo and the filter box, and the memo's context menu. The memo is
// a rich-edit control kept to plain text: its formatting shortcuts are swallowed and pastes take
// the clipboard's plain text only.
#include "memo/TextPanel.h"

#include "memo/Clipboard.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "memo/MemoText.h"
#include "memo/Wheel.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {
constexpr UINT kUnicodeCodePage = 1200;

bool CtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// The Ctrl combinations the memo keeps: clipboard, undo, select all and caret movement.
bool IsPlainCtrlKey(WPARAM key) {
    switch (key) {
    case 'A':
    case 'C':
    case 'X':
    case 'Z':
    case 'Y':
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_BACK:
    case VK_DELETE:
    case VK_INSERT:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_TAB:
        return true;
    default:
        return false;
    }
}

// Messages after which the memo may have scrolled or changed its line count.
bool MayMoveMemo(UINT message) {
    switch (message) {
    case WM_SIZE:
    case WM_SETTEXT:
    case EM_SETSEL:
    case EM_REPLACESEL:
    case EM_UNDO:
    case WM_KEYUP:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CUT:
    case WM_PASTE:
    case WM_UNDO:
    case EM_EXSETSEL:
    case EM_REDO:
        return true;
    default:
        return false;
    }
}

enum MemoMenuItem : UINT {
    kCopyAll = 1,
    kUndo = 2,
    kCut = 3,
    kCopy = 4,
    kPaste = 5,
    kSelectAll = 6,
};
} // namespace

LRESULT TextPanel::MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: {
        // Ctrl with a letter arrives as a control character; none of them belongs in the text.
        if ((wParam < 32 || wParam == 127) && CtrlDown()) {
            return 0;
        }
        const LRESULT result = MemoDefault(memo, message, wParam, lParam);
        UpdateMemoScrollState();
        return result;
    }
    case WM_KEYDOWN: {
        if (memoKeys.ctrl && !memoKeys.alt) {
            if (wParam == 'F') {
                SetFocus(filterEdit);
                SendMessageW(filterEdit, EM_SETSEL, 0, -1);
                return 0;
            }
            if (wParam == 'V') {
                SendMessageW(memo, EM_PASTESPECIAL, CF_UNICODETEXT, 0);
                UpdateMemoScrollState();
                return 0;
            }
            if (!IsPlainCtrlKey(wParam)) {
                return 0;
            }
        }
        const LRESULT result = MemoDefault(memo, message, wParam, lParam);
        UpdateMemoScrollState();
        return result;
    }
    case WM_LBUTTONDBLCLK:
        SelectLineAtPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEWHEEL: {
        const WheelStep step = AccumulateWheel(wheelRemainder, GET_WHEEL_DELTA_WPARAM(wParam));
        wheelRemainder = step.remainder;
        if (step.steps != 0) {
            SendMessageW(memo, EM_LINESCROLL, 0, -step.steps);
        }
        UpdateMemoScrollState();
        return 0;
    }
    default:
        break;
    }
    focus.MemoMessage(message);
    const LRESULT result = MemoDefault(memo, message, wParam, lParam);
    if (message == WM_SIZE) {
        scroll.LinesChanged(); // the text wraps anew
    }
    if (MayMoveMemo(message)) {
        UpdateMemoScrollState();
    }
    return result;
}

void TextPanel::SelectLineAtPoint(int x, int y) {
    POINTL point{x, y};
    const LRESULT c = AskMemo(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&point));
    // Asking the control for text walks it from the start, so the line is looked up in a copy of the
    // memo that is known to be current: the filter's read (the control's own form), or else the
    // record's (CR LF). After an edit not yet in either, only the text around the point is read.
    std::optional<TextSpan> span;
    if (memoLines.Current()) {
        if (memoLines.Text().empty()) {
            return;
        }
        span = LineSpanAt(memoLines.Text(), static_cast<std::ptrdiff_t>(c));
    } else if (recordCurrent) {
        if (host->record->textContent.empty()) {
            return;
        }
        span = recordIndex.LineSpanAt(host->record->textContent, static_cast<std::ptrdiff_t>(c));
    }
    if (!span) {
        span = LineSpanAroundFromMemo(static_cast<std::ptrdiff_t>(c));
    }
    if (!span) {
        return;
    }
    CHARRANGE range{static_cast<LONG>(span->start), static_cast<LONG>(span->end)};
    SendMessageW(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

std::optional<TextSpan> TextPanel::LineSpanAroundFromMemo(std::ptrdiff_t c) const {
    // The control's own count, with its CR-only line ends: the index space of the selection.
    GETTEXTLENGTHEX length{GTL_PRECISE | GTL_NUMCHARS, kUnicodeCodePage};
    const LRESULT n = AskMemo(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (n < 1) {
        return std::nullopt;
    }
    // A piece that does not come back whole falls back to the whole text.
    const TextPieceReader read = [this](size_t from, size_t to, std::wstring& piece) {
        return ReadMemoRange(from, to, piece);
    };
    std::optional<TextSpan> span = LineSpanAtByPieces(static_cast<size_t>(n), c, read);
    if (!span) {
        const std::wstring text = GetMemoText(false);
        if (text.empty()) {
            return std::nullopt;
        }
        span = LineSpanAt(text, c);
    }
    return span;
}

LRESULT TextPanel::FilterProc(HWND filter, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
            // The change notification brings the memo back.
            SetWindowTextW(filter, L"");
            SetFocus(memoEdit);
            return 0;
        case VK_DOWN:
            if (lineList != nullptr && IsWindowVisible(lineList) && !memoLines.Matches().empty()) {
                SetFocus(lineList);
            }
            return 0;
        case VK_RETURN:
            CopySelectedLine();
            return 0;
        case 'A':
            if (CtrlDown()) {
                SendMessageW(filter, EM_SETSEL, 0, -1);
                return 0;
            }
            break;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // Ctrl+A, Enter and Escape are handled on key down; their characters would only beep.
        if (wParam == 1 || wParam == 13 || wParam == 27) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(filter, message, wParam, lParam);
}

LRESULT TextPanel::OnContextMenu(WPARAM, LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (LOWORD(lParam) == 0xFFFF && HIWORD(lParam) == 0xFFFF) {
        GetCursorPos(&point);
    }
    ShowMemoMenu(point);
    return 0;
}

void TextPanel::ShowMemoMenu(POINT point) {
    CHARRANGE selection{};
    SendMessageW(memoEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const bool canUndo = SendMessageW(memoEdit, EM_CANUNDO, 0, 0) != 0;
    const bool canPaste = SendMessageW(memoEdit, EM_CANPASTE, CF_UNICODETEXT, 0) != 0 ||
                          IsClipboardFormatAvailable(CF_UNICODETEXT);
    const bool hasSelection = selection.cpMin < selection.cpMax;
    const auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };

    UINT command = 0;
    {
        const MenuHandle menu(CreatePopupMenu());
        if (menu) {
            AppendMenuW(menu.get(), MF_STRING, kCopyAll, L"全文をコピー");
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu.get(), state(canUndo), kUndo, L"元に戻す");
            AppendMenuW(menu.get(), state(hasSelection), kCut, L"切り取り");
            AppendMenuW(menu.get(), state(hasSelection), kCopy, L"コピー");
            AppendMenuW(menu.get(), state(canPaste), kPaste, L"貼り付け");
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu.get(), MF_STRING, kSelectAll, L"すべて選択");
            command = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x,
                                                       point.y, 0, host->window, nullptr));
        }
    }

    switch (command) {
    case kCopyAll: {
        const std::wstring text = GetMemoText(true);
        if (!text.empty()) {
            CopyTextToClipboard(host->window, text);
        }
        break;
    }
    case kUndo:
        SendMessageW(memoEdit, EM_UNDO, 0, 0);
        break;
    case kCut:
        SendMessageW(memoEdit, WM_CUT, 0, 0);
        break;
    case kCopy:
        SendMessageW(memoEdit, WM_COPY, 0, 0);
        break;
    case kPaste:
        SendMessageW(memoEdit, EM_PASTESPECIAL, CF_UNICODETEXT, 0);
        break;
    case kSelectAll: {
        CHARRANGE all{0, -1};
        SendMessageW(memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        break;
    }
    default:
        break;
    }
    UpdateMemoScrollState();
}
