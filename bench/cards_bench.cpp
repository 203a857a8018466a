// Many cards at start: sorvin.exe on a settings file of N text cards, timed from its start until all N
// card windows are shown, against N top-level windows with the same child controls (an edit and a
// plain-text rich edit, tests/programs/minimal_card_windows.cpp), in alternating rounds. Each further
// card is the difference between the two counts, divided by the cards between them.
//   cmake/wine-run.sh build/mingw/cards_bench.exe [rounds] [fewer cards] [more cards]
#include "BenchSupport.h"
#include "e2e.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

using namespace e2e;

namespace {
constexpr double kGoal = 1.5;
constexpr wchar_t kBaselineClass[] = L"SorvinMinimalCardWindow";

// Milliseconds from the start of sorvin.exe until `count` text cards are shown; negative on failure.
double TimeSorvin(int count) {
    TempDir temp;
    SeedCard card;
    card.text = true;
    if (!WriteSeedSettings(temp.File(L"settings.json"),
                           std::vector<SeedCard>(static_cast<size_t>(count), card)) ||
        !WaitForNoTestInstance(60s)) {
        return -1;
    }
    Sorvin sorvin(temp.path());
    const double began = bench::NowMs();
    if (!sorvin.Start(L"", static_cast<size_t>(count), 600s)) {
        return -1;
    }
    const double ms = bench::NowMs() - began;
    sorvin.Exit(120s);
    return ms;
}

double TimeBaseline(int count) {
    Process baseline;
    const double began = bench::NowMs();
    if (!baseline.Start(ExeDirectory() + L"\\minimal_card_windows.exe", std::to_wstring(count), {})) {
        return -1;
    }
    const bool shown = WaitUntil(
        [&] {
            return TopLevelWindows(baseline.Id(), kBaselineClass, true).size() >= static_cast<size_t>(count);
        },
        600s, 10ms);
    const double ms = bench::NowMs() - began;
    baseline.Kill();
    return shown ? ms : -1;
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 5;
    const int fewer = argc > 2 ? _wtoi(argv[2]) : 100;
    const int more = argc > 3 ? _wtoi(argv[3]) : 500;
    if (rounds < 1 || fewer < 1 || more <= fewer) {
        fprintf(stderr, "usage: cards_bench [rounds] [fewer cards] [more cards]\n");
        return 2;
    }
    printf(
        "text cards shown at start, %d and %d cards, %d alternating rounds; baseline: windows with an edit "
        "and a rich edit\n",
        fewer, more, rounds);
    std::vector<double> sorvinFew, sorvinMany, baseFew, baseMany, sorvinEach, baseEach;
    for (int round = 0; round < rounds; ++round) {
        // The order turns with the round, so drift on a busy machine reaches both alike.
        double sf = 0, sm = 0, bf = 0, bm = 0;
        if (round % 2 == 0) {
            sf = TimeSorvin(fewer), bf = TimeBaseline(fewer), sm = TimeSorvin(more), bm = TimeBaseline(more);
        } else {
            bf = TimeBaseline(fewer), sf = TimeSorvin(fewer), bm = TimeBaseline(more), sm = TimeSorvin(more);
        }
        if (sf < 0 || sm < 0 || bf < 0 || bm < 0) {
            fprintf(stderr, "round %d: a start failed (sorvin %.0f / %.0f ms, baseline %.0f / %.0f ms)\n",
                    round, sf, sm, bf, bm);
            return 1;
        }
        printf("  round %d: sorvin %.0f / %.0f ms, baseline %.0f / %.0f ms\n", round + 1, sf, sm, bf, bm);
        sorvinFew.push_back(sf);
        sorvinMany.push_back(sm);
        baseFew.push_back(bf);
        baseMany.push_back(bm);
        sorvinEach.push_back((sm - sf) / (more - fewer));
        baseEach.push_back((bm - bf) / (more - fewer));
    }
    char label[64];
    snprintf(label, sizeof label, "%d cards to all shown", fewer);
    bool met = bench::PrintAgainstGoal(label, bench::StatsOf(sorvinFew), bench::StatsOf(baseFew), kGoal);
    snprintf(label, sizeof label, "%d cards to all shown", more);
    met &= bench::PrintAgainstGoal(label, bench::StatsOf(sorvinMany), bench::StatsOf(baseMany), kGoal);
    met &= bench::PrintAgainstGoal("each further card", bench::StatsOf(sorvinEach), bench::StatsOf(baseEach),
                                   kGoal);
    return met ? 0 : 3;
}
