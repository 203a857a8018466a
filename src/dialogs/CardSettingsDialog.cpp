/*
 * Runs the modal settings dialog for one card, which also edits program-wide settings: hotkeys,
 * sync folder and automatic updates. OnInitDialog fills the controls from the record and
 * Settings(), and StoreAndClose copies them back on OK, so Cancel drops what was only typed or
 * chosen. The record travels through the dialog's user data. The start-up buttons and the update
 * check act at once, whichever way the dialog is closed.
 */
#include "dialogs/CardSettingsDialog.h"

#include "draw/ProgramModule.h"
#include "face/WindowText.h"
#include "dialogs/CardSettingsValues.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/FolderPicker.h"
#include "dialogs/Startup.h"
#include "search/HotkeyText.h"
#include "settings/CardRecord.h"
#include "settings/ContentStamp.h"
#include "settings/Settings.h"
#include "settings/ShownTitle.h"
#include "update/Updater.h"

#include "resource.h"

#include <commctrl.h>

#include <optional>
#include <string>

namespace {

CardRecord* RecordOf(HWND dialog) {
    return reinterpret_cast<CardRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Centred on the card, but never hanging off its monitor's work area.
void PlaceDialog(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT ownerRect{};
    RECT dialogRect{};
    // Without an owner or its rectangle, the dialog stays where the system put it.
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

// The member pointer lets loading and storing share one table. The fallback applies only when no
// value is stored; a stored text, even an empty one, is parsed in its place.
struct HotkeyRow {
    int control;
    std::optional<std::wstring> AppSettings::*stored;
    std::wstring_view fallback;
};

constexpr HotkeyRow kHotkeyRows[] = {
    {IDC_SETTINGS_SEARCH_HOTKEY, &AppSettings::searchHotkey, kDefaultSearchHotkey},
    {IDC_SETTINGS_RAISE_HOTKEY, &AppSettings::raiseCardsHotkey, L""},
};

// What the control showed when the dialog opened is kept in its user data: a key it cannot show (a
// Win combination) is kept unless the user changes the control.
void LoadHotkeys(HWND dialog) {
    for (const HotkeyRow& row : kHotkeyRows) {
        const std::optional<std::wstring>& stored = Settings().*row.stored;
        const std::optional<Hotkey> hotkey = ParseHotkey(stored ? *stored : std::wstring(row.fallback));
        HWND control = GetDlgItem(dialog, row.control);
        // Shift or no modifier alone would take a typing key from every program: Ctrl+Shift instead.
        SendMessageW(control, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S,
                     MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_SHIFT, 0));
        // A text that does not parse leaves the control empty.
        const unsigned value = hotkey ? ControlValueOf(*hotkey) : 0;
        SendMessageW(control, HKM_SETHOTKEY, value, 0);
        // Read back from the control instead of keeping the value sent, because the control may
        // not hold it unchanged; StoreHotkeys compares against this.
        SetWindowLongPtrW(control, GWLP_USERDATA, SendMessageW(control, HKM_GETHOTKEY, 0, 0));
    }
}

void StoreHotkeys(HWND dialog) {
    for (const HotkeyRow& row : kHotkeyRows) {
        HWND control = GetDlgItem(dialog, row.control);
        const LRESULT value = SendMessageW(control, HKM_GETHOTKEY, 0, 0);
        // An untouched control is skipped, so a setting with no stored value stays that way
        // instead of having the fallback written into it.
        if (value == GetWindowLongPtrW(control, GWLP_USERDATA)) {
            continue;
        }
        Settings().*row.stored = FormatHotkey(HotkeyFromControl(static_cast<unsigned>(value)));
    }
}

void OnInitDialog(HWND dialog, CardRecord* record) {
    // Has to be set before OK can be handled, since StoreAndClose gets the record from here.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(GetAppIcon(true)));
    SetDlgItemTextW(dialog, IDC_SETTINGS_TITLE, ShownTitle(record->windowTitle).c_str());
    HWND presets = GetDlgItem(dialog, IDC_SETTINGS_PRESET);
    // Rows are added in the order of kColorPresets; on OK the row number is read back, not the
    // label.
    for (const ColorPreset& preset : kColorPresets) {
        SendMessageW(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset.label));
    }
    SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(PresetRowFor(record->colorPresetId)), 0);
    CheckDlgButton(dialog, IDC_SETTINGS_TRANSLUCENT, record->semiTransparent ? BST_CHECKED : BST_UNCHECKED);
    RefreshStartupStatus(dialog);
    LoadHotkeys(dialog);
    SetDlgItemTextW(dialog, IDC_SETTINGS_SYNC_FOLDER, Settings().sync.syncFolder.c_str());
    CheckDlgButton(dialog, IDC_SETTINGS_AUTOUPDATE, Settings().autoUpdate ? BST_CHECKED : BST_UNCHECKED);
    const std::wstring version = L"現在のバージョン：" + CurrentVersion();
    SetDlgItemTextW(dialog, IDC_SETTINGS_VERSION, version.c_str());
    if (!IsUpdateSourceConfigured()) {
        EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_AUTOUPDATE), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_CHECK_NOW), FALSE);
    }
    PlaceDialog(dialog);
}

// The folder is taken on OK, as the dialog's other settings are.
void ChooseSyncFolder(HWND dialog) {
    // Starts from the folder shown in the box, not the stored one, so a second pick goes on from
    // the first. Without a result from the picker the box keeps its text.
    const std::wstring current = ReadWindowText(GetDlgItem(dialog, IDC_SETTINGS_SYNC_FOLDER));
    if (const std::optional<std::wstring> folder =
            PickFolder(dialog, current, L"カードを同期するフォルダー（OneDrive、Dropbox など）を選択")) {
        SetDlgItemTextW(dialog, IDC_SETTINGS_SYNC_FOLDER, folder->c_str());
    }
}

void StoreAndClose(HWND dialog) {
    CardRecord* record = RecordOf(dialog);
    // With no update source the box is disabled, and the stored choice is left as it was.
    if (IsUpdateSourceConfigured()) {
        Settings().autoUpdate = IsDlgButtonChecked(dialog, IDC_SETTINGS_AUTOUPDATE) == BST_CHECKED;
    }
    CardSettingsChoice choice;
    // Read whole: a buffer of fixed length would cut a long title the user never touched.
    choice.titleText = ReadWindowText(GetDlgItem(dialog, IDC_SETTINGS_TITLE));
    choice.presetRow = SendDlgItemMessageW(dialog, IDC_SETTINGS_PRESET, CB_GETCURSEL, 0, 0);
    choice.semiTransparent = IsDlgButtonChecked(dialog, IDC_SETTINGS_TRANSLUCENT) == BST_CHECKED;
    // The shown title is passed along because the box was filled with it and not with the raw
    // windowTitle. The content is marked as changed only when StoreCardSettings returns true, so
    // OK alone does not do it.
    if (StoreCardSettings(*record, choice, ShownTitle(record->windowTitle))) {
        MarkContentChanged(*record);
    }
    StoreHotkeys(dialog);
    Settings().sync.syncFolder = ReadWindowText(GetDlgItem(dialog, IDC_SETTINGS_SYNC_FOLDER));
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK CardSettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, reinterpret_cast<CardRecord*>(lParam));
        // TRUE lets the system give the focus to the first control.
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
        case IDC_SETTINGS_SEARCH_HOTKEY_CLEAR:
        case IDC_SETTINGS_RAISE_HOTKEY_CLEAR:
            // Each Clear button's ID must be one above that of its hotkey control; renumbering
            // them in the resources would clear the wrong control. The setting itself changes only
            // on OK.
            SendDlgItemMessageW(dialog, LOWORD(wParam) - 1, HKM_SETHOTKEY, 0, 0);
            return TRUE;
        case IDC_SETTINGS_SYNC_CHOOSE:
            ChooseSyncFolder(dialog);
            return TRUE;
        case IDC_SETTINGS_SYNC_OFF:
            // Empties only the box; StoreAndClose takes the empty folder over on OK.
            SetDlgItemTextW(dialog, IDC_SETTINGS_SYNC_FOLDER, L"");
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

// Returns once the dialog is closed, and the record must stay valid until then. True means OK;
// Cancel and a dialog that could not be created both give false.
bool EditCardSettings(HWND cardWindow, CardRecord* record) {
    if (cardWindow == nullptr || record == nullptr) {
        return false;
    }
    const INT_PTR result = DialogBoxParamW(AppInstance(), MAKEINTRESOURCEW(IDD_CARDSETTINGS), cardWindow,
                                           CardSettingsProc, reinterpret_cast<LPARAM>(record));
    return result == IDOK;
}
