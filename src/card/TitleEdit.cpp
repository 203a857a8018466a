// Renaming a card in place: a one-line box over the title; Enter or leaving commits, Escape cancels.
#include "draw/ProgramModule.h"
#include "text/Whitespace.h"
#include "card/CardWindow.h"
#include "face/EditFont.h"
#include "face/TitleBar.h"
#include "face/WindowText.h"
#include "settings/ContentStamp.h"
#include "settings/Settings.h"
#include "settings/ShownTitle.h"

#include <commctrl.h>

namespace {
constexpr UINT_PTR kTitleEditSubclassId = 3;
constexpr wchar_t kDefaultTitle[] = L"New card";
constexpr wchar_t kCaptionPrefix[] = L"Sorvin - ";

LRESULT CALLBACK TitleEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
    auto* card = reinterpret_cast<CardWindow*>(data);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            card->CommitTitleEdit(true);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            card->CommitTitleEdit(false);
            return 0;
        }
        if (wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
            SendMessageW(edit, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_CHAR:
        // Ctrl+A, Enter and Escape are handled on key down; as characters they would only beep.
        if (wParam == 1 || wParam == 13 || wParam == 27) {
            return 0;
        }
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        card->CommitTitleEdit(true);
        return result;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, TitleEditProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}
} // namespace

void CardWindow::BeginTitleEdit() {
    if (titleEdit != nullptr) {
        return;
    }
    const RECT r = TitleTextRect();
    const int h = ScaleForDpi(22, dpi);
    titleEdit = CreateWindowExW(0, L"EDIT", ShownTitle(record->windowTitle).c_str(),
                                WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.left, (TitleBarHeight(dpi) - h) / 2,
                                r.right - r.left, h, window, nullptr, AppInstance(), nullptr);
    if (titleEdit == nullptr) {
        return;
    }
    SetEditFont(titleEdit, Fonts().titleFont);
    SetWindowSubclass(titleEdit, TitleEditProc, kTitleEditSubclassId, reinterpret_cast<DWORD_PTR>(this));
    SetForegroundWindow(window);
    SetFocus(titleEdit);
    SendMessageW(titleEdit, EM_SETSEL, 0, -1);
    InvalidateRect(window, nullptr, FALSE);
}

void CardWindow::CommitTitleEdit(bool save) {
    if (committingTitle || titleEdit == nullptr) {
        return;
    }
    if (window == nullptr) {
        // The card is being put away (deleted or at exit) and the box goes with it: nothing to apply.
        titleEdit = nullptr;
        return;
    }
    committingTitle = true;
    std::wstring title = TrimWhitespace(
        EditedTitle(record->windowTitle, ShownTitle(record->windowTitle), ReadWindowText(titleEdit)));
    HWND box = titleEdit;
    titleEdit = nullptr;
    const bool hadFocus = GetFocus() == box;
    // Its own loss of focus finds no box any more and commits nothing twice.
    DestroyWindow(box);
    committingTitle = false;

    if (save) {
        if (title.empty()) {
            title = kDefaultTitle;
        }
        if (title != record->windowTitle) {
            record->windowTitle = std::move(title);
            MarkContentChanged(*record);
            UpdateCaption();
            ScheduleSave();
            owner->CardChanged(*this);
        }
    }
    if (hadFocus) {
        Content([](auto& p) { p.TakeFocus(PanelFocus::AfterRename); });
    }
    InvalidateRect(window, nullptr, FALSE);
}

void CardWindow::UpdateCaption() {
    const std::wstring caption = kCaptionPrefix + ShownTitle(record->windowTitle);
    SetWindowTextW(window, caption.c_str());
    // The card's accessible name is its title.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}
