// The rolling backups' names, schedule and pruning, as tables.
#include "settings/BackupRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr ULONGLONG kMinute = 60ull * 1000;
constexpr ULONGLONG kDay = 24 * 60 * kMinute;

SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// A midnight of UTC, so that day boundaries in the tables are where they read.
const ULONGLONG kMidnight = TimeMsOf(Utc(2026, 12, 21, 0, 0, 0));
} // namespace

TEST(BackupRules, NamesReadBackAsWritten) {
    struct Case {
        SYSTEMTIME utc;
        size_t cards;
        BackupReason reason;
        int attempt;
        const wchar_t* name;
    };
    const Case cases[] = {
        {Utc(2026, 12, 21, 20, 30, 5), 3, BackupReason::Periodic, 1, L"settings-20261221-203005-3c.json"},
        {Utc(2026, 1, 2, 3, 4, 5), 0, BackupReason::BeforeDelete, 1,
         L"settings-20260102-030405-0c-delete.json"},
        {Utc(2026, 1, 2, 3, 4, 5), 12, BackupReason::BeforeRestore, 2,
         L"settings-20260102-030405-12c-restore-2.json"},
        {Utc(1999, 12, 31, 23, 59, 59), 999999, BackupReason::BeforeReplace, 17,
         L"settings-19991231-235959-999999c-replace-17.json"},
        {Utc(2026, 12, 21, 23, 40, 0), 1000, BackupReason::BeforeSync, 1,
         L"settings-20261221-234000-1000c-sync.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        EXPECT_EQ(BackupFileName(c.utc, c.cards, c.reason, c.attempt), c.name);
        const auto parts = ParseBackupFileName(c.name);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->cards, c.cards);
        EXPECT_EQ(parts->reason, c.reason);
        EXPECT_EQ(parts->attempt, c.attempt);
        EXPECT_EQ(parts->timeMs, TimeMsOf(c.utc));
        EXPECT_EQ(parts->utc.wHour, c.utc.wHour);
    }
}

TEST(BackupRules, OtherNamesAreNotBackups) {
    const wchar_t* names[] = {
        L"settings.json",
        L"settings.wpf-backup.json",
        L"settings-20261221-203005-3c.json.tmp",
        L"settings-20261221-203005-3c.JSON",
        L"Settings-20261221-203005-3c.json",
        L"settings-20261221-203005.json",
        L"settings-20261221-203005-c.json",
        L"settings-20261221-203005-03c.json",
        L"settings-20261221-203005-3c-1.json", // the first attempt carries no number
        L"settings-20261221-203005-3c-02.json",
        L"settings-20261221-203005-3c-other.json",
        L"settings-20261221-203005-1234567c.json", // a count no file of the reader's size holds
        L"settings-20260230-203005-3c.json",       // no 30th of February
        L"settings-20261221-243005-3c.json",
        L"settings-2026122-1203005-3c.json",
        L"settings-20261221-203005-3c.json ",
    };
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
        EXPECT_FALSE(ParseBackupFileName(name).has_value());
    }
}

TEST(BackupRules, PeriodicBackupIsDueAfterTheIntervalOnANewDayOrWhenTheClockWentBack) {
    const BackupSchedule schedule;
    struct Case {
        const char* name;
        std::optional<ULONGLONG> newest;
        ULONGLONG now;
        bool due;
    };
    const ULONGLONG noon = kMidnight + 12 * 60 * kMinute;
    const Case cases[] = {
        {"no backup yet", std::nullopt, noon, true},
        {"a minute after the last", noon, noon + kMinute, false},
        {"just short of ten minutes", noon, noon + 10 * kMinute - 1, false},
        {"ten minutes after", noon, noon + 10 * kMinute, true},
        {"hours after", noon, noon + 5 * 60 * kMinute, true},
        {"the same instant", noon, noon, false},
        {"two minutes into the next day", kMidnight + kDay - kMinute, kMidnight + kDay + kMinute, true},
        {"the clock set back", noon, noon - kMinute, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPeriodicBackupDue(c.newest, c.now, schedule), c.due);
    }
}

TEST(BackupRules, ShortenedScheduleCountsItsOwnDays) {
    BackupSchedule schedule;
    schedule.intervalMs = 1000;
    schedule.dayMs = 4000;
    EXPECT_FALSE(IsPeriodicBackupDue(8000, 8999, schedule));
    EXPECT_TRUE(IsPeriodicBackupDue(8000, 9000, schedule));
    EXPECT_TRUE(IsPeriodicBackupDue(11900, 12100, schedule)); // a new day of four seconds
    EXPECT_FALSE(IsPeriodicBackupDue(12000, 12500, schedule));
}

TEST(BackupRules, PruningKeepsTheNewestTenTheLastOfSevenDaysAndTenSnapshots) {
    const BackupSchedule schedule;
    struct Case {
        const char* name;
        std::vector<BackupStamp> backups;
        std::vector<size_t> pruned;
    };
    const auto periodic = [](ULONGLONG at) { return BackupStamp{at, BackupReason::Periodic}; };
    const auto snapshot = [](ULONGLONG at) { return BackupStamp{at, BackupReason::BeforeDelete}; };
    const auto series = [&](ULONGLONG from, size_t count, ULONGLONG step) {
        std::vector<BackupStamp> stamps;
        for (size_t i = 0; i < count; ++i) {
            stamps.push_back(periodic(from + i * step));
        }
        return stamps;
    };
    const ULONGLONG day3 = kMidnight + 3 * kDay;
    std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"ten of one afternoon", series(day3 + 12 * 60 * kMinute, 10, 10 * kMinute), {}},
        {"eleven of one afternoon: the oldest goes", series(day3 + 12 * 60 * kMinute, 11, 10 * kMinute), {0}},
        // Newest first in the file order, so the kept ones are the leading indices.
        {"twelve in any order", {}, {}},
    };
    {
        std::vector<BackupStamp> reversed = series(day3, 12, 10 * kMinute);
        std::reverse(reversed.begin(), reversed.end());
        cases[3].backups = reversed;
        cases[3].pruned = {10, 11};
    }
    {
        // One backup on each of nine days, then ten more today: the nine days' lasts give way to the
        // newest ten except for the six days before today (today is the seventh day).
        Case c{"nine older days and a busy today", {}, {}};
        for (ULONGLONG day = 0; day < 9; ++day) {
            c.backups.push_back(periodic(kMidnight + day * kDay + 8 * 60 * kMinute));
            c.backups.push_back(periodic(kMidnight + day * kDay + 9 * 60 * kMinute));
        }
        for (const BackupStamp& stamp : series(kMidnight + 9 * kDay + 60 * kMinute, 10, 10 * kMinute)) {
            c.backups.push_back(stamp);
        }
        // Days 0 to 2 go whole; days 3 to 8 keep their 9 o'clock backup and lose the 8 o'clock one.
        c.pruned = {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16};
        cases.push_back(c);
    }
    {
        // A burst of merges never crowds out the snapshot before a delete.
        Case c{"snapshots before merges are kept apart from the other snapshots", {}, {}};
        c.backups.push_back(snapshot(day3));
        for (size_t i = 0; i < 12; ++i) {
            c.backups.push_back({day3 + (i + 1) * kMinute, BackupReason::BeforeSync});
        }
        c.pruned = {1, 2};
        cases.push_back(c);
    }
    {
        Case c{"snapshots are kept apart from the periodic ones", {}, {}};
        for (size_t i = 0; i < 12; ++i) {
            c.backups.push_back(snapshot(day3 + i * kMinute));
        }
        c.backups.push_back(periodic(day3));
        c.pruned = {0, 1};
        cases.push_back(c);
    }
    {
        Case c{"the last of each day even when the newest ten are all older", {}, {}};
        c.backups = series(kMidnight, 12, kMinute);          // day 0, twelve of them
        c.backups.push_back(periodic(kMidnight + 5 * kDay)); // day 5
        // Newest ten: the day-5 one and nine of day 0 (indices 3 to 11); index 11 is day 0's last too.
        c.pruned = {0, 1, 2};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupsToPrune(c.backups, schedule), c.pruned);
    }
}

TEST(BackupRules, ShortenedDaysKeepOneEachOfTheNewestSeven) {
    BackupSchedule schedule;
    schedule.intervalMs = 1000;
    schedule.dayMs = 3000;
    schedule.keepNewest = 2;
    // One backup a second for 30 s: ten "days" of three.
    std::vector<BackupStamp> backups;
    for (ULONGLONG second = 0; second < 30; ++second) {
        backups.push_back({kMidnight + second * 1000, BackupReason::Periodic});
    }
    const std::vector<size_t> pruned = BackupsToPrune(backups, schedule);
    std::vector<size_t> kept;
    for (size_t i = 0; i < backups.size(); ++i) {
        if (std::find(pruned.begin(), pruned.end(), i) == pruned.end()) {
            kept.push_back(i);
        }
    }
    // kMidnight is a multiple of three seconds, so each day ends at an index 3k+2: the newest two, and
    // the last second of the seven newest days (days 3 to 9).
    EXPECT_EQ(kept, (std::vector<size_t>{11, 14, 17, 20, 23, 26, 28, 29}));
}

TEST(BackupRules, TestInstanceSpansAreShorterOrIgnored) {
    struct Case {
        const wchar_t* text;
        ULONGLONG span;
    };
    const Case cases[] = {
        {L"1000", 1000}, {L"1", 1},       {L"600000", 600000}, {L"600001", 600000},         {L"0", 600000},
        {L"", 600000},   {L"-5", 600000}, {L"10 ", 600000},    {L"99999999999999", 600000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenedSpan(c.text, 600000), c.span);
    }
}
