#pragma once
// What the backup and restore tests share: settings files with known ids and memos, the backups folder
// read back, and a test instance on a shortened backup schedule.
#include "e2e.h"
#include "json/Json.h"
#include "settings/BackupRules.h"

#include <optional>
#include <string>
#include <vector>

namespace backup_e2e {
using namespace e2e;

struct MemoCard {
    std::string id;
    std::string title;
    std::string memo; // JSON string content, already escaped
    bool text = true;
    int left = 100;
};

inline std::string SettingsWith(const std::vector<MemoCard>& cards) {
    std::string json = "{\n  \"autoUpdate\": false,\n  \"windows\": [";
    for (size_t i = 0; i < cards.size(); ++i) {
        const MemoCard& c = cards[i];
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"windowId\": \"" + c.id + "\", \"windowTitle\": \"" + c.title +
                "\", \"left\": " + std::to_string(c.left) +
                ", \"top\": 100, \"width\": 360, \"height\": 260, \"cardKind\": \"" +
                (c.text ? "text" : "shortcut") + "\", \"textContent\": \"" + c.memo + "\"}";
    }
    return json + "\n  ]\n}";
}

inline std::wstring BackupFolder(const std::wstring& dataDir) {
    return dataDir + L"\\backups";
}

struct ListedBackup {
    std::wstring name;
    BackupNameParts parts;
};
// The backups of the folder, newest first; files of other names are left out.
inline std::vector<ListedBackup> Backups(const std::wstring& dataDir) {
    std::vector<ListedBackup> backups;
    for (const std::wstring& name : FileNames(BackupFolder(dataDir))) {
        if (const auto parts = ParseBackupFileName(name)) {
            backups.push_back({name, *parts});
        }
    }
    std::sort(backups.begin(), backups.end(),
              [](const ListedBackup& a, const ListedBackup& b) { return a.parts.timeMs > b.parts.timeMs; });
    return backups;
}

// The names of the folder that are neither backups nor anything but the temporary files of writes.
inline std::vector<std::wstring> TemporaryFiles(const std::wstring& dataDir) {
    std::vector<std::wstring> found;
    for (const std::wstring& name : FileNames(BackupFolder(dataDir))) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".tmp") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// The parsed "windows" of a backup, or empty when the file does not parse as a settings document.
inline std::optional<std::vector<JsonValue>> BackupCards(const std::wstring& dataDir,
                                                         const std::wstring& name) {
    const auto bytes = ReadFileBytes(BackupFolder(dataDir) + L"\\" + name);
    JsonValue document;
    if (!bytes || !ParseJsonDocument(*bytes, document)) {
        return std::nullopt;
    }
    const JsonValue* windows = FindMember(document, "windows");
    if (windows == nullptr || windows->kind != JsonKind::Array) {
        return std::nullopt;
    }
    return windows->elements;
}

inline Environment ShortSchedule(const wchar_t* intervalMs, const wchar_t* dayMs) {
    Environment environment;
    environment.set.emplace_back(L"SORVIN_BACKUP_INTERVAL_MS", intervalMs);
    environment.set.emplace_back(L"SORVIN_BACKUP_DAY_MS", dayMs);
    return environment;
}

// Moves the card a pixel further right, a place it never had, which the program saves after its save
// delay; a test waits longer than that delay between two, or the save is put off again and again.
inline void Nudge(HWND card) {
    const RECT r = WindowRectOf(card);
    SetWindowPos(card, nullptr, r.left + 1, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace backup_e2e
