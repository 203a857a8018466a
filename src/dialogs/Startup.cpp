/*
 * Registers the running executable for start at sign-in and shows in the settings dialog whether
 * the stored entry names this executable, another one or nothing. RegisterStartup and
 * UnregisterStartup change the one Run value, report a failure and then call RefreshStartupStatus,
 * which reads the registry again; the dialog thus shows what is stored, not what was attempted.
 * RunValuePath, ClassifyStartupValue and StartupRunData work on strings alone, without registry or
 * window.
 */
#include "dialogs/Startup.h"

#include "text/Whitespace.h"

#include "resource.h"

#include <cwchar>
#include <vector>

namespace {
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Sorvin";

std::optional<std::wstring> ReadRunValue() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size is in bytes, so half of it is the count of characters; 42 bytes give 22 elements.
    // If the value grows between the two calls, the second fails and the result is empty.
    std::vector<wchar_t> buffer(size / 2 + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer.data());
}
} // namespace

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(260);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A truncated path returns the full buffer size, so only a smaller length proves that the
        // path is whole; otherwise 260 grows to 520 and so on. A failed call returns 0 and gives
        // an empty string.
        if (length < buffer.size()) {
            return std::wstring(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring RunValuePath(std::wstring_view value) {
    const std::wstring text = TrimWhitespace(value);
    if (text.size() >= 2 && text.front() == L'"') {
        // An opening quote without a closing one falls through, and the text is returned with its
        // quote.
        const size_t closing = text.find(L'"', 1);
        if (closing != std::wstring::npos) {
            return text.substr(1, closing - 1);
        }
    }
    return text;
}

StartupState ClassifyStartupValue(const std::optional<std::wstring>& value, std::wstring_view modulePath) {
    if (!value) {
        return StartupState::NotRegistered;
    }
    const std::wstring path = RunValuePath(*value);
    const std::wstring module(modulePath);
    // The comparison is of text, ignoring case: the same file spelled another way, such as by its
    // short name, counts as elsewhere.
    return _wcsicmp(path.c_str(), module.c_str()) == 0 ? StartupState::RegisteredHere
                                                       : StartupState::RegisteredElsewhere;
}

std::wstring StartupRunData(std::wstring_view modulePath) {
    std::wstring data = L"\"";
    data += modulePath;
    data += L"\"";
    return data;
}

void RefreshStartupStatus(HWND dialog) {
    const StartupState state = ClassifyStartupValue(ReadRunValue(), ModulePath());
    const wchar_t* status = L"状態：未登録";
    const wchar_t* registerText = L"スタートアップに登録";
    // The starting values describe the unregistered state, and each case changes only what
    // differs. An entry for another place leaves both buttons enabled, as it can be overwritten or
    // removed.
    bool canRegister = true;
    bool canUnregister = false;
    switch (state) {
    case StartupState::NotRegistered:
        break;
    case StartupState::RegisteredHere:
        status = L"状態：登録済み";
        canRegister = false;
        canUnregister = true;
        break;
    case StartupState::RegisteredElsewhere:
        status = L"状態：登録済み（別の場所の sorvin.exe）";
        registerText = L"この場所で登録し直す";
        canUnregister = true;
        break;
    }
    SetDlgItemTextW(dialog, IDC_SETTINGS_STARTUP_STATUS, status);
    SetDlgItemTextW(dialog, IDC_SETTINGS_STARTUP_REGISTER, registerText);
    EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_REGISTER), canRegister ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_UNREGISTER), canUnregister ? TRUE : FALSE);
}

void RegisterStartup(HWND dialog) {
    const std::wstring data = StartupRunData(ModulePath());
    // REG_SZ data counts its terminating null: 20 characters make 42 bytes.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, REG_SZ, data.c_str(), bytes) !=
        ERROR_SUCCESS) {
        MessageBoxW(dialog, L"スタートアップ登録に失敗しました。", L"Sorvin", MB_ICONWARNING);
    }
    RefreshStartupStatus(dialog);
}

void UnregisterStartup(HWND dialog) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue);
    // A value that is already gone is what the user asked for.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        MessageBoxW(dialog, L"スタートアップの解除に失敗しました。", L"Sorvin", MB_ICONWARNING);
    }
    RefreshStartupStatus(dialog);
}
