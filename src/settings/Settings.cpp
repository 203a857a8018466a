#include "settings/Settings.h"

#include "settings/CardRecord.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {
struct SettingsLocation {
    std::wstring dataDirectory;
    std::wstring settingsPath;
    bool testInstance = false;
};

SettingsLocation& Location() {
    static SettingsLocation location;
    return location;
}
} // namespace

void ResolveDataDirectory() {
    SettingsLocation& location = Location();
    wchar_t buffer[260] = {};
    const DWORD length = GetEnvironmentVariableW(L"SORVIN_DATA_DIR", buffer, 260);
    if (length >= 1 && length <= 259) {
        location.dataDirectory.assign(buffer, length);
        location.testInstance = true;
    } else {
        location.testInstance = false;
        PWSTR folder = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) &&
            folder != nullptr) {
            location.dataDirectory = std::wstring(folder) + L"\\Sorvin";
        }
        CoTaskMemFree(folder);
    }
    location.settingsPath =
        location.dataDirectory.empty() ? std::wstring() : location.dataDirectory + L"\\settings.json";
}

bool IsTestInstance() {
    return Location().testInstance;
}
const std::wstring& DataDirectory() {
    return Location().dataDirectory;
}
const std::wstring& SettingsPath() {
    return Location().settingsPath;
}

void LoadSettings() {
    AppSettings& settings = Settings();
    if (settings.records.empty()) {
        auto record = NewCardRecord();
        record->windowId = NewCardId();
        settings.records.push_back(std::move(record));
    }
}

void SaveSettings() {
    CancelScheduledSave();
}
