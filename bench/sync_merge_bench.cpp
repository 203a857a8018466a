// What a merge of synced cards costs the user: two PCs with 500 text cards each (10 million characters of
// memo text, 12 MB of file text each), the program's own application window, cards, sync worker and
// steps run in this process, and every message the window's thread handles timed, as memo_bench times
// its stalls. In each merge round the other PC's file comes with half of the cards changed; the figure
// is the longest single message of the window's thread from the file's arrival until a second after
// every changed memo shows in its card, and the time until they all show. The baseline is an idle round
// of three seconds beside each merge round (before it in even rounds, after it in odd ones), whose
// longest message is what the running cards cost anyway (the sync's own half-second tick among it).
// Goals: no message of the window's thread over 16 ms; every change showing within 2 s of its file.
// The worker's run (read, parse, merge, write this PC's file), off the window's thread, is timed apart
// against the copy of the records that any save already makes.
//   cmake/wine-run.sh build/mingw/sync_merge_bench.exe [rounds] [cards]
#include "BenchSupport.h"
#include "app/AppShell.h"
#include "app/AppWindow.h"
#include "app/CardMaking.h"
#include "app/CardRegistry.h"
#include "app/CardSync.h"
#include "card/CardWindow.h"
#include "draw/ProgramModule.h"
#include "e2e.h"
#include "memo/LineListView.h"
#include "settings/ContentStamp.h"
#include "settings/SaveWorker.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "sync/DeviceFile.h"
#include "sync/MergeWorker.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {
using bench::NowMs;
const std::wstring kB = L"fedcba9876543210fedcba9876543210";

std::wstring Memo(size_t units, int index) {
    const std::wstring line = L"2026-12-21 買い物 request worker line of the memo\r\n";
    std::wstring memo;
    while (memo.size() < units) {
        memo += line;
    }
    return memo + std::to_wstring(index);
}

// What the longest message of a loop was, and the sync's own steps among the messages.
struct LoopDetail {
    UINT message = 0;
    WPARAM wParam = 0;
    std::wstring className;
    int applySteps = 0;
    double applyMs = 0;
};
LoopDetail& Detail() {
    static LoopDetail detail;
    return detail;
}

// One message of the thread's loop, timed; false when none waited.
bool DispatchOne(double& longest) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    const double before = NowMs();
    TranslateMessage(&message);
    DispatchMessageW(&message);
    const double took = NowMs() - before;
    if (message.message == WM_TIMER && message.wParam == kSyncApplyTimerId) {
        ++Detail().applySteps;
        Detail().applyMs += took;
    }
    if (took > longest) {
        longest = took;
        Detail().message = message.message;
        Detail().wParam = message.wParam;
        wchar_t name[64] = L"";
        if (message.hwnd != nullptr) {
            GetClassNameW(message.hwnd, name, 64);
        }
        Detail().className = name;
    }
    return true;
}

// Runs the loop until `done` holds (checked between messages) and then `afterMs` more; the longest
// message meanwhile, and when `done` first held (negative: never, within `limitMs`).
double RunLoop(const std::function<bool()>& done, double afterMs, double limitMs, double& doneAt) {
    double longest = 0;
    const double start = NowMs();
    doneAt = -1;
    double lastCheck = 0;
    for (;;) {
        const double now = NowMs();
        if (doneAt < 0 && now - lastCheck >= 5) {
            lastCheck = now;
            if (done()) {
                doneAt = now - start;
            }
        }
        if ((doneAt >= 0 && now - start >= doneAt + afterMs) || now - start >= limitMs) {
            return longest;
        }
        if (!DispatchOne(longest)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
    }
}

TextPanel* PanelOf(CardWindow& card) {
    return std::get_if<TextPanel>(&card.panel);
}

bool AllLoaded() {
    for (const auto& card : CardRegistry()) {
        TextPanel* panel = PanelOf(*card);
        if (panel == nullptr || panel->Loading()) {
            return false;
        }
    }
    return CardsStillToMake() == 0 && CardRegistry().size() == Settings().records.size();
}

CardWindow* CardOf(const std::wstring& windowId) {
    for (const auto& card : CardRegistry()) {
        if (card->record->windowId == windowId) {
            return card.get();
        }
    }
    return nullptr;
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    const int cards = argc > 2 ? std::max(2, _wtoi(argv[2])) : 500;
    constexpr size_t kMemoUnits = 20000;
    setvbuf(stdout, nullptr, _IONBF, 0);

    TempDir temp;
    const std::wstring data = temp.File(L"data");
    const std::wstring sync = temp.File(L"sync");
    const std::wstring workerSync = temp.File(L"worker");
    CreateDirectoryW(data.c_str(), nullptr);
    CreateDirectoryW(sync.c_str(), nullptr);
    CreateDirectoryW(workerSync.c_str(), nullptr);
    CreateDirectoryW(DeviceFolder(workerSync).c_str(), nullptr);
    {
        AppSettings seed;
        seed.autoUpdate = false;
        seed.sync.syncFolder = sync;
        for (int i = 0; i < cards; ++i) {
            auto record = std::make_unique<CardRecord>();
            record->windowId = L"card" + std::to_wstring(1000 + i);
            record->windowTitle = L"Card " + std::to_wstring(i);
            record->kind = CardKind::Text;
            record->textContent = Memo(kMemoUnits, i);
            record->hasPosition = true;
            record->left = 40 + (i % 20) * 30;
            record->top = 40 + (i % 17) * 30;
            record->width = 360;
            record->height = 260;
            seed.records.push_back(std::move(record));
        }
        if (WriteSettingsFile(data + L"\\settings.json", seed, ReplaceWait::Never) != WriteOutcome::Written) {
            printf("the settings file could not be written\n");
            return 1;
        }
    }
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", data.c_str());
    SetAppInstance(GetModuleHandleW(nullptr));
    ResolveDataDirectory();
    LoadSettings();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterAppWindowClass();
    RegisterCardWindowClass();
    RegisterLineListClass();
    SetAppWindow(CreateAppWindow([](WPARAM) {}));
    std::vector<CardRecord*> records;
    for (const auto& record : Settings().records) {
        records.push_back(record.get());
    }
    printf("sync merge: 2 PCs x %d text cards of %zu characters each\n", cards, kMemoUnits);
    double loadedAt = 0;
    const double startMake = NowMs();
    MakeCardsInSteps(AppWindow(), records);
    RunLoop(AllLoaded, 0, 600000, loadedAt);
    if (loadedAt < 0) {
        printf("the cards did not all come up\n");
        return 1;
    }
    printf("  %d cards up and loaded in %.1f s\n", cards, (NowMs() - startMake) / 1000);

    // This PC's first merge (no other PC yet) writes its own file.
    StartCardSync(AppWindow());
    double synced = 0;
    RunLoop([&] { return FileExists(DeviceFilePath(sync, ThisDeviceId())); }, 1500, 60000, synced);
    if (synced < 0) {
        printf("this PC's device file did not come\n");
        return 1;
    }

    // The other PC's cards: the same contents, then half of them changed in each round.
    CardSet other;
    for (const auto& record : Settings().records) {
        other.cards.push_back(*record);
    }
    std::vector<double> mergeLongest, idleLongest, shownMs, workerMs, copyMs;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        const std::wstring suffix = L" edited on B in round " + std::to_wstring(round);
        std::vector<std::pair<std::wstring, size_t>> changed; // id, length of the new memo
        const long long now = UnixTimeNowMs();
        for (size_t i = static_cast<size_t>(round % 2); i < other.cards.size(); i += 2) {
            CardRecord& card = other.cards[i];
            card.textContent = Memo(kMemoUnits, static_cast<int>(i)) + suffix;
            StampContent(card, now, kB);
            changed.emplace_back(card.windowId, card.textContent.size());
        }
        const std::string text = BuildDeviceFileText(kB, other, now);
        // This PC's cards before the round, for the worker's run below: the copy any save makes too.
        MergeJob job;
        job.folder = workerSync;
        job.deviceId = ThisDeviceId();
        job.nowMs = now;
        const double c0 = NowMs();
        for (const auto& record : Settings().records) {
            job.local.cards.push_back(*record);
        }
        copyMs.push_back(NowMs() - c0);
        // Alternating: an idle round before the merge in even rounds, after it in odd ones.
        const auto idle = [&] {
            double never = 0;
            idleLongest.push_back(RunLoop([] { return false; }, 0, 3000, never));
        };
        if (round % 2 == 0) {
            idle();
        }
        if (!WriteFileReplacing(DeviceFilePath(sync, kB), text)) {
            printf("the other PC's file could not be written\n");
            return 1;
        }
        double shown = 0;
        const auto allShown = [&] {
            for (const auto& [id, length] : changed) {
                CardWindow* card = CardOf(id);
                const std::wstring& text = card != nullptr ? card->record->textContent.str() : suffix;
                if (card == nullptr || text.size() != length ||
                    text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
                    return false;
                }
            }
            return true;
        };
        Detail() = LoopDetail{};
        mergeLongest.push_back(RunLoop(allShown, 1000, 20000, shown));
        if (shown < 0) {
            printf("  round %d: the changes did not all show within 20 s\n", round);
            ok = false;
            break;
        }
        shownMs.push_back(shown);
        printf(
            "  round %d: shown after %.0f ms; longest message 0x%04X (wParam %llu) of %ls; %d apply steps, "
            "%.0f ms\n",
            round, shown, Detail().message, static_cast<unsigned long long>(Detail().wParam),
            Detail().className.c_str(), Detail().applySteps, Detail().applyMs);
        if (round % 2 != 0) {
            idle();
        }
        // Each changed memo shows the record's text, and the same window took it.
        for (const auto& [id, length] : changed) {
            CardWindow* card = CardOf(id);
            TextPanel* panel = card != nullptr ? PanelOf(*card) : nullptr;
            if (panel == nullptr || panel->GetMemoText(true) != card->record->textContent.str()) {
                printf("  round %d: the memo of %ls does not show its record\n", round, id.c_str());
                ok = false;
                break;
            }
        }

        // The worker's run on its own folder (the other PC's file), and the copy of the records.
        WriteFileReplacing(DeviceFilePath(workerSync, kB), text);
        const double w0 = NowMs();
        const std::optional<MergeOutcome> outcome = RunMerge(std::move(job), [] { return false; });
        workerMs.push_back(NowMs() - w0);
        if (!outcome || outcome->steps.empty()) {
            printf("  round %d: the worker's run merged nothing\n", round);
            ok = false;
        }
    }
    StopCardSync();
    printf("  min / median of %d alternating rounds, %d memos changed in each\n", rounds, cards / 2);
    ok = bench::PrintAgainstBudget("longest message of the UI thread", bench::StatsOf(mergeLongest),
                                   bench::StatsOf(idleLongest), 16) &&
         ok;
    const bench::Stats shown = bench::StatsOf(shownMs);
    printf("  %-34s %9.2f / %9.2f ms   goal <= 2000 ms: %s\n", "file written to every change shown",
           shown.min, shown.median, shown.median <= 2000 ? "met" : "MISSED");
    bench::PrintAgainstBudget("worker: read, merge, write (off UI)", bench::StatsOf(workerMs),
                              bench::StatsOf(copyMs), 2000);
    ExitProcess(ok ? 0 : 1);
}
