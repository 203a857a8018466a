/*
 * Shows the shell's file dialog in folder mode and returns the chosen file system path. The
 * calling thread must have COM initialised, or creating the dialog fails and the result is empty.
 */
#include "dialogs/FolderPicker.h"

#include "draw/Handles.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {
// A string the shell allocated, freed with CoTaskMemFree.
struct ShellText {
    // Stays null until the shell fills it; CoTaskMemFree accepts null. Copying is deleted because
    // two owners would free the same string twice.
    wchar_t* text = nullptr;
    ShellText() = default;
    ShellText(const ShellText&) = delete;
    ShellText& operator=(const ShellText&) = delete;
    ~ShellText() { CoTaskMemFree(text); }
};
} // namespace

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start, const wchar_t* title) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.put())))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the options already set, so the dialog's defaults remain.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(title);
    if (!start.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(folder.put())))) {
            dialog->SetFolder(folder.get());
        }
    }
    // Cancelling also comes back as a failure code, so it ends here.
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt;
    }
    ComPtr<IShellItem> chosen;
    ShellText path;
    if (FAILED(dialog->GetResult(chosen.put())) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path.text)) || path.text == nullptr) {
        return std::nullopt;
    }
    return std::wstring(path.text);
}
