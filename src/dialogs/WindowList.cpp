/*
 * Runs the list window: fills its list box from the owner's entries and turns buttons and double
 * clicks into calls on the owner's WindowListChoices. OpenWindowList stores the dialog in
 * windowListDialog, WM_DESTROY clears it, and the list helpers reach the window through it. The
 * choices pointer travels through the creation parameter into DWLP_USER, and each line carries its
 * card key as item data; a command on a card reads both back. LayOut places the controls from the
 * client size and DPI, at the start and after each resize.
 */
#include "dialogs/WindowList.h"

#include "draw/ProgramModule.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/WindowListEntries.h"

#include "resource.h"
#include "settings/ShownTitle.h"

#include <string>
#include <vector>

namespace {
// Still null while WM_INITDIALOG runs, because CreateDialogParamW has not returned yet. Code
// reached from there must use the dialog handle it is given.
HWND windowListDialog = nullptr;

HWND ListBox() {
    return GetDlgItem(windowListDialog, IDC_WINDOWLIST_LIST);
}

// Holds the pointer only once OnInitDialog has stored it, so handlers of earlier messages must not
// use it.
WindowListChoices* ChoicesOf(HWND dialog) {
    return reinterpret_cast<WindowListChoices*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The key of the selected line, or null when nothing is selected.
const void* SelectedCard() {
    if (windowListDialog == nullptr) {
        return nullptr;
    }
    HWND list = ListBox();
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        return nullptr;
    }
    // The index is the line's place in the sorted list, not in the owner's entries; the key stored
    // with the line is what identifies the card.
    return reinterpret_cast<const void*>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

UINT DialogDpi(HWND dialog) {
    const UINT dpi = GetDpiForWindow(dialog);
    // GetDpiForWindow returns 0 for an invalid window, and a DPI of 0 would scale the layout to
    // nothing.
    return dpi != 0 ? dpi : 96;
}

void MoveControl(HWND dialog, int id, const RECT& rect) {
    if (HWND control = GetDlgItem(dialog, id)) {
        // FALSE holds back the repaint of each control; LayOut invalidates the whole dialog once
        // after the last move.
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    }
}

void LayOut(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const WindowListLayout layout = LayoutWindowList(client.right, client.bottom, DialogDpi(dialog));
    MoveControl(dialog, IDC_WINDOWLIST_LABEL, layout.label);
    MoveControl(dialog, IDC_WINDOWLIST_LIST, layout.list);
    MoveControl(dialog, IDC_WINDOWLIST_SHOW, layout.show);
    MoveControl(dialog, IDC_WINDOWLIST_DELETE, layout.remove);
    MoveControl(dialog, IDCANCEL, layout.close);
    MoveControl(dialog, IDC_WINDOWLIST_RESTORE, layout.restore);
    InvalidateRect(dialog, nullptr, TRUE);
}

void OnInitDialog(HWND dialog, LPARAM choices) {
    SetWindowLongPtrW(dialog, DWLP_USER, choices);
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetAppIcon(false)));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(GetAppIcon(true)));
    const SIZE size = WindowListInitialSize(DialogDpi(dialog));
    POINT cursor{};
    GetCursorPos(&cursor);
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is set first.
    monitor.cbSize = sizeof(monitor);
    // The dialog opens on the monitor with the mouse pointer. If the query fails, it keeps the
    // size and place it was created with.
    if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        const POINT origin = CentreInWorkArea(monitor.rcWork, size);
        SetWindowPos(dialog, nullptr, origin.x, origin.y, size.cx, size.cy, SWP_NOZORDER);
    }
    // Called directly as well, since no WM_SIZE comes when the size did not change.
    LayOut(dialog);
}

void ShowSelectedCard(HWND dialog) {
    if (const void* card = SelectedCard()) {
        ChoicesOf(dialog)->ShowChosen(card);
    }
}

void DeleteSelectedCard(HWND dialog) {
    const void* card = SelectedCard();
    // One message serves both an empty selection and a refusal by the owner. A false result
    // therefore leads to the request to select a window, so DeleteChosen must not return it for a
    // question the user declined.
    if (card == nullptr || !ChoicesOf(dialog)->DeleteChosen(card, dialog)) {
        MessageBoxW(dialog, L"ウィンドウを選択してください。", L"Sorvin", MB_ICONINFORMATION);
    }
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
    // The Close button, Esc and the title bar's close box all arrive here as IDCANCEL.
    case IDCANCEL:
        DestroyWindow(dialog);
        return TRUE;
    case IDC_WINDOWLIST_LIST:
        if (code == LBN_DBLCLK) {
            ShowSelectedCard(dialog);
            return TRUE;
        }
        break;
    case IDC_WINDOWLIST_SHOW:
        if (code == BN_CLICKED) {
            ShowSelectedCard(dialog);
            return TRUE;
        }
        break;
    case IDC_WINDOWLIST_DELETE:
        if (code == BN_CLICKED) {
            DeleteSelectedCard(dialog);
            return TRUE;
        }
        break;
    case IDC_WINDOWLIST_RESTORE:
        if (code == BN_CLICKED) {
            ChoicesOf(dialog)->OpenRestore(dialog);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK WindowListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, lParam);
        return TRUE;
    case WM_SIZE:
        LayOut(dialog);
        return TRUE;
    // This message can come before WM_INITDIALOG, so it relies on nothing but the window's DPI.
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE minimum = WindowListMinimumSize(DialogDpi(dialog));
        info->ptMinTrackSize.x = minimum.cx;
        info->ptMinTrackSize.y = minimum.cy;
        return TRUE;
    }
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_DESTROY:
        if (dialog == windowListDialog) {
            windowListDialog = nullptr;
        }
        return FALSE;
    default:
        break;
    }
    return FALSE;
}
} // namespace

HWND WindowListDialog() {
    return windowListDialog;
}

void OpenWindowList(const std::vector<WindowListEntry>& entries, WindowListChoices& choices) {
    if (windowListDialog == nullptr) {
        windowListDialog = CreateDialogParamW(AppInstance(), MAKEINTRESOURCEW(IDD_WINDOWLIST), nullptr,
                                              WindowListProc, reinterpret_cast<LPARAM>(&choices));
        if (windowListDialog == nullptr) {
            return;
        }
        // Must follow the assignment above: FillWindowList works through windowListDialog and
        // returns at once while that is null.
        FillWindowList(entries);
    }
    // SW_SHOW alone would leave a minimised window minimised.
    if (IsIconic(windowListDialog)) {
        ShowWindow(windowListDialog, SW_RESTORE);
    }
    ShowWindow(windowListDialog, SW_SHOW);
    SetForegroundWindow(windowListDialog);
}

void FillWindowList(const std::vector<WindowListEntry>& entries) {
    if (windowListDialog == nullptr) {
        return;
    }
    // Read before LB_RESETCONTENT clears the selection. The key is kept rather than the index, as
    // a renamed or added card can shift the lines.
    const void* selected = SelectedCard();
    std::vector<std::wstring> titles;
    titles.reserve(entries.size());
    for (const WindowListEntry& entry : entries) {
        titles.push_back(entry.title);
    }
    // The order comes from the entries' own titles, so the mark for hidden cards has no influence
    // on it.
    const std::vector<size_t> order = WindowListOrder(titles);

    HWND list = ListBox();
    // Redrawing is off during the refill, which would otherwise flicker line by line. Every path
    // from here must reach the WM_SETREDRAW that turns it on again.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    LRESULT selectedIndex = LB_ERR;
    for (size_t index : order) {
        const WindowListEntry& entry = entries[index];
        const std::wstring text = WindowListEntryText(ShownTitle(entry.title), entry.hidden);
        const LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // LB_ERR and LB_ERRSPACE are both negative. A line that could not be added is left out,
        // and the returned index, not a loop count, ties the key to its line.
        if (item < 0) {
            continue;
        }
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(entry.card));
        if (entry.card == selected) {
            selectedIndex = item;
        }
    }
    // When the selected card is gone from the entries, no line matches its key and the list is
    // left without a selection.
    if (selectedIndex != LB_ERR) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selectedIndex), 0);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void DestroyWindowList() {
    if (windowListDialog != nullptr) {
        // WM_DESTROY arrives within this call and clears windowListDialog.
        DestroyWindow(windowListDialog);
    }
}
