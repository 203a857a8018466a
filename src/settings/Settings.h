#pragma once
// Where the program keeps its data and how settings.json is read and written.
#include "settings/BackupRules.h"
#include "settings/CardRecord.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Saves that keep failing, and their end, are posted to window as message: wParam the SaveNotice,
// lParam the SaveProblem (settings/SaveFailureWatch.h). Posted from the save worker's thread too.
void ReportSaveNoticesTo(HWND window, UINT message);

// Decides the data directory, the settings path and the test-instance flag; touches no file.
void ResolveDataDirectory();
bool IsTestInstance();
// What UnixTimeNowMs adds to the system clock: SORVIN_TEST_CLOCK_OFFSET_MS for a test instance, else 0.
long long ClockOffsetMs();
const std::wstring& DataDirectory();
const std::wstring& SettingsPath();

// Fills Settings() from the file; afterwards it holds at least one record.
void LoadSettings();

// The settings file was held by another program through the whole start: the run began on a default
// card and writes nothing until the file has been read.
bool IsAwaitingHeldFile();
// What a late read of that file gave.
struct LateSettings {
    AppSettings file; // no records for a file gone or set aside meanwhile
    bool hasAutoUpdate = false;
};
// One more try at the held file. Empty while it is still held (nextDelayMs says when to try again);
// otherwise saving is open from now on and the caller brings the records up with TakeLateSettings.
std::optional<LateSettings> TryHeldFileAgain(DWORD& nextDelayMs);
// Puts the file's records before the run's own, which stay until the caller deletes their cards. The
// records that are new to Settings(), in order.
std::vector<CardRecord*> TakeLateSettings(LateSettings late);
// Writes Settings() before it returns (after a background write under way has ended) and cancels
// a pending deferred save; nothing older lands afterwards.
void SaveSettings();
// The deferred save: hands a copy of Settings() to the save worker and returns at once. The
// worker never waits for a file that another program holds; it tries it again later.
void SaveSettingsInBackground();
// The deferred save's delay after the latest change.
constexpr unsigned kSaveDelayMs = 400;
// Pushes one write of the whole document to kSaveDelayMs after the latest change.
void ScheduleSave();
// Forgets the pending deferred save, if any (SaveSettings begins with it).
void CancelScheduledSave();
// A deferred save is pending.
bool IsSaveScheduled();
// Whether anything changed since the start that a save would write (while the held file is awaited).
bool ChangedWhileAwaitingHeldFile();
// Hands the save worker a copy of the cards as they are now, to be kept as a backup of that reason
// before the change is made; the save after the change follows it.
void KeepSnapshotBeforeChange(BackupReason reason);
