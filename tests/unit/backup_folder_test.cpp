// The rolling backups on a real folder: what the keeper writes and when, identical content kept once,
// pruning, the snapshot that takes over a periodic backup of the same content, and files cut short.
#include "e2e.h"
#include "settings/BackupFolder.h"
#include "settings/BackupKeeper.h"
#include "settings/CardRecord.h"
#include "settings/SettingsDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;

namespace {
// Milliseconds, the unit of the times handed to the keeper; ull makes the schedule arithmetic
// below 64-bit.
constexpr ULONGLONG kMinute = 60ull * 1000;

// A fixed moment instead of the real clock, because the time handed to the keeper ends up in the
// file name: noon gives settings-20261221-120000, which the tests can then spell out literally.
ULONGLONG Noon() {
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 12;
    utc.wDay = 21;
    utc.wHour = 12;
    return TimeMsOf(utc);
}

// Equal arguments must give equal bytes, since the tests compare file contents with a second call.
// The window ids are therefore fixed by index (card-0, card-1), and nothing here depends on the
// time. Cards share the memo.
std::string SettingsText(const std::wstring& memo, size_t cards = 1) {
    AppSettings settings;
    for (size_t i = 0; i < cards; ++i) {
        auto record = NewCardRecord();
        record->windowId = L"card-" + std::to_wstring(i);
        record->kind = CardKind::Text;
        record->textContent = memo;
        settings.records.push_back(std::move(record));
    }
    return BuildSettingsText(settings);
}

// Keeps the order ListBackups gives, which the expectations below take to be newest first.
std::vector<std::wstring> BackupNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const BackupFile& backup : ListBackups(folder)) {
        names.push_back(backup.name);
    }
    return names;
}
} // namespace

// The default schedule asks for ten minutes between periodic backups. The Same at 12:10 writes no
// file but still restarts that interval: 12:15 is not due although the only file dates from 12:00,
// and 12:20 is due, ten minutes after the Same.
TEST(BackupKeeper, PeriodicBackupsComeOnScheduleAndKeepIdenticalContentOnce) {
    TempDir data;
    const std::wstring folder = BackupFolderOf(data.path());
    BackupKeeper keeper(folder, BackupSchedule{});
    const ULONGLONG noon = Noon();
    struct Step {
        ULONGLONG at;
        std::wstring memo;
        BackupOutcome outcome;
    };
    const Step steps[] = {
        {noon, L"one", BackupOutcome::Written}, // the folder is made by the first
        {noon + kMinute, L"two", BackupOutcome::NotDue},
        {noon + 10 * kMinute, L"one", BackupOutcome::Same}, // back to what is kept
        {noon + 15 * kMinute, L"three", BackupOutcome::NotDue},
        {noon + 20 * kMinute, L"three", BackupOutcome::Written},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(keeper.AfterSave(SettingsText(step.memo), 1, step.at), step.outcome);
    }
    // Five saves leave two files. There is none for 12:10, and the file from 12:00 keeps its old
    // name.
    EXPECT_EQ(BackupNames(folder), (std::vector<std::wstring>{L"settings-20261221-122000-1c.json",
                                                              L"settings-20261221-120000-1c.json"}));
    EXPECT_EQ(ReadFileBytes(folder + L"\\settings-20261221-122000-1c.json"), SettingsText(L"three"));
}

TEST(BackupKeeper, TheNewestTenAreKeptAndAKeeperOfALaterRunKnowsTheLastOne) {
    TempDir data;
    const std::wstring folder = BackupFolderOf(data.path());
    const ULONGLONG noon = Noon();
    {
        // This keeper goes out of scope before the later one is made, so what the later one knows
        // can only come from the folder.
        BackupKeeper keeper(folder, BackupSchedule{});
        // Twelve backups from 12:00 to 13:50, each with its own memo so that none counts as Same.
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(keeper.AfterSave(SettingsText(std::to_wstring(i)), 1, noon + i * 10 * kMinute),
                      BackupOutcome::Written);
        }
    }
    std::vector<std::wstring> names = BackupNames(folder);
    // Must stop the test on failure, as front() and back() on an empty list are undefined. The ten
    // left run from 12:20 to 13:50; 12:00 and 12:10 were pruned. The day's last backup is already
    // among the newest ten, so the daily rule keeps nothing extra.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), L"settings-20261221-135000-1c.json");
    EXPECT_EQ(names.back(), L"settings-20261221-122000-1c.json");
    // The next run starts from the folder: five minutes after the newest backup nothing is due yet.
    BackupKeeper later(folder, BackupSchedule{});
    EXPECT_EQ(later.AfterSave(SettingsText(L"new"), 1, noon + 115 * kMinute), BackupOutcome::NotDue);
    // Exactly ten minutes after 13:50 counts as due, and the refused save at 13:55 must not have
    // restarted the interval.
    EXPECT_EQ(later.AfterSave(SettingsText(L"new"), 1, noon + 120 * kMinute), BackupOutcome::Written);
}

TEST(BackupKeeper, SnapshotOfKeptContentTakesThePeriodicBackupsPlaceAndNewContentIsWrittenBeside) {
    TempDir data;
    const std::wstring folder = BackupFolderOf(data.path());
    BackupKeeper keeper(folder, BackupSchedule{});
    const ULONGLONG noon = Noon();
    ASSERT_EQ(keeper.AfterSave(SettingsText(L"kept", 2), 2, noon), BackupOutcome::Written);
    // Same means the content was already kept, yet the folder changes: the periodic 12:00 name
    // gives way to one with the snapshot's time and reason, still a single file.
    EXPECT_EQ(keeper.Snapshot(SettingsText(L"kept", 2), 2, BackupReason::BeforeDelete, noon + kMinute),
              BackupOutcome::Same);
    EXPECT_EQ(BackupNames(folder), (std::vector<std::wstring>{L"settings-20261221-120100-2c-delete.json"}));
    // Twice in one second: the second takes the next attempt number rather than the first one's place.
    EXPECT_EQ(keeper.Snapshot(SettingsText(L"a"), 1, BackupReason::BeforeRestore, noon + 2 * kMinute),
              BackupOutcome::Written);
    // 300 ms later is still 12:02:00 in a name that counts whole seconds, so only the suffix -2
    // tells the files apart. The first attempt carries no number.
    EXPECT_EQ(keeper.Snapshot(SettingsText(L"b"), 1, BackupReason::BeforeRestore, noon + 2 * kMinute + 300),
              BackupOutcome::Written);
    EXPECT_EQ(ReadFileBytes(folder + L"\\settings-20261221-120200-1c-restore.json"), SettingsText(L"a"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\settings-20261221-120200-1c-restore-2.json"), SettingsText(L"b"));
}

TEST(BackupKeeper, BackupThatCannotBeWrittenFailsAndLeavesNothing) {
    TempDir data;
    // A file where the folder belongs.
    ASSERT_TRUE(WriteFileBytes(data.File(L"backups"), "not a folder"));
    BackupKeeper keeper(BackupFolderOf(data.path()), BackupSchedule{});
    EXPECT_EQ(keeper.AfterSave(SettingsText(L"x"), 1, Noon()), BackupOutcome::Failed);
    // The blocking file is still there and no temporary was left beside it.
    EXPECT_EQ(FileNames(data.path()), (std::vector<std::wstring>{L"backups"}));
}

TEST(BackupFolder, LeftoversOfKillsAreNotBackupsAndGoAtStart) {
    TempDir data;
    const std::wstring folder = BackupFolderOf(data.path());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::string whole = SettingsText(L"memo");
    // A write that stopped partway: the first 40 bytes under the temporary name.
    ASSERT_TRUE(WriteFileBytes(folder + L"\\settings-20261221-120000-1c.json.tmp", whole.substr(0, 40)));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\settings-20261221-121000-1c.json", whole));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\notes.txt", "the user's own"));
    EXPECT_EQ(BackupNames(folder), (std::vector<std::wstring>{L"settings-20261221-121000-1c.json"}));
    RemoveBackupTemporaries(folder);
    // The temporary goes, while the finished backup and the unrelated file stay.
    EXPECT_EQ(FileNames(folder),
              (std::vector<std::wstring>{L"notes.txt", L"settings-20261221-121000-1c.json"}));
}

TEST(BackupFolder, WholeBackupsAreToldFromCutOrForeignOnesByTheirEnds) {
    TempDir data;
    // The memo imitates the end of a settings file, so brackets inside a text must not pass for
    // the real ones. Two cards are needed for the "},"  between them: the cut at find + 5 keeps
    // the four spaces and the brace but drops the comma, leaving a complete card in an unclosed
    // list.
    const std::string whole = SettingsText(L"line one\nif (a) { b(); }\n]\n}", 2);
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    const Case cases[] = {
        {"as written", whole, true},
        {"no cards", BuildSettingsText(AppSettings{}), true},
        {"cut in the memo", whole.substr(0, whole.size() / 2), false},
        {"cut after the first card", whole.substr(0, whole.find("    },") + 5), false},
        {"cut before the last brace", whole.substr(0, whole.size() - 1), false},
        {"zeros at the end", whole.substr(0, whole.size() - 20) + std::string(20, '\0'), false},
        {"empty", std::string(), false},
        {"something else", std::string("[1, 2, 3]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = data.File(L"backup.json");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        EXPECT_EQ(LooksWhole(path), c.whole);
    }
    // A file that does not exist is simply not whole.
    EXPECT_FALSE(LooksWhole(data.File(L"missing.json")));
}

// Random sequences of saves and snapshots at random moments, checked after each step against what must
// always hold: the text just handed over is kept (unless it was not due), no content is kept twice,
// and the folder never holds more than the schedule keeps.
TEST(BackupKeeper, RandomSavesAndSnapshotsKeepEveryPromise) {
    // Differs from run to run; the trace below prints it with a failure, so the same sequence can
    // be replayed by setting it here.
    const unsigned seed = static_cast<unsigned>(GetTickCount64());
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::srand(seed);
    TempDir data;
    const std::wstring folder = BackupFolderOf(data.path());
    BackupSchedule schedule;
    schedule.intervalMs = 10 * kMinute;
    BackupKeeper keeper(folder, schedule);
    ULONGLONG now = Noon();
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Mostly minutes apart, now and then hours or a day, a few contents that come back.
        const int jump = std::rand() % 20;
        // Of 20 values, 14 step one to five minutes, five step three hours and one steps 26 hours,
        // which always reaches another day. Time never goes back.
        now += jump < 14 ? (1 + std::rand() % 5) * kMinute : jump < 19 ? 3 * 60 * kMinute : 26 * 60 * kMinute;
        // Just 40 different texts over 300 steps, so contents return and the Same paths are taken
        // too.
        const std::string text = SettingsText(std::to_wstring(std::rand() % 40));
        const bool snapshot = std::rand() % 5 == 0;
        const BackupOutcome outcome = snapshot ? keeper.Snapshot(text, 1, BackupReason::BeforeDelete, now)
                                               : keeper.AfterSave(text, 1, now);
        ASSERT_NE(outcome, BackupOutcome::Failed);
        const std::vector<BackupFile> backups = ListBackups(folder);
        size_t periodic = 0;
        size_t snapshots = 0;
        bool kept = false;
        std::vector<std::string> contents;
        for (const BackupFile& backup : backups) {
            (backup.parts.reason == BackupReason::Periodic ? periodic : snapshots) += 1;
            const auto bytes = ReadFileBytes(folder + L"\\" + backup.name);
            // Must stop here on failure, because the bytes are dereferenced next.
            ASSERT_TRUE(bytes.has_value());
            // Counted before this backup's bytes are added, so each file is compared with those
            // listed before it and not with itself.
            EXPECT_EQ(std::count(contents.begin(), contents.end(), *bytes), 0) << "kept twice";
            contents.push_back(*bytes);
            kept = kept || *bytes == text;
        }
        // A snapshot must leave its text in the folder even when it reports Same; a periodic save
        // is held to this when it reports Written.
        if (snapshot || outcome == BackupOutcome::Written) {
            EXPECT_TRUE(kept) << "the text handed over is not among the backups";
        }
        // The newest backups and the last ones of each day are two sets that may overlap, so their
        // sum is an upper bound, with the default counts 10 + 7 = 17.
        EXPECT_LE(periodic, schedule.keepNewest + schedule.keepDays);
        // The snapshots here share one reason, BeforeDelete, so a single limit covers them; those
        // made before a sync are pruned as a separate group.
        EXPECT_LE(snapshots, schedule.keepSnapshots);
    }
}
