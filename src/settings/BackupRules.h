#pragma once
// The rolling backups' rules as plain values: their file names, when the next one is due and which ones
// stay. Times are milliseconds of UTC since 1601 (a FILETIME divided by 10,000), so the rules are
// checked on tables without a clock or a folder.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Periodic backups come while changes are saved; the others are snapshots taken right before the cards
// are changed in a way a user may want to take back.
// BeforeSync is the snapshot before a merge with the other PCs changes this PC's cards.
enum class BackupReason { Periodic, BeforeDelete, BeforeRestore, BeforeReplace, BeforeSync };

struct BackupSchedule {
    ULONGLONG intervalMs = 10ull * 60 * 1000; // at most one periodic backup in this time
    ULONGLONG dayMs = 24ull * 60 * 60 * 1000; // the span of which one periodic backup is kept a while
    size_t keepNewest = 10;                   // the newest periodic backups, whatever their day
    size_t keepDays = 7;                      // the newest days with a periodic backup keep their last
    size_t keepSnapshots = 10;                // the newest snapshots before a change
    size_t keepSyncSnapshots = 10; // of those before a merge, kept apart so merges never crowd out the rest
};

// "settings-<yyyymmdd>-<hhmmss>-<cards>c[-delete|-restore|-replace|-sync][-<attempt>].json", the time
// in UTC.
// The card count is in the name so a list of backups never has to read them; the attempt (2 and on)
// tells apart backups made in the same second.
std::wstring BackupFileName(const SYSTEMTIME& utc, size_t cards, BackupReason reason, int attempt);

struct BackupNameParts {
    SYSTEMTIME utc{};
    ULONGLONG timeMs = 0;
    size_t cards = 0;
    BackupReason reason = BackupReason::Periodic;
    int attempt = 1;
};
// The parts of a name BackupFileName makes; empty for any other name (letter case counts).
std::optional<BackupNameParts> ParseBackupFileName(std::wstring_view name);

ULONGLONG TimeMsOf(const SYSTEMTIME& utc);
SYSTEMTIME SystemTimeOfMs(ULONGLONG timeMs);

// Whether a periodic backup is due when changes are saved at nowMs, given the time of the newest
// periodic backup (none yet: due). A new day is due at once, so every day with changes has one; a
// clock set back is too, or no backup would come until it caught up.
bool IsPeriodicBackupDue(std::optional<ULONGLONG> newestMs, ULONGLONG nowMs, const BackupSchedule& schedule);

struct BackupStamp {
    ULONGLONG timeMs = 0;
    BackupReason reason = BackupReason::Periodic;
};
// The indices of the backups that go: of the periodic ones, all but the newest keepNewest and the
// newest one of each of the newest keepDays days that have one; of the snapshots, all but the newest
// keepSnapshots, and of those before a merge all but the newest keepSyncSnapshots. Ascending.
std::vector<size_t> BackupsToPrune(const std::vector<BackupStamp>& backups, const BackupSchedule& schedule);

// A test instance's shorter span for builtIn: the decimal milliseconds of text when they are 1 to
// builtIn, else builtIn (a longer one would only slow the tests down).
ULONGLONG ShortenedSpan(std::wstring_view text, ULONGLONG builtIn);
