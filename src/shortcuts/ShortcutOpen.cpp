// Opening a pinned item with the shell's default action, and the item menu of a tile.
#include "draw/Handles.h"
#include "shortcuts/ShortcutItems.h"
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

#include <shellapi.h>
#include <shlobj.h>

namespace {
// Menu ids start above 0 because TrackPopupMenu returns 0 when the menu is dismissed.
constexpr UINT kShowInFolder = 1;
constexpr UINT kUnpin = 2;

void Warn(HWND owner, const std::wstring& text) {
    // Returns only after the box is closed, and other windows' messages are handled meanwhile.
    // Callers must not use references into the items after this call.
    MessageBoxW(owner, text.c_str(), L"Sorvin", MB_ICONWARNING | MB_OK);
}

std::wstring SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so it must be released with LocalFree. IGNORE_INSERTS is needed because no
    // arguments are passed for placeholders in the message.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    LocalFree(buffer);
    return text.empty() ? std::wstring(L"開けませんでした。") : text;
}

bool ShowInFolder(const std::wstring& path) {
    if (!PathExists(path)) {
        return false;
    }
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr)) || list == nullptr) {
        return false;
    }
    // With a count of zero the list names the item itself: the shell opens its parent folder and
    // selects it. The result is not checked, so true means only that the path was found and
    // parsed.
    SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
    CoTaskMemFree(list);
    return true;
}
} // namespace

void ShortcutPanel::OpenShortcut(int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return;
    }
    ShortcutItem& item = items[static_cast<size_t>(index)];
    // Copied: the message box below runs a message loop that may rebuild the items.
    const std::wstring path = item.path;
    if (!PathExists(path)) {
        // The item is updated before the warning, while the reference to it is still valid.
        item.exists = false;
        InvalidateRect(host->window, nullptr, FALSE);
        Warn(host->window,
             L"見つかりません。\n" + path + L"\n\n不要なら右クリックの「ピンを外す」で外せます。");
        return;
    }
    if (!item.exists) {
        item.exists = true;
        item.triedSize = 0; // found again: worth asking the shell once more
        InvalidateRect(host->window, nullptr, FALSE);
        PostMessageW(host->window, WM_APP_REFRESH_ICONS, 0, 0);
    }
    const std::wstring folder = tiles::WorkingFolder(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC lets the launch finish before the call returns. NO_UI silences the shell's own error
    // box, so a failure is reported once, by Warn below.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = host->window;
    info.lpFile = path.c_str();
    // The structure holds bare pointers, so path and folder must live until ShellExecuteExW
    // returns. A null directory is passed when the path has no folder part.
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        // The user backing out, for instance at an elevation prompt, is not an error to report.
        if (error != ERROR_CANCELLED) {
            Warn(host->window, SystemErrorText(error));
        }
    }
}

void ShortcutPanel::ShowItemMenu(int index, POINT screenPoint) {
    const MenuHandle menu(CreatePopupMenu());
    if (!menu) {
        return;
    }
    AppendMenuW(menu.get(), MF_STRING, kShowInFolder, L"フォルダを開く");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kUnpin, L"ピンを外す");
    // RETURNCMD hands back the chosen id directly instead of sending WM_COMMAND. A dismissed menu
    // gives 0, which matches neither branch below.
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, host->window, nullptr));
    // The menu ran a message loop: the list may have changed meanwhile.
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return;
    }
    // Copied for the same reason as in OpenShortcut: Warn lets messages run.
    const std::wstring path = items[static_cast<size_t>(index)].path;
    if (command == kShowInFolder) {
        if (!ShowInFolder(path)) {
            Warn(host->window, L"見つかりません。\n" + path);
        }
    } else if (command == kUnpin) {
        UnpinShortcut(index);
    }
}
