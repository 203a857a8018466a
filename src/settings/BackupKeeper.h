#pragma once
// Decides, after each written save, whether its text becomes a backup, and writes the snapshots taken
// before the cards change wholesale. It runs on the save worker with the text that save already built,
// after the settings file is in place: a backup never holds up or fails the save it follows.
#include "settings/BackupRules.h"

#include <optional>
#include <string>
#include <string_view>

enum class BackupOutcome { NotDue, Same, Written, Failed };

class BackupKeeper {
  public:
    BackupKeeper(std::wstring folder, BackupSchedule schedule);
    // The settings text that was just written, holding `cards` cards, at nowMs (UTC, as TimeMsOf).
    BackupOutcome AfterSave(std::string_view text, size_t cards, ULONGLONG nowMs);
    // A snapshot of the cards as they are right before a change of that reason.
    BackupOutcome Snapshot(std::string_view text, size_t cards, BackupReason reason, ULONGLONG nowMs);
    const std::wstring& folder() const { return folder_; }

  private:
    BackupOutcome Write(std::string_view text, size_t cards, BackupReason reason, ULONGLONG nowMs);

    std::wstring folder_;
    BackupSchedule schedule_;
    // The newest periodic backup's time, read from the folder once; later kept here.
    bool knowsNewest_ = false;
    std::optional<ULONGLONG> newestPeriodicMs_;
};

// The current UTC time in milliseconds since 1601.
ULONGLONG UtcNowMs();
