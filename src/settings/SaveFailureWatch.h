#pragma once
// When a failing save becomes worth telling the user: a write that fails now and then (a virus scanner
// in the way for a moment) is simply tried again, but one that keeps failing (a full disk, a folder
// that cannot be made, a folder in the settings file's place) is told once, and told once more when a
// save lands again. The rule is a function of outcomes and times only; the caller brings both.
#include "settings/SettingsFile.h"

#include <windows.h>

#include <string>

// Failures that go on this long are lasting.
constexpr ULONGLONG kLastingSaveFailureMs = 2000;

// BackupFailing: a rolling backup could not be written (told once a run; the saves go on).
enum class SaveNotice { None, Failing, Working, BackupFailing };
// What stands in the way of a failing save, as far as can be told from outside.
enum class SaveProblem { Other, FolderMissing, FolderInPlace };
// Looks at the settings path and its folder after a failed save.
SaveProblem DiagnoseSaveFailure(const std::wstring& settingsPath);

class SaveFailureWatch {
  public:
    // One write's outcome at nowMs; what to tell the user, if anything. A held file (Busy) neither
    // fails nor mends anything.
    SaveNotice OnOutcome(WriteOutcome outcome, ULONGLONG nowMs);
    // The failure was already told some other way (at start): it counts as told from nowMs.
    void MarkTold(ULONGLONG nowMs);

  private:
    bool failing_ = false;
    bool told_ = false;
    ULONGLONG failingSince_ = 0;
};
