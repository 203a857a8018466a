// Rolling backups end to end: the schedule and its pruning on a shortened clock, the snapshot right
// before a delete, and kills in the middle of a backup write.
#include "backup_e2e.h"
#include "dialogs_e2e.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace backup_e2e;

TEST(Backups, ChangesMakeOneBackupAnIntervalAndPruningKeepsTheNewestTenAndTheLastOfEachDay) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), SettingsWith({{"one", "One", "memo"}})));
    // Seconds for minutes and four seconds for a day: twenty seconds of changes span five days.
    Sorvin sorvin(temp.path(), ShortSchedule(L"1000", L"4000"));
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 20s) {
        Nudge(card);
        PumpMessagesFor(600ms);
    }
    ASSERT_TRUE(dialogs_e2e::SettledStamp(sorvin.SettingsPath()).has_value());

    const std::vector<ListedBackup> backups = Backups(temp.path());
    std::wstring listing;
    for (const ListedBackup& backup : backups) {
        listing += backup.name + L" ";
    }
    SCOPED_TRACE(testing::Message() << "backups: " << std::string(listing.begin(), listing.end()));
    ASSERT_GE(backups.size(), 10u);
    ASSERT_LE(backups.size(), 17u);
    for (size_t i = 0; i < backups.size(); ++i) {
        EXPECT_EQ(backups[i].parts.reason, BackupReason::Periodic);
        const auto cards = BackupCards(temp.path(), backups[i].name);
        ASSERT_TRUE(cards.has_value());
        ASSERT_EQ(cards->size(), 1u);
        EXPECT_EQ(MemberString(cards->front(), "textContent"), "memo");
        // At most one backup an interval: names a whole second apart at least.
        if (i + 1 < backups.size()) {
            EXPECT_GE(backups[i].parts.timeMs - backups[i + 1].parts.timeMs, 1000u);
        }
    }
    // Past the newest ten, a backup stays only as its day's last: one a day.
    std::set<ULONGLONG> days;
    for (size_t i = 10; i < backups.size(); ++i) {
        EXPECT_TRUE(days.insert(backups[i].parts.timeMs / 4000).second);
    }
    // Twenty seconds at a save every 600 ms made more than the ten kept ones: the oldest went.
    EXPECT_GE(backups.back().parts.timeMs, backups.front().parts.timeMs - 20000);
    // The older ones span at most eleven seconds, which touch at most four days of four seconds.
    EXPECT_LE(backups.size() - 10, 4u);
}

TEST(Backups, DeletedCardIsInTheSnapshotTakenRightBeforeTheDelete) {
    dialogs_e2e::SeededSession session;
    ASSERT_TRUE(WriteFileBytes(session.temp.File(L"settings.json"),
                               SettingsWith({{"alpha-id", "Alpha", "first line\\nsecond line"},
                                             {"beta-id", "beta", "", false, 500}})));
    Sorvin& sorvin = session.sorvin;
    ASSERT_TRUE(sorvin.Start(L"", 2));
    const HWND dialog = dialogs_e2e::OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(Send(dialogs_e2e::ListOf(dialog), LB_SETCURSEL, 0), 0); // Alpha
    dialogs_e2e::ClickButton(dialog, IDC_WINDOWLIST_DELETE);
    const HWND question =
        WaitForMessageBox(sorvin.Id(), L"「Alpha」を削除しますか？（設定からも削除されます）");
    ASSERT_NE(question, nullptr);
    dialogs_e2e::ClickButton(question, IDYES);

    std::vector<ListedBackup> backups;
    ASSERT_TRUE(WaitUntil([&] {
        backups = Backups(session.temp.path());
        return backups.size() >= 2;
    }));
    // The snapshot holds both cards; the periodic backup of the first save after it, the one left.
    const auto snapshot = std::find_if(backups.begin(), backups.end(), [](const ListedBackup& b) {
        return b.parts.reason == BackupReason::BeforeDelete;
    });
    ASSERT_NE(snapshot, backups.end());
    EXPECT_EQ(snapshot->parts.cards, 2u);
    const auto cards = BackupCards(session.temp.path(), snapshot->name);
    ASSERT_TRUE(cards.has_value());
    ASSERT_EQ(cards->size(), 2u);
    EXPECT_EQ(MemberString(cards->front(), "windowId"), "alpha-id");
    EXPECT_EQ(MemberString(cards->front(), "textContent"), "first line\nsecond line");
    EXPECT_EQ(backups.front().parts.reason, BackupReason::Periodic);
    EXPECT_EQ(backups.front().parts.cards, 1u);
    EXPECT_TRUE(dialogs_e2e::Contains(ReadFileBytes(sorvin.SettingsPath()), "beta-id"));
    EXPECT_FALSE(dialogs_e2e::Contains(ReadFileBytes(sorvin.SettingsPath()), "alpha-id"));
    // The one-time backup of the first file that served is still that file.
    EXPECT_TRUE(
        dialogs_e2e::Contains(ReadFileBytes(session.temp.File(L"settings.wpf-backup.json")), "alpha-id"));
}

// The kill comes the moment a backup's temporary file shows: a backup is whole or absent, never half,
// and the next start clears the leftover.
TEST(Backups, KillDuringABackupWriteLeavesNoHalfBackup) {
    TempDir temp;
    // A long title makes every write tens of megabytes, so the kill lands inside one.
    const std::string title(24u << 20, 'T');
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), SettingsWith({{"big", title, "memo"}})));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    int killsDuringWrites = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Sorvin sorvin(temp.path(), ShortSchedule(L"1000", L"86400000"));
        ASSERT_TRUE(sorvin.Start(L"", 1, 60s));
        EXPECT_TRUE(TemporaryFiles(temp.path()).empty());
        const HWND card = sorvin.Cards().front();
        // Either the moment a temporary file shows, or at a random moment of the first seconds.
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 4000 + 1500);
        auto nextNudge = std::chrono::steady_clock::now();
        const bool sawTemporary = WaitUntil(
            [&] {
                if (std::chrono::steady_clock::now() >= nextNudge) {
                    Nudge(card);
                    nextNudge = std::chrono::steady_clock::now() + 600ms;
                }
                return !TemporaryFiles(temp.path()).empty() ||
                       (round == 2 && std::chrono::steady_clock::now() >= killAt);
            },
            30s, 1ms);
        sorvin.process().Kill();
        ASSERT_TRUE(sorvin.WaitForExit(20s));
        killsDuringWrites += sawTemporary && !TemporaryFiles(temp.path()).empty() ? 1 : 0;
        for (const ListedBackup& backup : Backups(temp.path())) {
            const auto cards = BackupCards(temp.path(), backup.name);
            ASSERT_TRUE(cards.has_value()) << std::string(backup.name.begin(), backup.name.end());
            ASSERT_EQ(cards->size(), 1u);
            EXPECT_EQ(MemberString(cards->front(), "windowTitle").size(), title.size());
        }
        // Whatever the kill left, the settings file is whole too.
        const auto settings = ReadFileBytes(temp.File(L"settings.json"));
        JsonValue document;
        ASSERT_TRUE(settings && ParseJsonDocument(*settings, document));
    }
    EXPECT_GE(killsDuringWrites, 1) << "no kill met a backup being written";
    Sorvin last(temp.path());
    ASSERT_TRUE(last.Start(L"", 1, 60s));
    EXPECT_TRUE(TemporaryFiles(temp.path()).empty());
}

// A file where the backups' folder belongs: no backup can be written, which is told once, while every
// save lands as before.
TEST(Backups, BackupThatCannotBeWrittenIsToldOnceAndTheSavesGoOn) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), SettingsWith({{"one", "One", "memo"}})));
    ASSERT_TRUE(WriteFileBytes(temp.File(L"backups"), "the user's file"));
    Sorvin sorvin(temp.path(), ShortSchedule(L"1000", L"86400000"));
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const std::wstring told = L"設定のバックアップ（" + temp.path() +
                              L"\\backups）を作成できませんでした。設定の保存はこれまでどおり続けます。"
                              L"この通知は今回の起動中にはもう表示しません。";
    Nudge(card);
    const HWND box = WaitForMessageBox(sorvin.Id(), told, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(GetForegroundWindow(), box);
    dialogs_e2e::ClickButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    // More saves, each with a backup due and failing: each lands, and nothing more is said.
    for (int i = 0; i < 3; ++i) {
        const FileStamp before = StampOf(sorvin.SettingsPath());
        Nudge(card);
        const int left = WindowRectOf(card).left;
        EXPECT_TRUE(dialogs_e2e::WaitForSave(sorvin.SettingsPath(), before, [&](const std::string& text) {
                        return text.find("\"left\": " + std::to_string(left) + ",") != std::string::npos;
                    }).has_value());
        PumpMessagesFor(1100ms);
    }
    EXPECT_TRUE(DialogsOf(sorvin.Id()).empty());
    EXPECT_EQ(ReadFileBytes(temp.File(L"backups")), std::string("the user's file"));
}
