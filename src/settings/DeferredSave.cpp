#include "settings/Settings.h"

#include <windows.h>

#include <algorithm>

namespace {
constexpr UINT kSaveDelayMs = 400;
// A save that another program's hold on the file kept out is tried again, less often the longer
// the hold lasts, so a file held for hours costs one write every few seconds.
constexpr UINT kLongestRetryDelayMs = 5000;

// A thread timer: it belongs to no window, so SetTimer's result is its only name.
UINT_PTR pendingSaveTimer = 0;
// The delay of the pending retry; 0 while the pending save (if any) follows a change.
UINT retryDelayMs = 0;

void CALLBACK SaveTimerProc(HWND, UINT, UINT_PTR, DWORD);

void ArmSaveTimer(UINT delayMs) {
    CancelScheduledSave();
    pendingSaveTimer = SetTimer(nullptr, 0, delayMs, SaveTimerProc);
}

void CALLBACK SaveTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    CancelScheduledSave();
    // The window is never held up here: the file is tried once, and a hold is waited out by timers.
    if (SaveSettingsWithoutWaiting()) {
        retryDelayMs = 0;
        return;
    }
    retryDelayMs = retryDelayMs == 0 ? kSaveDelayMs : std::min(retryDelayMs * 2, kLongestRetryDelayMs);
    ArmSaveTimer(retryDelayMs);
}
} // namespace

void CancelScheduledSave() {
    if (pendingSaveTimer != 0) {
        KillTimer(nullptr, pendingSaveTimer);
        pendingSaveTimer = 0;
    }
}

void ScheduleSave() {
    retryDelayMs = 0;
    ArmSaveTimer(kSaveDelayMs);
}

bool IsSaveScheduled() {
    return pendingSaveTimer != 0;
}
