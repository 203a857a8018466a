// What the five title-bar buttons do: the add and close menus, the two toggles and the tooltip texts.
#include "card/CardWindow.h"
#include "face/TitleBar.h"
#include "dialogs/CardSettingsDialog.h"
#include "settings/Settings.h"

#include <commctrl.h>

#include <initializer_list>
#include <utility>

namespace {
// Two separate menus share these values: one RunButtonMenu call shows either the add pair or the
// close pair, so 1 and 2 may repeat. They start at 1 because 0 means that nothing was chosen.
enum MenuId : UINT {
    kAddShortcutCard = 1,
    kAddTextCard = 2,
    kHideCard = 1,
    kDeleteCard = 2,
};

// Runs a popup menu under the button and returns the chosen id, 0 when it was dismissed.
UINT RunButtonMenu(HWND window, const RECT& button,
                   std::initializer_list<std::pair<UINT, const wchar_t*>> items) {
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return 0;
    }
    for (const auto& [id, text] : items) {
        AppendMenuW(menu.get(), MF_STRING, id, text);
    }
    // The button's rectangle is in client coordinates, while TrackPopupMenu wants screen
    // coordinates. The bottom left corner makes the menu open directly beneath the button.
    POINT anchor{button.left, button.bottom};
    ClientToScreen(window, &anchor);
    // With TPM_RETURNCMD the call waits for the choice and returns its id instead of posting
    // WM_COMMAND. Messages are still dispatched meanwhile, so the card's handlers can run before
    // it returns.
    return static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD, anchor.x, anchor.y, 0, window, nullptr));
}
} // namespace

// The two toggles' texts depend on the record, so UpdateTooltipTexts must run after either flag
// changes. The results are string literals and stay valid for the whole run.
const wchar_t* CardWindow::TooltipText(int index) const {
    switch (index) {
    case kAddButton:
        return L"カードを追加";
    case kPinButton:
        return record->chromePinned
                   ? L"固定を解除（移動・リサイズ・最背面の解除）"
                   : L"位置とサイズを固定し、他ウィンドウの背後（デスクトップに張り付く）にします";
    case kCaptureButton:
        return record->excludeFromScreenCapture ? L"画面共有で見えません" : L"画面共有で見えます";
    case kSettingsButton:
        return L"設定";
    case kCloseButton:
        return L"隠すか、完全に削除するかを選びます";
    default:
        return L"";
    }
}

// Sends the texts of all the buttons again, whichever one changed. Tool ids are the button index
// plus one, so button 0 is tool 1; together with the window handle they tell the control which
// tool is meant.
void CardWindow::UpdateTooltipTexts() {
    if (tooltip == nullptr) {
        return;
    }
    for (int i = 0; i < kTitleButtonCount; ++i) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = window;
        tool.uId = static_cast<UINT_PTR>(i + 1);
        tool.lpszText = const_cast<wchar_t*>(TooltipText(i));
        SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Flips the flag first, because ApplyPinnedLayer, the tooltips and the painting all read it from
// the record.
void CardWindow::TogglePinned() {
    record->chromePinned = !record->chromePinned;
    ApplyPinnedLayer();
    if (record->chromePinned) {
        // ApplyPinnedLayer moves the card only when the foreground window calls for it, so the
        // move is requested here as well. OnWindowPosChanging replaces HWND_BOTTOM when the card
        // belongs above the desktop's window.
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    ApplyAlpha();
    UpdateTooltipTexts();
    NotifyPartChanged(kPinButton, EVENT_OBJECT_STATECHANGE);
    NotifyPartChanged(kPinButton, EVENT_OBJECT_NAMECHANGE);
    InvalidateRect(window, nullptr, FALSE);
    ScheduleSave();
}

void CardWindow::ToggleCaptureExclusion() {
    record->excludeFromScreenCapture = !record->excludeFromScreenCapture;
    ApplyCaptureExclusion();
    UpdateTooltipTexts();
    NotifyPartChanged(kCaptureButton, EVENT_OBJECT_STATECHANGE);
    NotifyPartChanged(kCaptureButton, EVENT_OBJECT_NAMECHANGE);
    InvalidateRect(window, nullptr, FALSE);
    ScheduleSave();
}

void CardWindow::OnTitleButton(int index) {
    switch (index) {
    case kAddButton: {
        const UINT chosen = RunButtonMenu(window, TitleBarButtonRect(index),
                                          {{kAddShortcutCard, L"ショートカット用カードを追加"},
                                           {kAddTextCard, L"テキストメモ用カードを追加"}});
        if (chosen == kAddShortcutCard) {
            owner->AddCardBeside(*this, CardKind::Shortcut);
        } else if (chosen == kAddTextCard) {
            owner->AddCardBeside(*this, CardKind::Text);
        }
        break;
    }
    case kPinButton:
        TogglePinned();
        break;
    case kCaptureButton:
        ToggleCaptureExclusion();
        break;
    case kSettingsButton:
        // On false the card may even be gone (deleted from the window list meanwhile).
        if (EditCardSettings(window, record)) {
            ApplyAppearance();
            ScheduleSave();
            // The dialog's result doesn't tell which settings changed, so the owner hears of both
            // the card and the program-wide ones.
            owner->CardChanged(*this);
            owner->ProgramSettingsChanged();
        }
        break;
    case kCloseButton: {
        const UINT chosen =
            RunButtonMenu(window, TitleBarButtonRect(index),
                          {{kHideCard, L"隠す（トレイに残す）"}, {kDeleteCard, L"完全に削除"}});
        if (chosen == kHideCard) {
            HideToTray();
        } else if (chosen == kDeleteCard) {
            // Frees this object: nothing may touch it afterwards.
            owner->DeleteCard(*this);
        }
        break;
    }
    default:
        break;
    }
}
