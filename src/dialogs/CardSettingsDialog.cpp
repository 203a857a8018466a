#include "dialogs/CardSettingsDialog.h"

#include "draw/ProgramModule.h"
#include "dialogs/CardSettingsValues.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/Startup.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"
#include "update/Updater.h"

#include "resource.h"

#include <string>

namespace {
constexpr int kTitleBufferLength = 512;

CardRecord* RecordOf(HWND dialog) {
    return reinterpret_cast<CardRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Centred on the card, but never hanging off its monitor's work area.
void PlaceDialog(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT ownerRect{};
    RECT dialogRect{};
    if (owner == nullptr || !GetWindowRect(owner, &ownerRect) || !GetWindowRect(dialog, &dialogRect)) {
        return;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    const SIZE size{dialogRect.right - dialogRect.left, dialogRect.bottom - dialogRect.top};
    const POINT origin = PlaceOverOwner(ownerRect, size, monitor.rcWork);
    SetWindowPos(dialog, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void OnInitDialog(HWND dialog, CardRecord* record) {
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(GetAppIcon(true)));
    SetDlgItemTextW(dialog, IDC_SETTINGS_TITLE, record->windowTitle.c_str());
    HWND presets = GetDlgItem(dialog, IDC_SETTINGS_PRESET);
    for (const ColorPreset& preset : kColorPresets) {
        SendMessageW(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset.label));
    }
    SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(PresetRowFor(record->colorPresetId)), 0);
    CheckDlgButton(dialog, IDC_SETTINGS_TRANSLUCENT, record->semiTransparent ? BST_CHECKED : BST_UNCHECKED);
    RefreshStartupStatus(dialog);
    CheckDlgButton(dialog, IDC_SETTINGS_AUTOUPDATE, Settings().autoUpdate ? BST_CHECKED : BST_UNCHECKED);
    const std::wstring version = L"現在のバージョン：" + CurrentVersion();
    SetDlgItemTextW(dialog, IDC_SETTINGS_VERSION, version.c_str());
    if (!IsUpdateSourceConfigured()) {
        EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_AUTOUPDATE), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_CHECK_NOW), FALSE);
    }
    PlaceDialog(dialog);
}

void StoreAndClose(HWND dialog) {
    CardRecord* record = RecordOf(dialog);
    if (IsUpdateSourceConfigured()) {
        Settings().autoUpdate = IsDlgButtonChecked(dialog, IDC_SETTINGS_AUTOUPDATE) == BST_CHECKED;
    }
    wchar_t buffer[kTitleBufferLength] = {};
    GetDlgItemTextW(dialog, IDC_SETTINGS_TITLE, buffer, kTitleBufferLength);
    CardSettingsChoice choice;
    choice.titleText = buffer;
    choice.presetRow = SendDlgItemMessageW(dialog, IDC_SETTINGS_PRESET, CB_GETCURSEL, 0, 0);
    choice.semiTransparent = IsDlgButtonChecked(dialog, IDC_SETTINGS_TRANSLUCENT) == BST_CHECKED;
    StoreCardSettings(*record, choice);
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK CardSettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, reinterpret_cast<CardRecord*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            StoreAndClose(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_SETTINGS_STARTUP_REGISTER:
            RegisterStartup(dialog);
            return TRUE;
        case IDC_SETTINGS_STARTUP_UNREGISTER:
            UnregisterStartup(dialog);
            return TRUE;
        case IDC_SETTINGS_CHECK_NOW:
            // Runs on its own thread and reports in its own message boxes; the dialog stays open.
            StartUpdateCheck(true);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

bool EditCardSettings(HWND cardWindow, CardRecord* record) {
    if (cardWindow == nullptr || record == nullptr) {
        return false;
    }
    const INT_PTR result = DialogBoxParamW(AppInstance(), MAKEINTRESOURCEW(IDD_CARDSETTINGS), cardWindow,
                                           CardSettingsProc, reinterpret_cast<LPARAM>(record));
    return result == IDOK;
}
