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
// Writes Settings() at once and cancels a pending deferred save.
void SaveSettings();
// The deferred save: writes at once but never waits for a file that another program holds. False
// when such a hold kept the change out and it is worth trying again later.
bool SaveSettingsWithoutWaiting();
// Pushes one write of the whole document to 400 ms after the latest change.
void ScheduleSave();
// Forgets the pending deferred save, if any (SaveSettings begins with it).
void CancelScheduledSave();
// A deferred save is pending.
bool IsSaveScheduled();
