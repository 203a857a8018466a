#pragma once
// Where the program keeps its data and how settings.json is read and written.
#include <string>

// Decides the data directory, the settings path and the test-instance flag; touches no file.
void ResolveDataDirectory();
bool IsTestInstance();
const std::wstring& DataDirectory();
const std::wstring& SettingsPath();

// Fills Settings() from the file; afterwards it holds at least one record.
void LoadSettings();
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
