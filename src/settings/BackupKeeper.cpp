#include "settings/BackupKeeper.h"

#include "settings/BackupFolder.h"

BackupKeeper::BackupKeeper(std::wstring folder, BackupSchedule schedule)
    : folder_(std::move(folder)), schedule_(schedule) {}

BackupOutcome BackupKeeper::AfterSave(std::string_view text, size_t cards, ULONGLONG nowMs) {
    if (!knowsNewest_) {
        knowsNewest_ = true;
        for (const BackupFile& backup : ListBackups(folder_)) {
            if (backup.parts.reason == BackupReason::Periodic) {
                newestPeriodicMs_ = backup.parts.timeMs;
                break;
            }
        }
    }
    if (!IsPeriodicBackupDue(newestPeriodicMs_, nowMs, schedule_)) {
        return BackupOutcome::NotDue;
    }
    const BackupOutcome outcome = Write(text, cards, BackupReason::Periodic, nowMs);
    // Content that is already kept counts as this period's backup too, so the next one waits its turn.
    if (outcome != BackupOutcome::Failed) {
        newestPeriodicMs_ = nowMs;
    }
    return outcome;
}

BackupOutcome BackupKeeper::Snapshot(std::string_view text, size_t cards, BackupReason reason,
                                     ULONGLONG nowMs) {
    return Write(text, cards, reason, nowMs);
}

BackupOutcome BackupKeeper::Write(std::string_view text, size_t cards, BackupReason reason, ULONGLONG nowMs) {
    const std::vector<BackupFile> before = ListBackups(folder_);
    if (const std::optional<size_t> same = FindSameBackup(folder_, before, text)) {
        // A periodic backup gives way to newer ones within the hour; the state right before a delete or a
        // restore is kept as long as snapshots are, so the one file takes the snapshot's name.
        const BackupFile& kept = before[*same];
        if (reason != BackupReason::Periodic && kept.parts.reason == BackupReason::Periodic) {
            if (RenameBackup(folder_, kept, SystemTimeOfMs(nowMs), reason).empty()) {
                return BackupOutcome::Failed;
            }
            PruneBackups(folder_, ListBackups(folder_), schedule_);
        }
        return BackupOutcome::Same;
    }
    const std::wstring name = WriteBackupFile(folder_, text, SystemTimeOfMs(nowMs), cards, reason);
    if (name.empty()) {
        return BackupOutcome::Failed;
    }
    PruneBackups(folder_, ListBackups(folder_), schedule_);
    return BackupOutcome::Written;
}

ULONGLONG UtcNowMs() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000;
}
