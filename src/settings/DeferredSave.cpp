#include "settings/Settings.h"

#include <windows.h>

namespace {
// A thread timer: it belongs to no window, so SetTimer's result is its only name.
UINT_PTR pendingSaveTimer = 0;

void CALLBACK SaveTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    // The window is never held up here: the save worker writes the file and waits out a hold.
    SaveSettingsInBackground();
}
} // namespace

void CancelScheduledSave() {
    if (pendingSaveTimer != 0) {
        KillTimer(nullptr, pendingSaveTimer);
        pendingSaveTimer = 0;
    }
}

void ScheduleSave() {
    CancelScheduledSave();
    pendingSaveTimer = SetTimer(nullptr, 0, kSaveDelayMs, SaveTimerProc);
}

bool IsSaveScheduled() {
    return pendingSaveTimer != 0;
}
