#pragma once
// Cards synced between PCs through the sync folder: merged at start, whenever a device file changes
// and before this PC's own file is written after a change. The merge runs on a worker from a snapshot
// of the cards; its outcome is applied to the running cards in short steps from the message loop
// (changed ones take the new content, new ones come up, deleted ones are put away), and a card the
// user changed meanwhile is left for the next merge.
#include <windows.h>

#include <string>

constexpr UINT WM_APP_SYNC_CHANGED = WM_APP + 24;
// The merge worker's outcome waits.
constexpr UINT WM_APP_SYNC_MERGED = WM_APP + 25;
constexpr UINT_PTR kSyncTimerId = 49376;
// The next step of a merge's outcome.
constexpr UINT_PTR kSyncApplyTimerId = 49377;

// Starts watching the sync folder of Settings() when one is set (again after the folder changed); a
// merge under way for the folder before is dropped.
void StartCardSync(HWND appWindow);
// Ends the worker (waiting for it) and drops a merge not yet applied: for the exit and the end of the
// session, which save the cards as the steps so far have left them.
void StopCardSync();
// The folder being synced with, empty when none.
const std::wstring& SyncingFolder();
// For WM_APP_SYNC_CHANGED: a file in the device folder changed.
void OnSyncFolderChanged();
// For WM_APP_SYNC_MERGED.
void OnSyncMerged();
// For WM_TIMER with kSyncTimerId and kSyncApplyTimerId.
void OnSyncTimer();
void OnSyncApplyTimer();
