// The time one deferred save keeps the UI thread, for a text card whose memo holds 100 KB, 1 MB and
// 10 MB, against the synchronous save it replaces (the whole document built and written on the
// calling thread) in the same run, alternating round by round. The background save's own time on
// the worker is shown beside it. Goal: at most 50 ms on the UI thread at 10 MB.
#include "BenchSupport.h"
#include "e2e.h"
#include "settings/SaveWorker.h"
#include "settings/SettingsDocument.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using bench::NowMs;

// A memo as users of the line filter keep them: log lines, a little Japanese, tabs and quotes.
std::wstring MakeMemo(size_t chars) {
    std::wstring memo;
    memo.reserve(chars + 100);
    for (int line = 0; memo.size() < chars; ++line) {
        memo += L"2026-12-21 04:";
        memo += std::to_wstring(line % 60);
        memo += L"\tINFO \"worker\" \x51E6\x7406\x5B8C\x4E86 request " + std::to_wstring(line) + L"\r";
    }
    memo.resize(chars);
    return memo;
}

AppSettings CardsWithMemo(size_t chars) {
    AppSettings settings;
    for (int i = 0; i < 3; ++i) {
        auto record = NewCardRecord();
        record->windowId = NewCardId();
        record->kind = i == 0 ? CardKind::Text : CardKind::Shortcut;
        if (i == 0) {
            record->textContent = MakeMemo(chars);
        } else {
            record->pinnedPaths = {L"C:\\Users\\Me\\Documents\\Report.docx", L"D:\\Projects"};
        }
        settings.records.push_back(std::move(record));
    }
    return settings;
}

struct Figures {
    double min;
    double median;
};

Figures Summary(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples.front(), samples[samples.size() / 2]};
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    e2e::TempDir folder;
    const std::wstring path = folder.File(L"settings.json");
    printf("UI thread per deferred save, one text card + two shortcut cards, %d alternating rounds\n", runs);
    printf("  %8s %9s | %19s | %19s | %6s | %15s | %s\n", "memo", "file MB", "synchronous min/med",
           "background min/med", "ratio", "worker min/med", "goal <= 50 ms");
    bool met = true;
    for (const size_t chars : {size_t{100} * 1000, size_t{1000} * 1000, size_t{10} * 1000 * 1000}) {
        const AppSettings settings = CardsWithMemo(chars);
        const std::string expected = BuildSettingsText(settings);
        SettingsSaveWorker worker;
        std::vector<double> synchronous;
        std::vector<double> background;
        std::vector<double> onWorker;
        for (int i = 0; i < runs; ++i) {
            double start = NowMs();
            WriteSettingsFile(path, settings, ReplaceWait::Never);
            synchronous.push_back(NowMs() - start);

            start = NowMs();
            worker.Post(path, SnapshotOf(settings));
            const double posted = NowMs();
            background.push_back(posted - start);
            worker.WaitUntilIdle();
            onWorker.push_back(NowMs() - posted);
        }
        if (e2e::ReadFileBytes(path) != expected) {
            printf("  the background save did not store the bytes of the synchronous one\n");
            return 1;
        }
        const Figures sync = Summary(synchronous);
        const Figures back = Summary(background);
        const Figures work = Summary(onWorker);
        const bool largest = chars >= size_t{10} * 1000 * 1000;
        if (largest && back.median > 50) {
            met = false;
        }
        printf("  %6zu K %9.1f | %8.2f / %8.2f | %8.2f / %8.2f | %6.3f | %6.1f / %6.1f | %s\n", chars / 1000,
               expected.size() / 1e6, sync.min, sync.median, back.min, back.median, back.median / sync.median,
               work.min, work.median, largest ? (back.median <= 50 ? "met" : "NOT met") : "-");
    }
    return met ? 0 : 1;
}
