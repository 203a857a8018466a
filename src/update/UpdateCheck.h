#pragma once
// The pieces of one update check below the public API, apart so tests can run a check directly.
#include "update/Updater.h"

#include <windows.h>

// Fills the result the way the worker does: manifest, version, signature, installer.
void PerformUpdateCheck(UpdateCheckResult& result);
// The worker thread's routine: PerformUpdateCheck, then PostUpdateResult; returns 0.
DWORD WINAPI RunUpdateCheck(LPVOID result);
// Hands the result to the application window; destroys it when the window is gone.
void PostUpdateResult(UpdateCheckResult* result);
