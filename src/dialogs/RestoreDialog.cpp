/*
 * Lists the backups of a folder, shows the cards of the chosen one and hands copies of them to
 * RestoreChoices. RunRestoreDialog keeps the RestoreState on its stack, and the dialog reaches it
 * through DWLP_USER once WM_INITDIALOG has stored the pointer. FillBackups fills the list and
 * starts the end check, whose findings arrive as kBackupDamaged messages for MarkDamaged. Choosing
 * a line leads to ShowCards, which reads that file into state.shown, the source RestoreChosen and
 * RestoreAll copy from. The first leaves the dialog open, the second closes it.
 */
#include "dialogs/RestoreDialog.h"

#include "dialogs/BackupEndCheck.h"
#include "dialogs/RestoreEntries.h"
#include "draw/ProgramModule.h"
#include "settings/BackupFolder.h"
#include "settings/ShownTitle.h"

#include "resource.h"

#include <optional>

namespace {
// BringRestoreDialogToFront finds the dialog by this exact text, so it must match the caption in
// the dialog resource.
constexpr wchar_t kRestoreTitle[] = L"Sorvin — バックアップから復元";
// From the end check: wParam the index of a damaged backup, lParam the fill of the list it belongs to.
constexpr UINT kBackupDamaged = WM_APP + 1;

// One index serves backups, damaged and the lines of the backup list, so the list box must keep
// the order in which lines are added.
struct RestoreState {
    std::wstring folder;
    RestoreChoices* choices = nullptr;
    std::vector<BackupFile> backups;
    // Set by the end check's message or by a failed full read; cleared only when the list is
    // filled again.
    std::vector<bool> damaged;
    // Read once for the whole list rather than by every conversion. (The Ex conversion, which would take
    // the dynamic zone, is missing from Wine 8.0 and ends the process there.)
    TIME_ZONE_INFORMATION zone{};
    // Counts the fills of the list, so a finding about an earlier fill is dropped.
    unsigned listing = 0;
    BackupEndCheck endCheck;
    // The backup whose cards the second list shows, read whole when it was chosen.
    int shownIndex = -1;
    // Set together with shownIndex and reset together with it in ShowNoCards; empty means there is
    // nothing to restore from.
    std::optional<AppSettings> shown;
};

// Null until OnInitDialog stores the pointer. Windows sends some messages, such as WM_SETFONT,
// before that, so the message handlers test for it.
RestoreState* StateOf(HWND dialog) {
    return reinterpret_cast<RestoreState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND Item(HWND dialog, int id) {
    return GetDlgItem(dialog, id);
}

std::wstring PathOf(const RestoreState& state, size_t index) {
    return state.folder + L"\\" + state.backups[index].name;
}

std::wstring LocalWhen(const RestoreState& state, const SYSTEMTIME& utc) {
    SYSTEMTIME local{};
    // If the conversion fails, the UTC time is shown rather than an empty column.
    if (!SystemTimeToTzSpecificLocalTime(&state.zone, &utc, &local)) {
        local = utc;
    }
    return BackupWhenText(local);
}

std::wstring BackupLine(const RestoreState& state, size_t index) {
    const BackupFile& backup = state.backups[index];
    // The tabs divide four columns, lined up by the three stops OnInitDialog sets.
    return LocalWhen(state, backup.parts.utc) + L"\t" + std::to_wstring(backup.parts.cards) + L" 枚\t" +
           BackupSizeText(backup.size) + L"\t" + BackupKindText(backup.parts.reason, state.damaged[index]);
}

void SetStatus(HWND dialog, const std::wstring& text) {
    SetDlgItemTextW(dialog, IDC_RESTORE_STATUS, text.c_str());
}

void EnableRestore(HWND dialog, bool enabled) {
    EnableWindow(Item(dialog, IDC_RESTORE_CHOSEN), enabled);
    EnableWindow(Item(dialog, IDC_RESTORE_ALL), enabled);
}

// A list box has no message that changes a string in place, so the line is deleted and inserted
// again at the same index.
void ReplaceBackupLine(HWND dialog, const RestoreState& state, size_t index) {
    HWND list = Item(dialog, IDC_RESTORE_BACKUPS);
    const std::wstring line = BackupLine(state, index);
    SendMessageW(list, LB_DELETESTRING, index, 0);
    SendMessageW(list, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(line.c_str()));
}

// Clears the lower half of the dialog: state, card lines and buttons go together, so the buttons
// are not left enabled without a backup behind them.
void ShowNoCards(HWND dialog, RestoreState& state, const std::wstring& status) {
    state.shownIndex = -1;
    state.shown.reset();
    SendDlgItemMessageW(dialog, IDC_RESTORE_CARDS, LB_RESETCONTENT, 0, 0);
    EnableRestore(dialog, false);
    SetStatus(dialog, status);
}

// Only the folder is read here, so a list of large backups opens at once; each backup's ends are looked
// at meanwhile on the end check's thread.
void FillBackups(HWND dialog, RestoreState& state) {
    state.backups = ListBackups(state.folder);
    // Sized to the new list at once, because BackupLine reads damaged[index] for each line added
    // below.
    state.damaged.assign(state.backups.size(), false);
    HWND list = Item(dialog, IDC_RESTORE_BACKUPS);
    // Drawing is held back while the lines are added; the InvalidateRect after it is switched on
    // again paints them in one go.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (size_t index = 0; index < state.backups.size(); ++index) {
        const std::wstring line = BackupLine(state, index);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    std::vector<std::wstring> paths;
    for (size_t index = 0; index < state.backups.size(); ++index) {
        paths.push_back(PathOf(state, index));
    }
    // The paths are in list order, so the index in a finding names the same line. The counter goes
    // up before it is passed: after a second fill listing is 2, and a late finding that carries 1
    // is dropped by MarkDamaged.
    state.endCheck.Start(std::move(paths), dialog, kBackupDamaged, static_cast<LPARAM>(++state.listing));
    ShowNoCards(dialog, state,
                state.backups.empty()
                    ? L"バックアップはまだありません。カードを変更すると、10 分ごとに作成されます。"
                    : L"バックアップを選ぶと、そのカードが下に表示されます。");
}

// A backup that does not end as the writer ends every file is marked damaged a moment after the list
// shows; the full read when it is chosen has the last word either way.
void MarkDamaged(HWND dialog, RestoreState& state, size_t index, unsigned listing) {
    // The index is checked against the current list before use, and a line already marked is not
    // rewritten.
    if (listing != state.listing || index >= state.backups.size() || state.damaged[index]) {
        return;
    }
    state.damaged[index] = true;
    // Read before the line is replaced, since deleting a selected line loses the selection.
    // LB_SETCURSEL sends no LBN_SELCHANGE, so putting it back does not run ShowCards.
    const LRESULT selected = SendDlgItemMessageW(dialog, IDC_RESTORE_BACKUPS, LB_GETCURSEL, 0, 0);
    ReplaceBackupLine(dialog, state, index);
    if (selected != LB_ERR) {
        SendDlgItemMessageW(dialog, IDC_RESTORE_BACKUPS, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    if (static_cast<int>(index) == state.shownIndex) {
        ShowNoCards(
            dialog, state,
            L"このバックアップは壊れているため、復元できません。ほかのバックアップを選んでください。");
    }
}

void ShowCards(HWND dialog, RestoreState& state, int index) {
    // An index of -1 stands for no selection and clears the cards.
    if (index < 0 || static_cast<size_t>(index) >= state.backups.size()) {
        ShowNoCards(dialog, state, L"");
        return;
    }
    // Choosing the shown backup again neither reads the file a second time nor resets the
    // selection among its cards.
    if (index == state.shownIndex) {
        return;
    }
    std::optional<AppSettings> read;
    // A backup already marked damaged is not read; it falls through with read empty to the message
    // further down.
    if (!state.damaged[static_cast<size_t>(index)]) {
        const std::wstring path = PathOf(state, static_cast<size_t>(index));
        read = ReadBackup(path);
        // A failed read has two causes: the file is gone, or its content is bad. Only the first
        // leaves no file attributes to query.
        if (!read && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // Pruned since the list was made: the list is made again from the folder.
            FillBackups(dialog, state);
            // Written after FillBackups, whose call to ShowNoCards sets a status of its own. The
            // old index no longer fits the new list, so the function ends here.
            SetStatus(dialog, L"このバックアップは古くなったため削除されました。一覧を更新しました。");
            return;
        }
        if (!read) {
            // Its ends looked whole, its content is not: it is damaged from now on.
            state.damaged[static_cast<size_t>(index)] = true;
            ReplaceBackupLine(dialog, state, static_cast<size_t>(index));
        }
    }
    if (!read) {
        // The line stays selected, so the arrow keys go on from it; nothing of it can be restored.
        ShowNoCards(
            dialog, state,
            L"このバックアップは壊れているため、復元できません。ほかのバックアップを選んでください。");
        return;
    }
    // Reached only with a complete read, so shownIndex and shown change together.
    state.shownIndex = index;
    state.shown = std::move(read);
    HWND cards = Item(dialog, IDC_RESTORE_CARDS);
    SendMessageW(cards, WM_SETREDRAW, FALSE, 0);
    SendMessageW(cards, LB_RESETCONTENT, 0, 0);
    // Lines are added in record order, because RestoreChosen uses the selected line numbers as
    // indices into records. The card list must therefore not sort.
    for (const auto& record : state.shown->records) {
        const std::wstring line = ShownTitle(record->windowTitle) + L"\t" + CardKindText(record->kind) +
                                  L"\t" + CardPreview(*record);
        SendMessageW(cards, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendMessageW(cards, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(cards, nullptr, TRUE);
    EnableRestore(dialog, true);
    // Comes after EnableRestore, which turns both buttons on: a backup without cards must not
    // offer to replace the current ones with nothing.
    EnableWindow(Item(dialog, IDC_RESTORE_ALL), !state.shown->records.empty());
    SetStatus(dialog, state.shown->records.empty() ? L"このバックアップにはカードがありません。"
                                                   : L"復元するカードを選んで「選んだカードを復元」を押してく"
                                                     L"ださい。今のカードはそのまま残ります。");
}

// Copies the records instead of moving them out, so the shown backup stays complete and can be
// restored from again. Indices outside the records are skipped.
std::vector<std::unique_ptr<CardRecord>> CopiesOf(const AppSettings& settings,
                                                  const std::vector<int>& indices) {
    std::vector<std::unique_ptr<CardRecord>> copies;
    for (int index : indices) {
        if (index >= 0 && static_cast<size_t>(index) < settings.records.size()) {
            copies.push_back(std::make_unique<CardRecord>(*settings.records[static_cast<size_t>(index)]));
        }
    }
    return copies;
}

void RestoreChosen(HWND dialog, RestoreState& state) {
    if (!state.shown) {
        return;
    }
    HWND cards = Item(dialog, IDC_RESTORE_CARDS);
    const LRESULT count = SendMessageW(cards, LB_GETSELCOUNT, 0, 0);
    // Covers an empty selection and LB_ERR, which is negative, before the count is used as a size.
    if (count <= 0) {
        SetStatus(dialog, L"復元するカードを下の一覧から選んでください。");
        return;
    }
    std::vector<int> chosen(static_cast<size_t>(count));
    const LRESULT got = SendMessageW(cards, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                     reinterpret_cast<LPARAM>(chosen.data()));
    // Trimmed to the number of indices actually written; an error gives an empty list instead of
    // zeros that would each mean the first card.
    chosen.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<std::unique_ptr<CardRecord>> copies = CopiesOf(*state.shown, chosen);
    // Counted before the move, which leaves copies without its records. With three cards chosen,
    // one of them still present, the text reports 3 restored and 1 of those placed beside it.
    const size_t restored = copies.size();
    const size_t beside = state.choices->RestoreCards(std::move(copies));
    std::wstring text = std::to_wstring(restored) + L" 枚のカードを復元しました。";
    if (beside > 0) {
        text += L"うち " + std::to_wstring(beside) +
                L" 枚は今もあるカードなので、別のカードとしてその隣に置きました。";
    }
    SetStatus(dialog, text);
}

// Puts the whole shown backup in place of the current cards once the user agrees. It needs
// shownIndex as well as shown, since the question names the backup's time.
void RestoreAll(HWND dialog, RestoreState& state) {
    if (!state.shown || state.shownIndex < 0) {
        return;
    }
    const BackupFile& backup = state.backups[static_cast<size_t>(state.shownIndex)];
    const std::wstring question =
        L"今のカードをすべて閉じて、" + LocalWhen(state, backup.parts.utc) + L" のバックアップの " +
        std::to_wstring(state.shown->records.size()) +
        L" 枚のカードに置き換えますか？\n\n今のカードは先にバックアップするので、この"
        L"一覧からいつでも元に戻せます。";
    // No is the default button, so pressing Enter alone replaces nothing.
    if (MessageBoxW(dialog, question.c_str(), L"Sorvin", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) !=
        IDYES) {
        return;
    }
    // The indices 0 to size - 1 in order, so CopiesOf returns the records in the order of the
    // backup.
    std::vector<int> all(state.shown->records.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }
    state.choices->RestoreAll(CopiesOf(*state.shown, all));
    EndDialog(dialog, IDOK);
}

void OnInitDialog(HWND dialog, LPARAM lParam) {
    // Must come first: FillBackups at the end gets its state through this pointer.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(GetAppIcon(false)));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(GetAppIcon(true)));
    // Tab stops in dialog units, so the columns grow with the font and the DPI.
    const int backupStops[] = {96, 130, 180};
    // The count passed must match the array; the card list has three columns and so two stops.
    SendDlgItemMessageW(dialog, IDC_RESTORE_BACKUPS, LB_SETTABSTOPS, 3,
                        reinterpret_cast<LPARAM>(backupStops));
    const int cardStops[] = {120, 170};
    SendDlgItemMessageW(dialog, IDC_RESTORE_CARDS, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(cardStops));
    FillBackups(dialog, *StateOf(dialog));
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam) {
    RestoreState* state = StateOf(dialog);
    if (state == nullptr) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    // Escape and the caption's close button arrive here too, as the dialog manager turns both into
    // IDCANCEL.
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_RESTORE_BACKUPS:
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            const LRESULT index = SendDlgItemMessageW(dialog, IDC_RESTORE_BACKUPS, LB_GETCURSEL, 0, 0);
            ShowCards(dialog, *state, index == LB_ERR ? -1 : static_cast<int>(index));
            return TRUE;
        }
        break;
    case IDC_RESTORE_CARDS:
        // Acts on the whole selection, not just on the line that was double-clicked.
        if (HIWORD(wParam) == LBN_DBLCLK) {
            RestoreChosen(dialog, *state);
            return TRUE;
        }
        break;
    case IDC_RESTORE_CHOSEN:
        if (HIWORD(wParam) == BN_CLICKED) {
            RestoreChosen(dialog, *state);
            return TRUE;
        }
        break;
    case IDC_RESTORE_ALL:
        if (HIWORD(wParam) == BN_CLICKED) {
            RestoreAll(dialog, *state);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK RestoreDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, lParam);
        // TRUE lets Windows give the focus to the first control that can take it.
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case kBackupDamaged:
        if (RestoreState* state = StateOf(dialog)) {
            MarkDamaged(dialog, *state, static_cast<size_t>(wParam), static_cast<unsigned>(lParam));
        }
        return TRUE;
    default:
        break;
    }
    return FALSE;
}
} // namespace

void RunRestoreDialog(HWND owner, const std::wstring& folder, RestoreChoices& choices) {
    RestoreState state;
    state.folder = folder;
    // Filled before the dialog starts, because the first lines are converted to local time during
    // WM_INITDIALOG.
    GetTimeZoneInformation(&state.zone);
    state.choices = &choices;
    // Returns only when the dialog has closed, so the state on this stack outlives the window that
    // points to it.
    DialogBoxParamW(AppInstance(), MAKEINTRESOURCEW(IDD_RESTORE), owner, RestoreDialogProc,
                    reinterpret_cast<LPARAM>(&state));
    // Stopped while state still exists, on every way out of the dialog.
    state.endCheck.Stop();
}

void BringRestoreDialogToFront() {
    // The dialog belongs to this thread's modal loop; its caption names it.
    HWND dialog = FindWindowW(L"#32770", kRestoreTitle);
    DWORD process = 0;
    // The class name is that of standard dialogs in general, so the process is compared to avoid
    // raising another program's window with the same caption.
    if (dialog != nullptr && GetWindowThreadProcessId(dialog, &process) != 0 &&
        process == GetCurrentProcessId()) {
        SetForegroundWindow(dialog);
    }
}
