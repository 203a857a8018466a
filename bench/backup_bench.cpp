// The rolling backups' cost where the user feels it. First, the UI thread's share of a deferred save of a
// 10 MB settings file when a backup follows it (the worker writes the file and then the backup), against
// the same save without backups, alternating round by round; the snapshot before a delete beside it.
// Goal: the backup adds under 1 ms to the UI thread. Second, the restore dialog opening on 17 backups of
// 10 MB each (from the call to the first timer message after its first paint), against reading those
// backups whole, as a list that showed their card counts by reading them would, and against the same
// dialog on an empty folder. Goal: under 200 ms.
#include "BenchSupport.h"
#include "dialogs/RestoreDialog.h"
#include "draw/ProgramModule.h"
#include "e2e.h"
#include "settings/BackupFolder.h"
#include "settings/BackupKeeper.h"
#include "settings/SaveWorker.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
using bench::NowMs;

// About 10 MB of file text: one text card with a log-like memo, two shortcut cards.
AppSettings TenMegabytes() {
    AppSettings settings;
    std::wstring memo;
    for (int line = 0; memo.size() < 10u * 1000 * 1000; ++line) {
        memo += L"2026-12-21 04:" + std::to_wstring(line % 60) + L"\tINFO worker request " +
                std::to_wstring(line) + L"\r";
    }
    for (int i = 0; i < 3; ++i) {
        auto record = NewCardRecord();
        record->windowId = NewCardId();
        record->kind = i == 0 ? CardKind::Text : CardKind::Shortcut;
        if (i == 0) {
            record->textContent = memo;
        } else {
            record->pinnedPaths = {L"C:\\Users\\Me\\Documents\\Report.docx", L"D:\\Projects"};
        }
        settings.records.push_back(std::move(record));
    }
    return settings;
}

struct NoRestore final : RestoreChoices {
    size_t RestoreCards(std::vector<std::unique_ptr<CardRecord>>) override { return 0; }
    void RestoreAll(std::vector<std::unique_ptr<CardRecord>>) override {}
};

// Set by the timer that closes the dialog: when the loop of the open dialog first served it.
double& OpenedAt() {
    static double at = 0;
    return at;
}

void CALLBACK CloseWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(L"#32770", L"Sorvin — バックアップから復元");
    if (dialog == nullptr || !IsWindowVisible(dialog)) {
        return;
    }
    OpenedAt() = NowMs();
    KillTimer(nullptr, timer);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    SetAppInstance(GetModuleHandleW(nullptr));
    LoadAppIcons();

    e2e::TempDir data;
    const std::wstring path = data.File(L"settings.json");
    const std::wstring folder = BackupFolderOf(data.path());
    const AppSettings settings = TenMegabytes();
    const size_t bytes = BuildSettingsText(settings).size();

    // The write function of the program's save path: the file, then the backup from the same text. A
    // schedule without interval makes a backup due at every save; the text changes every round, so
    // none is skipped as already kept.
    BackupSchedule everySave;
    everySave.intervalMs = 0;
    BackupKeeper keeper(folder, everySave);
    ULONGLONG clock = UtcNowMs();
    int backupsWritten = 0;
    SettingsSaveWorker withBackups([&](const std::wstring& to, const AppSettings& s, ReplaceWait wait) {
        const std::string text = BuildSettingsText(s);
        const WriteOutcome outcome = WriteSettingsText(to, text, wait);
        clock += 1000;
        backupsWritten += keeper.AfterSave(text, s.records.size(), clock) == BackupOutcome::Written ? 1 : 0;
        return outcome;
    });
    SettingsSaveWorker plain;

    std::vector<double> plainUi, backupUi, plainWorker, backupWorker, snapshotUi;
    AppSettings changing = SnapshotOf(settings);
    for (int i = 0; i < runs; ++i) {
        changing.records[1]->windowTitle = L"round " + std::to_wstring(i);
        double start = NowMs();
        plain.Post(path, SnapshotOf(changing));
        plainUi.push_back(NowMs() - start);
        plain.WaitUntilIdle();
        plainWorker.push_back(NowMs() - start);

        start = NowMs();
        withBackups.Post(path, SnapshotOf(changing));
        backupUi.push_back(NowMs() - start);
        withBackups.WaitUntilIdle();
        backupWorker.push_back(NowMs() - start);

        // What a delete costs the UI thread for its snapshot: the copy of the cards handed to the worker.
        start = NowMs();
        auto snapshot = std::make_shared<AppSettings>(SnapshotOf(changing));
        withBackups.Queue([snapshot] { BuildSettingsText(*snapshot); });
        snapshotUi.push_back(NowMs() - start);
        withBackups.WaitUntilIdle();
    }
    const bench::Stats p = bench::StatsOf(plainUi), b = bench::StatsOf(backupUi);
    const bench::Stats pw = bench::StatsOf(plainWorker), bw = bench::StatsOf(backupWorker);
    const bench::Stats s = bench::StatsOf(snapshotUi);
    printf("Deferred save of a %.1f MB settings file, %d alternating rounds (%d backups written)\n",
           static_cast<double>(bytes) / 1e6, runs, backupsWritten);
    printf("  UI thread, no backups      min %7.2f  median %7.2f ms\n", p.min, p.median);
    printf("  UI thread, with the backup min %7.2f  median %7.2f ms\n", b.min, b.median);
    printf("  the backup's share         median %+7.2f ms   goal < 1 ms: %s\n", b.median - p.median,
           b.median - p.median < 1.0 ? "met" : "NOT MET");
    printf("  worker until idle          no backups %7.1f ms, with the backup %7.1f ms (ratio %.2f)\n",
           pw.median, bw.median, bw.median / pw.median);
    printf("  snapshot before a delete   UI thread median %7.2f ms (the copy of the cards)\n", s.median);

    // Seventeen backups of 10 MB, as the schedule keeps them at most (ten recent, seven days).
    const std::wstring listFolder = data.File(L"list");
    CreateDirectoryW(listFolder.c_str(), nullptr);
    const std::string text = BuildSettingsText(settings);
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    ULONGLONG at = TimeMsOf(utc);
    for (int i = 0; i < 17; ++i) {
        at -= 3600ull * 1000;
        if (WriteBackupFile(listFolder, text, SystemTimeOfMs(at), settings.records.size(),
                            BackupReason::Periodic)
                .empty()) {
            printf("could not write the backups\n");
            return 1;
        }
    }
    const std::wstring emptyFolder = data.File(L"empty");
    CreateDirectoryW(emptyFolder.c_str(), nullptr);
    std::vector<double> open, openEmpty, readAll, names, ends;
    NoRestore choices;
    // The time from the call to the first timer message the open dialog's loop serves.
    const auto timeOpen = [&](const std::wstring& folder, std::vector<double>& into) {
        OpenedAt() = 0;
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, CloseWhenShown);
        const double start = NowMs();
        RunRestoreDialog(nullptr, folder, choices);
        KillTimer(nullptr, timer);
        if (OpenedAt() == 0) {
            return false;
        }
        into.push_back(OpenedAt() - start);
        return true;
    };
    for (int i = 0; i < runs; ++i) {
        double start = NowMs();
        size_t total = 0;
        for (const BackupFile& backup : ListBackups(listFolder)) {
            total += ReadWholeFile(listFolder + L"\\" + backup.name).bytes.size();
        }
        readAll.push_back(NowMs() - start);
        if (total != 17 * text.size()) {
            printf("short read\n");
            return 1;
        }

        start = NowMs();
        const std::vector<BackupFile> listed = ListBackups(listFolder);
        names.push_back(NowMs() - start);
        start = NowMs();
        for (const BackupFile& backup : listed) {
            LooksWhole(listFolder + L"\\" + backup.name);
        }
        ends.push_back(NowMs() - start);
        if (!timeOpen(listFolder, open) || !timeOpen(emptyFolder, openEmpty)) {
            printf("the dialog did not open\n");
            return 1;
        }
    }
    const bench::Stats o = bench::StatsOf(open), e = bench::StatsOf(openEmpty), r = bench::StatsOf(readAll);
    printf("Restore dialog on 17 backups of %.1f MB, %d alternating rounds\n",
           static_cast<double>(text.size()) / 1e6, runs);
    printf("  open to first paint        min %7.1f  median %7.1f ms   goal < 200 ms: %s\n", o.min, o.median,
           o.median < 200.0 ? "met" : "NOT MET");
    printf("  the same on no backups     min %7.1f  median %7.1f ms   (the listing's share %+.1f ms)\n",
           e.min, e.median, o.median - e.median);
    printf("  the folder listed          median %7.1f ms; the 17 ends looked at (on a thread of their own) "
           "median "
           "%7.1f ms\n",
           bench::StatsOf(names).median, bench::StatsOf(ends).median);
    printf("  reading them whole         min %7.1f  median %7.1f ms   (ratio open/read %.3f)\n", r.min,
           r.median, o.median / r.median);
    return 0;
}
