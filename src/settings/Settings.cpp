#include "settings/Settings.h"

#include "json/Json.h"
#include "settings/BackupFolder.h"
#include "settings/BackupKeeper.h"
#include "settings/CardRecord.h"
#include "settings/ContentStamp.h"
#include "settings/DeviceIdentity.h"
#include "settings/FolderChain.h"
#include "settings/SaveFailureWatch.h"
#include "settings/SaveWorker.h"
#include "settings/SettingsBackup.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <mutex>

namespace {
struct SettingsLocation {
    std::wstring dataDirectory;
    std::wstring settingsPath;
    bool testInstance = false;
    // Added to the system clock's UTC wherever sync stamps or compares times: a test instance may play
    // a PC whose clock runs ahead or behind.
    long long clockOffsetMs = 0;
    // The file was held through the start: nothing is written until a late read has taken it.
    bool awaitingHeldFile = false;
    bool changedWhileAwaiting = false;
    DWORD heldRetryDelayMs = 0;
};

SettingsLocation& Location() {
    static SettingsLocation location;
    return location;
}

// The save worker writes on its own thread, so the watch and its addressee are guarded.
struct SaveReporting {
    std::mutex mutex;
    SaveFailureWatch watch;
    HWND window = nullptr;
    UINT message = 0;
};

SaveReporting& Reporting() {
    static SaveReporting reporting;
    return reporting;
}

void MarkFailureTold() {
    SaveReporting& reporting = Reporting();
    const std::lock_guard<std::mutex> guard(reporting.mutex);
    reporting.watch.MarkTold(GetTickCount64());
}

// Used on the save worker only (or on a WriteNow caller while the worker waits), so never at once.
struct Backups {
    std::optional<BackupKeeper> keeper; // once the data directory is known
    bool failureTold = false;
};

Backups& BackupState() {
    static Backups backups;
    return backups;
}

// A backup that fails is told once a run; the save it follows has landed all the same.
void WatchBackup(BackupOutcome outcome) {
    Backups& backups = BackupState();
    if (outcome != BackupOutcome::Failed || backups.failureTold) {
        return;
    }
    backups.failureTold = true;
    SaveReporting& reporting = Reporting();
    const std::lock_guard<std::mutex> guard(reporting.mutex);
    if (reporting.window != nullptr) {
        PostMessageW(reporting.window, reporting.message, static_cast<WPARAM>(SaveNotice::BackupFailing),
                     static_cast<LPARAM>(SaveProblem::Other));
    }
}

WriteOutcome WriteAndWatch(const std::wstring& path, const AppSettings& settings, ReplaceWait wait) {
    const std::string text = BuildSettingsText(settings);
    const WriteOutcome outcome = WriteSettingsText(path, text, wait);
    // Only the background saves make backups: a save that must finish on its caller (the start's
    // default card, the exit, the end of the session) is never held up by one.
    if (outcome == WriteOutcome::Written && wait == ReplaceWait::Never && BackupState().keeper) {
        WatchBackup(BackupState().keeper->AfterSave(text, settings.records.size(), UtcNowMs()));
    }
    SaveReporting& reporting = Reporting();
    const std::lock_guard<std::mutex> guard(reporting.mutex);
    const SaveNotice notice = reporting.watch.OnOutcome(outcome, GetTickCount64());
    if (notice != SaveNotice::None && reporting.window != nullptr) {
        const SaveProblem problem =
            notice == SaveNotice::Failing ? DiagnoseSaveFailure(path) : SaveProblem::Other;
        PostMessageW(reporting.window, reporting.message, static_cast<WPARAM>(notice),
                     static_cast<LPARAM>(problem));
    }
    // The text stays in memory and a failed write is tried again as one that met a held file is: the
    // worker keeps the snapshot and tries it after a while, until it lands or a newer one comes.
    return outcome == WriteOutcome::Failed ? WriteOutcome::Busy : outcome;
}

// Every write of the file goes through here, so an older snapshot never lands after a newer one.
SettingsSaveWorker& SaveWorker() {
    static SettingsSaveWorker worker(WriteAndWatch);
    return worker;
}

// When the settings file could not be read at all, or was unreadable and could be neither moved
// nor copied aside, any save would destroy the only copy of it: nothing is written in this run.
void BlockSaving() {
    SaveWorker().Block();
}

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t buffer[32] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32);
    return length < 32 ? std::wstring(buffer, length) : std::wstring();
}

// A test instance may shorten the schedule, so its tests see days pass in seconds.
BackupSchedule TestBackupSchedule(bool testInstance) {
    BackupSchedule schedule;
    if (testInstance) {
        schedule.intervalMs =
            ShortenedSpan(EnvironmentText(L"SORVIN_BACKUP_INTERVAL_MS"), schedule.intervalMs);
        schedule.dayMs = ShortenedSpan(EnvironmentText(L"SORVIN_BACKUP_DAY_MS"), schedule.dayMs);
    }
    return schedule;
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
    if (!location.dataDirectory.empty()) {
        BackupState().keeper.emplace(BackupFolderOf(location.dataDirectory),
                                     TestBackupSchedule(location.testInstance));
    }
    location.clockOffsetMs =
        location.testInstance ? ClockOffsetFromText(EnvironmentText(L"SORVIN_TEST_CLOCK_OFFSET_MS")) : 0;
}

void ReportSaveNoticesTo(HWND window, UINT message) {
    SaveReporting& reporting = Reporting();
    const std::lock_guard<std::mutex> guard(reporting.mutex);
    reporting.window = window;
    reporting.message = message;
}

bool IsTestInstance() {
    return Location().testInstance;
}
long long ClockOffsetMs() {
    return Location().clockOffsetMs;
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

// Takes what a read of the settings file gave (Read or TooLarge): the records of a settings file, which
// is then kept as the backup too; anything else is set aside. False when it could not be set aside, and
// then nothing may be saved over it.
bool TakeFileContent(const FileContent& content, SettingsLocation& location, AppSettings& into,
                     bool& hasAutoUpdate) {
    if (content.result == FileReadResult::Read) {
        JsonValue document;
        if (ParseJsonDocument(content.bytes, document)) {
            bool update = into.autoUpdate;
            auto read = RecordsFromDocument(document, update);
            if (IsSettingsDocument(document, read.size())) {
                const JsonValue* member = FindMember(document, "autoUpdate");
                hasAutoUpdate = member != nullptr && member->kind == JsonKind::Bool;
                into.autoUpdate = update;
                ProgramSettingsFromDocument(document, into);
                // A file copied from another PC gets an id of this one's.
                const DeviceIdentity identity =
                    CheckDeviceIdentity({into.sync.deviceId, into.sync.deviceMadeOn}, ThisMachineMarker());
                into.sync.deviceId = identity.deviceId;
                into.sync.deviceMadeOn = identity.madeOn;
                PruneTombstones(into.sync.deletedCards, UnixTimeNowMs());
                into.records = std::move(read);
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

// Reads the settings file into settings; true when the default card that follows
// should be written at once.
bool LoadFromFile(AppSettings& settings, SettingsLocation& location) {
    if (!MakeFolderChain(location.dataDirectory)) {
        // Every save tries to make it again, so a drive that comes back later still gets the changes.
        const std::wstring text =
            L"設定を保存するフォルダー（" + location.dataDirectory +
            L"）を作成できませんでした。作成できるようになるまで、変更は保存されません。";
        MessageBoxW(nullptr, text.c_str(), L"Sorvin", MB_ICONWARNING);
        MarkFailureTold();
        return true;
    }
    // The one instance of this folder is this process now: a temporary file left here was cut short.
    RemoveLeftoverTemporaries(location.settingsPath, location.dataDirectory + L"\\settings.wpf-backup.json");
    RemoveBackupTemporaries(BackupFolderOf(location.dataDirectory));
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
    if (content.result == FileReadResult::Folder) {
        // Not a settings file and not ours to remove; saves fail until it has gone.
        MessageBoxW(nullptr,
                    L"設定ファイル（settings.json）の場所にフォルダーがあるため、設定を読み込めませんでした。"
                    L"このフォルダーを移動するか名前を変えるまで、設定は保存されません。",
                    L"Sorvin", MB_ICONWARNING);
        MarkFailureTold();
        return true;
    }
    if (content.result == FileReadResult::Blocked) {
        // Still held: its content is unknown and may be the user's cards, so nothing is written until a
        // later read has taken it; the run tries again in the background meanwhile.
        location.awaitingHeldFile = true;
        MessageBoxW(
            nullptr,
            L"設定ファイル（settings.json）を読み込めませんでした。ほかのプログラムが使用している可能性が"
            L"あります。読み込めるようになりしだいカードを表示します。それまでは設定を保存しないため、"
            L"ファイルは上書きされません。",
            L"Sorvin", MB_ICONWARNING);
        return false;
    }
    bool hasAutoUpdate = false;
    return TakeFileContent(content, location, settings, hasAutoUpdate);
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

bool IsAwaitingHeldFile() {
    return Location().awaitingHeldFile;
}

bool ChangedWhileAwaitingHeldFile() {
    return Location().changedWhileAwaiting || IsSaveScheduled();
}

std::optional<LateSettings> TryHeldFileAgain(DWORD& nextDelayMs) {
    SettingsLocation& location = Location();
    if (!location.awaitingHeldFile) {
        return std::nullopt;
    }
    const FileContent content = ReadWholeFile(location.settingsPath);
    if (content.result == FileReadResult::Blocked) {
        location.heldRetryDelayMs = NextHeldFileRetryDelay(location.heldRetryDelayMs);
        nextDelayMs = location.heldRetryDelayMs;
        return std::nullopt;
    }
    LateSettings late;
    location.awaitingHeldFile = false;
    // A file gone meanwhile leaves the run's cards to be saved; so does a folder there, whose saves fail.
    if (content.result != FileReadResult::Missing && content.result != FileReadResult::Folder) {
        TakeFileContent(content, location, late.file, late.hasAutoUpdate);
    }
    return late;
}

std::vector<CardRecord*> TakeLateSettings(LateSettings late) {
    AppSettings& settings = Settings();
    if (late.hasAutoUpdate) {
        settings.autoUpdate = late.file.autoUpdate;
    }
    // Kept, so the next save writes them back; the keys this run registered stay until the next start.
    if (late.file.searchHotkey) {
        settings.searchHotkey = std::move(late.file.searchHotkey);
    }
    if (late.file.raiseCardsHotkey) {
        settings.raiseCardsHotkey = std::move(late.file.raiseCardsHotkey);
    }
    if (settings.sync.deviceId.empty() || !late.file.sync.deviceId.empty()) {
        settings.sync.deviceId = std::move(late.file.sync.deviceId);
        settings.sync.deviceMadeOn = std::move(late.file.sync.deviceMadeOn);
    }
    if (!late.file.sync.syncFolder.empty()) {
        settings.sync.syncFolder = std::move(late.file.sync.syncFolder);
    }
    for (CardTombstone& tombstone : late.file.sync.deletedCards) {
        settings.sync.deletedCards.push_back(std::move(tombstone));
    }
    std::vector<CardRecord*> added;
    added.reserve(late.file.records.size());
    for (const auto& record : late.file.records) {
        added.push_back(record.get());
    }
    // The records move, so the run's cards keep pointing at their own.
    for (auto& record : settings.records) {
        late.file.records.push_back(std::move(record));
    }
    settings.records = std::move(late.file.records);
    return added;
}

void SaveSettings() {
    SettingsLocation& location = Location();
    if (location.awaitingHeldFile) {
        // The end of the session calls this whether or not anything changed; a change is one whose
        // deferred save this cancels.
        location.changedWhileAwaiting = location.changedWhileAwaiting || IsSaveScheduled();
        CancelScheduledSave();
        return;
    }
    CancelScheduledSave();
    const std::wstring& path = location.settingsPath;
    if (!path.empty()) {

        SaveWorker().WriteNow(path, Settings(), ReplaceWait::Briefly);
    }
}

void SaveSettingsInBackground() {
    CancelScheduledSave();
    SettingsLocation& location = Location();
    if (location.awaitingHeldFile) {
        location.changedWhileAwaiting = true;
        return;
    }
    const std::wstring& path = location.settingsPath;
    if (!path.empty()) {
        SaveWorker().Post(path, SnapshotOf(Settings()));
    }
}

void KeepSnapshotBeforeChange(BackupReason reason) {
    const SettingsLocation& location = Location();
    // Until the held file is read the cards are a stand-in; nothing of theirs is worth a backup.
    if (location.awaitingHeldFile || location.settingsPath.empty() || !BackupState().keeper) {
        return;
    }
    auto snapshot = std::make_shared<AppSettings>(SnapshotOf(Settings()));
    SaveWorker().Queue([snapshot, reason] {
        const std::string text = BuildSettingsText(*snapshot);
        if (FitsSettingsFile(text.size())) {
            WatchBackup(BackupState().keeper->Snapshot(text, snapshot->records.size(), reason, UtcNowMs()));
        }
    });
}
