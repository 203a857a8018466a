// What a merge of synced cards costs: two PCs with 500 cards each (10 MB of memo text on each), half
// of the cards changed on the other PC since they last agreed (a tenth on both, which brings copies
// back), timed as the program runs it today on the window's thread: reading the other PC's file text,
// the merge, and writing this PC's file text. The baseline, from the same alternating rounds, is the
// copy of the records that any save of the same cards already makes.
// Goal (not met yet: the merge runs on the window's thread): under 16 ms of the window's thread at a time.
#include "BenchSupport.h"
#include "settings/ContentStamp.h"
#include "sync/CardMerge.h"
#include "sync/DeviceFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
using bench::NowMs;
constexpr long long kNow = 1766350000000;
const std::wstring kA = L"0123456789abcdef0123456789abcdef";
const std::wstring kB = L"fedcba9876543210fedcba9876543210";

CardSet Cards(int count, size_t memoUnits) {
    CardSet set;
    const std::wstring line = L"2026-12-21 買い物 request worker line of the memo\r\n";
    std::wstring memo;
    while (memo.size() < memoUnits) {
        memo += line;
    }
    for (int i = 0; i < count; ++i) {
        CardRecord card;
        card.windowId = L"card" + std::to_wstring(i);
        card.windowTitle = L"Card " + std::to_wstring(i);
        card.kind = CardKind::Text;
        card.textContent = memo + std::to_wstring(i);
        StampContent(card, kNow - 100000, kA);
        set.cards.push_back(card);
    }
    return set;
}
} // namespace

int wmain() {
    const CardSet local = Cards(500, 20000);
    CardSet other = local;
    for (size_t i = 0; i < other.cards.size(); i += 2) {
        CardRecord& card = other.cards[i];
        card.textContent = card.textContent.str() + L" edited on B";
        StampContent(card, kNow - 50000, kB);
    }
    CardSet mine = local;
    for (size_t i = 0; i < mine.cards.size(); i += 10) {
        mine.cards[i].textContent = mine.cards[i].textContent.str() + L" edited on A";
        StampContent(mine.cards[i], kNow - 40000, kA);
    }
    const std::string otherText = BuildDeviceFileText(kB, other, kNow);
    printf("sync merge: 2 PCs x %zu cards, %.1f MB of file text each\n", local.cards.size(),
           static_cast<double>(otherText.size()) / 1e6);
    std::vector<double> read, merge, write, base;
    size_t copies = 0;
    for (int round = 0; round < 7; ++round) {
        double t0 = NowMs();
        const DeviceFile file = ParseDeviceFile(otherText, kNow);
        double t1 = NowMs();
        const MergedCards merged = MergeCardSets(mine, {file.cards}, kNow);
        double t2 = NowMs();
        CardSet result;
        result.cards = merged.cards;
        const std::string text = BuildDeviceFileText(kA, result, kNow);
        double t3 = NowMs();
        read.push_back(t1 - t0);
        merge.push_back(t2 - t1);
        write.push_back(t3 - t2);
        copies = merged.conflictCopies;
        const double b0 = NowMs();
        std::vector<CardRecord> copy = mine.cards;
        base.push_back(NowMs() - b0);
        if (text.empty() || copy.empty()) {
            return 1;
        }
    }
    printf("  %zu copies of memos changed on both\n", copies);
    bench::PrintAgainstGoal("read the other PC's file", bench::StatsOf(read), bench::StatsOf(base), 0, 16);
    bench::PrintAgainstGoal("merge", bench::StatsOf(merge), bench::StatsOf(base), 0, 16);
    bench::PrintAgainstGoal("write this PC's file text", bench::StatsOf(write), bench::StatsOf(base), 0, 16);
    return 0;
}
