#pragma once
// Cards synced between PCs through the sync folder: merged at start, whenever a device file changes
// and before this PC's own file is written after a change; the merge's outcome is applied to the
// running cards (changed ones made again, new ones shown, deleted ones put away).
#include <windows.h>

#include <string>

constexpr UINT WM_APP_SYNC_CHANGED = WM_APP + 24;
constexpr UINT_PTR kSyncTimerId = 49376;

// Starts watching the sync folder of Settings() when one is set (again after the folder changed).
void StartCardSync(HWND appWindow);
// The folder being synced with, empty when none.
const std::wstring& SyncingFolder();
// For WM_APP_SYNC_CHANGED: a file in the device folder changed.
void OnSyncFolderChanged();
// For WM_TIMER with kSyncTimerId.
void OnSyncTimer();
