#include "update/UpdateCheck.h"

#include "settings/CardRecord.h"
#include "settings/TextConvert.h"
#include "update/InstallOutcome.h"
#include "update/Installer.h"
#include "update/Manifest.h"
#include "update/UpdateSource.h"
#include "update/UpdateTexts.h"
#include "update/Version.h"

#include <atomic>
#include <memory>
#include <utility>

namespace {
constexpr UINT kFirstCheckDelayMs = 20000;
constexpr UINT kCheckPeriodMs = 21600000;

// The updater's process-wide state. Only updateCheckRunning is written by both threads.
struct UpdaterState {
    std::atomic<bool> updateCheckRunning{false};
    bool updatePromptDeclined = false; // UI thread only; lives for the run
    bool resultAwaited = false;        // UI thread only: a user asked while the running check ran
    std::atomic<HWND> updateWindow{nullptr};
};

UpdaterState& State() {
    static UpdaterState state;
    return state;
}
} // namespace

void ReportUpdatesTo(HWND appWindow) {
    State().updateWindow.store(appWindow);
}

void ArmUpdateTimer(HWND appWindow) {
    State().updateWindow.store(appWindow);
    CleanUpAfterInstall(UpdateFolderPath(), CurrentVersion());
    if (IsUpdateSourceConfigured()) {
        SetTimer(appWindow, kUpdateTimerId, kFirstCheckDelayMs, nullptr);
    }
}

void OnUpdateTimer() {
    const HWND window = State().updateWindow.load();
    KillTimer(window, kUpdateTimerId);
    if (Settings().autoUpdate) {
        StartUpdateCheck(false);
    }
    SetTimer(window, kUpdateTimerId, kCheckPeriodMs, nullptr);
}

void StartUpdateCheck(bool manual) {
    if (!IsUpdateSourceConfigured()) {
        if (manual) {
            MessageBoxW(nullptr, L"この版には更新の確認先が設定されていません。", L"Sorvin",
                        MB_ICONINFORMATION);
        }
        return;
    }
    UpdaterState& state = State();
    if (state.updateCheckRunning.exchange(true)) {
        // No second check: the running one answers the user as if asked, however long it still takes.
        if (manual) {
            state.resultAwaited = true;
            MessageBoxW(nullptr, kCheckUnderWayText, L"Sorvin", MB_SETFOREGROUND | MB_ICONINFORMATION);
        }
        return;
    }
    auto result = std::make_unique<UpdateCheckResult>();
    result->manual = manual;
    HANDLE thread = CreateThread(nullptr, 0, RunUpdateCheck, result.get(), 0, nullptr);
    if (thread == nullptr) {
        state.updateCheckRunning.exchange(false);
        return;
    }
    // From here the worker owns the result; nothing ever joins it.
    result.release();
    CloseHandle(thread);
}

void PerformUpdateCheck(UpdateCheckResult& result) {
    UpdateManifest manifest;
    std::wstring errorText;
    if (!LoadManifest(manifest, errorText)) {
        result.status = UpdateCheckStatus::Failed;
        result.errorText = errorText;
        return;
    }
    result.version = Utf8ToWide(manifest.version);
    result.notes = Utf8ToWide(manifest.notes);
    if (manifest.version.empty() || !IsNewerThanCurrent(manifest)) {
        result.status = UpdateCheckStatus::UpToDate;
        return;
    }
    if (!VerifyManifestSignature(manifest)) {
        result.status = UpdateCheckStatus::Failed;
        result.errorText = L"更新情報の署名を確認できませんでした。安全のため更新を中止しました。";
        return;
    }
    // The installer of this version ran and the program came back older: no download, no prompt for a
    // while, one word to the user. Asked for by the user, it is offered all the same.
    if (!result.manual) {
        const std::wstring folder = UpdateFolderPath();
        auto record = ReadLaunchRecord(folder);
        if (record && HoldsBack(*record, manifest.version, CurrentVersion(), NowInSeconds())) {
            result.status = UpdateCheckStatus::NotTaken;
            result.tellNotTaken = !record->reported;
            record->reported = true;
            WriteLaunchRecord(folder, *record);
            return;
        }
    }
    std::wstring installerPath;
    KernelHandle installerFile;
    if (!PrepareInstaller(manifest, installerPath, installerFile, errorText)) {
        result.status = UpdateCheckStatus::Failed;
        result.errorText = errorText;
        return;
    }
    result.status = UpdateCheckStatus::InstallerReady;
    result.installerPath = installerPath;
    // Held until the result is destroyed: a check during the prompt cannot delete it either.
    result.installerFile = std::move(installerFile);
    result.installerSha256 = manifest.sha256;
}

DWORD WINAPI RunUpdateCheck(LPVOID parameter) {
    auto* result = static_cast<UpdateCheckResult*>(parameter);
    PerformUpdateCheck(*result);
    PostUpdateResult(result);
    return 0;
}

void PostUpdateResult(UpdateCheckResult* result) {
    // Without a window PostMessageW would post to this worker thread itself whenever it has a queue, where
    // nobody reads it, and the running flag would never be cleared again.
    const HWND window = State().updateWindow.load();
    if (window == nullptr ||
        !PostMessageW(window, WM_APP_UPDATE_RESULT, 0, reinterpret_cast<LPARAM>(result))) {
        delete result;
        State().updateCheckRunning.exchange(false);
    }
}

void HandleUpdateResult(UpdateCheckResult* result) {
    const std::unique_ptr<UpdateCheckResult> owned(result);
    UpdaterState& state = State();
    // Cleared before any box, so a check may start while one is open.
    state.updateCheckRunning.exchange(false);
    if (!owned) {
        return;
    }
    if (state.resultAwaited) {
        state.resultAwaited = false;
        owned->manual = true;
    }
    switch (owned->status) {
    case UpdateCheckStatus::Failed:
        if (owned->manual) {
            MessageBoxW(nullptr, UpdateFailedText(owned->errorText).c_str(), L"Sorvin",
                        MB_SETFOREGROUND | MB_ICONWARNING);
        }
        break;
    case UpdateCheckStatus::UpToDate:
        if (owned->manual) {
            MessageBoxW(nullptr, UpToDateText(CurrentVersion()).c_str(), L"Sorvin",
                        MB_SETFOREGROUND | MB_ICONINFORMATION);
        }
        break;
    case UpdateCheckStatus::NotTaken:
        if (owned->tellNotTaken) {
            MessageBoxW(nullptr, UpdateNotTakenText(owned->version, CurrentVersion()).c_str(), L"Sorvin",
                        MB_SETFOREGROUND | MB_ICONWARNING);
        }
        break;
    case UpdateCheckStatus::InstallerReady:
        if (owned->manual || !state.updatePromptDeclined) {
            const std::wstring prompt = UpdatePromptText(owned->version, CurrentVersion(), owned->notes);
            const int answer = MessageBoxW(nullptr, prompt.c_str(), L"Sorvin の更新",
                                           MB_TOPMOST | MB_SETFOREGROUND | MB_ICONINFORMATION | MB_YESNO);
            if (answer == IDYES) {
                // The installer replaces the program and starts it again; the application ends first.
                if (LaunchInstaller(owned->installerPath, owned->installerFile.get(), owned->installerSha256,
                                    WideToUtf8(owned->version))) {
                    PostMessageW(state.updateWindow.load(), WM_APP_INSTALLER_STARTED, 0, 0);
                }
            } else {
                state.updatePromptDeclined = true;
            }
        }
        break;
    }
}
