#include "settings/Settings.h"

#include "json/Json.h"
#include "settings/CardRecord.h"
#include "settings/SaveWorker.h"
#include "settings/SettingsBackup.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"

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

// Every write of the file goes through here, so an older snapshot never lands after a newer one.
SettingsSaveWorker& SaveWorker() {
    static SettingsSaveWorker worker;
    return worker;
}

// When the settings file could not be read at all, or was unreadable and could be neither moved
// nor copied aside, any save would destroy the only copy of it: nothing is written in this run.
void BlockSaving() {
    SaveWorker().Block();
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    std::wstring result;
    PWSTR folder = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder != nullptr) {
        result = folder;
    }
    CoTaskMemFree(folder);
    return result;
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
        const std::wstring localData = KnownFolder(FOLDERID_LocalAppData);
        if (!localData.empty()) {
            location.dataDirectory = localData + L"\\Sorvin";
        }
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

namespace {
// Keeps a file that cannot serve as settings out of the way of the next save.
// False when it could not be kept, and then nothing may be saved over it.
bool KeepUnreadableFile(const SettingsLocation& location) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return !SetAsideUnreadable(location.settingsPath, location.dataDirectory, now).empty();
}

// Reads the settings file into settings; true when the default card that follows
// should be written at once.
bool LoadFromFile(AppSettings& settings, SettingsLocation& location) {
    CreateDirectoryW(location.dataDirectory.c_str(), nullptr);
    if (!location.testInstance &&
        GetFileAttributesW(location.settingsPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::wstring localData = KnownFolder(FOLDERID_LocalAppData);
        if (!localData.empty()) {
            ImportOlderSettings(localData + L"\\cards\\settings.json", location.settingsPath);
        }
    }

    // Indexers, backup tools and editors hold the file for a moment; such a hold is waited out.
    const FileContent content = ReadFileWhenFree(location.settingsPath);
    if (content.result == FileReadResult::Missing) {
        return true;
    }
    if (content.result == FileReadResult::Blocked) {
        // Still held: its content is unknown and may be the user's cards, so this run leaves it alone.
        BlockSaving();
        MessageBoxW(
            nullptr,
            L"設定ファイル（settings.json）を読み込めませんでした。ほかのプログラムが使用している可能性が"
            L"あります。この起動中は設定を保存しないため、ファイルは上書きされません。",
            L"Sorvin", MB_ICONWARNING);
        return false;
    }
    if (content.result == FileReadResult::Read) {
        JsonValue document;
        if (ParseJsonDocument(content.bytes, document)) {
            bool autoUpdate = settings.autoUpdate;
            auto records = RecordsFromDocument(document, autoUpdate);
            if (IsSettingsDocument(document, records.size())) {
                settings.autoUpdate = autoUpdate;
                ProgramSettingsFromDocument(document, settings);
                settings.records = std::move(records);
                // Only a file that served as settings is worth keeping as the backup.
                KeepSettingsBackup(location.dataDirectory + L"\\settings.wpf-backup.json", content.bytes);
                return true;
            }
        }
    }
    if (KeepUnreadableFile(location)) {
        return true;
    }
    BlockSaving();
    return false;
}
} // namespace

void LoadSettings() {
    AppSettings& settings = Settings();
    SettingsLocation& location = Location();
    // Without a data directory there is no sound place for the file: nothing is read or written.
    const bool saveDefault = !location.settingsPath.empty() && LoadFromFile(settings, location);
    if (!settings.records.empty()) {
        return;
    }
    auto record = NewCardRecord();
    record->windowId = NewCardId();
    settings.records.push_back(std::move(record));
    if (saveDefault) {
        SaveSettings();
    }
}

void SaveSettings() {
    CancelScheduledSave();
    const std::wstring& path = Location().settingsPath;
    if (!path.empty()) {
        SaveWorker().WriteNow(path, Settings(), ReplaceWait::Briefly);
    }
}

void SaveSettingsInBackground() {
    CancelScheduledSave();
    const std::wstring& path = Location().settingsPath;
    if (!path.empty()) {
        SaveWorker().Post(path, SnapshotOf(Settings()));
    }
}
