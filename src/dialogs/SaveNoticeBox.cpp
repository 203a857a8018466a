/*
 * Keeps at most one modeless notice box and puts the latest save notice in it. ShowSaveNotice
 * creates the dialog when none is open and places it, then sets its text and icon and shows it
 * without activation. A later notice finds the same window and only replaces the content, so the
 * box stays where the user has moved it. The handle lives in one static slot that SaveNoticeProc
 * empties when the window goes.
 */
#include "dialogs/SaveNoticeBox.h"

#include "draw/ProgramModule.h"
#include "settings/Settings.h"

#include "resource.h"

namespace {
HWND& NoticeDialog() {
    static HWND dialog = nullptr;
    return dialog;
}

INT_PTR CALLBACK SaveNoticeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(GetAppIcon(true)));
        // No control takes the focus: the box is shown without being activated.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The box is modeless, so it ends with DestroyWindow; EndDialog belongs to modal
            // dialogs.
            DestroyWindow(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // Left in the slot, a dead handle would make the next ShowSaveNotice skip creation and
        // write to a window that is gone.
        if (NoticeDialog() == dialog) {
            NoticeDialog() = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

std::wstring SaveNoticeText(SaveNotice notice, SaveProblem problem, const std::wstring& folder) {
    if (notice == SaveNotice::Working) {
        return L"設定を保存できるようになりました。保存できなかった間の変更も保存しました。";
    }
    if (notice == SaveNotice::BackupFailing) {
        return L"設定のバックアップ（" + folder +
               L"\\backups）を作成できませんでした。設定の保存はこれまでどおり続けます。この通知は今回の"
               L"起動中にはもう表示しません。";
    }
    switch (problem) {
    case SaveProblem::FolderMissing:
        return L"設定を保存するフォルダー（" + folder +
               L"）を作成できないため、設定を保存できません。変更は失われないよう保持し、保存できるまで"
               L"試し続けます。";
    case SaveProblem::FolderInPlace:
        return L"設定ファイル（settings."
               L"json）の場所にフォルダーがあるため、設定を保存できません。変更は失われ"
               L"ないよう保持し、このフォルダーを移動するか名前を変えると保存します。";
    case SaveProblem::Other:
    default:
        return L"設定ファイル（settings.json）に保存できません。ディスクの空き容量が足りないか、書き込みが"
               L"許可されていない可能性があります。変更は失われないよう保持し、保存できるまで試し続けます。";
    }
}

HWND SaveNoticeDialog() {
    return NoticeDialog();
}

void ShowSaveNotice(SaveNotice notice, SaveProblem problem) {
    if (notice == SaveNotice::None) {
        return;
    }
    // A reference to the slot itself: the assignment below is what SaveNoticeDialog returns. If
    // creation fails the slot stays null, and the next notice tries again.
    HWND& dialog = NoticeDialog();
    if (dialog == nullptr) {
        dialog =
            CreateDialogParamW(AppInstance(), MAKEINTRESOURCEW(IDD_SAVENOTICE), nullptr, SaveNoticeProc, 0);
        if (dialog == nullptr) {
            return;
        }
        RECT box{};
        GetWindowRect(dialog, &box);
        RECT work{};
        // The work area leaves out the taskbar. With its right edge at 1920 and a box 400 wide,
        // the left edge lands at 1920 - 400 - 16 = 1504.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Near the notification area, where a notice of a program in the background is looked for.
        SetWindowPos(dialog, nullptr, work.right - (box.right - box.left) - 16,
                     work.bottom - (box.bottom - box.top) - 16, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const bool working = notice == SaveNotice::Working;
    SetDlgItemTextW(dialog, IDC_SAVENOTICE_TEXT, SaveNoticeText(notice, problem, DataDirectory()).c_str());
    SendDlgItemMessageW(dialog, IDC_SAVENOTICE_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconW(nullptr, working ? IDI_INFORMATION : IDI_WARNING)),
                        0);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
