#pragma once
// The updater as the application window, the tray menu and the settings dialog see it.
#include "draw/Handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The running version ("1.0.0") and whether this build or test instance has an update source.
std::wstring CurrentVersion();
bool IsUpdateSourceConfigured();

// Timer of automatic checks on the application window.
constexpr UINT_PTR kUpdateTimerId = 49374;

// NotTaken: the offered version's installer ran lately and the program is still older (held back).
enum class UpdateCheckStatus : std::int32_t { UpToDate = 0, InstallerReady = 1, Failed = 2, NotTaken = 3 };

// Posted to the window given to ArmUpdateTimer: the result of a check (lParam, see below), and the word
// that the installer has started and the program is to end as through its exit command.
constexpr UINT WM_APP_UPDATE_RESULT = WM_APP + 5;
constexpr UINT WM_APP_INSTALLER_STARTED = WM_APP + 7;

// One check: created on the UI thread, filled by the worker, handed back with WM_APP_UPDATE_RESULT.
struct UpdateCheckResult {
    bool manual = false;
    UpdateCheckStatus status = UpdateCheckStatus::UpToDate;
    std::wstring version;
    std::wstring notes;
    std::wstring installerPath;
    std::wstring errorText;
    bool tellNotTaken = false; // NotTaken for the first time: the user hears of it once
    // The installer held open for reading only, from the check to the launch, and the digest it had.
    KernelHandle installerFile;
    std::string installerSha256;
};

// At start, before anything can ask for a check: the window that receives the results.
void ReportUpdatesTo(HWND appWindow);
// Post-start: records the window that owns the timer and receives results; arms the first automatic
// check 20 s later when an update source is configured.
void ArmUpdateTimer(HWND appWindow);
// WM_TIMER with kUpdateTimerId.
void OnUpdateTimer();
// Starts a check on a worker thread and returns at once; does nothing while one runs.
void StartUpdateCheck(bool manual);
// WM_APP_UPDATE_RESULT: takes ownership of the result (the lParam) and tells the user.
void HandleUpdateResult(UpdateCheckResult* result);
