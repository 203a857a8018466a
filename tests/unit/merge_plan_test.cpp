// The steps that bring a snapshot of this PC's cards to a merge's outcome, checked by carrying them
// out on random merges; the worker's run on a real folder, which writes this PC's file only on a
// change and nothing once stopped.
#include "e2e.h"
#include "settings/ContentStamp.h"
#include "sync/DeviceFile.h"
#include "sync/MergePlan.h"
#include "sync/MergeWorker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

using namespace e2e;

namespace {
// The time given to each merge. The stamps on the cards are small numbers such as 100 or 300, so
// none of them lies after it.
constexpr long long kNow = 1766350000000;
// kA plays this PC in the tests below and kB the other one.
const std::wstring kA = L"0123456789abcdef0123456789abcdef";
const std::wstring kB = L"fedcba9876543210fedcba9876543210";

// The text is set before the stamp, so the stamp belongs to the finished content. The edits in the
// tests keep the same order.
CardRecord Card(const std::wstring& id, const std::wstring& text, long long at, const std::wstring& by) {
    CardRecord r;
    r.windowId = id;
    r.kind = CardKind::Text;
    r.textContent = text;
    StampContent(r, at, by);
    return r;
}

// Id, title, memo and stamps of every card, sorted by id: what the steps must leave.
std::vector<std::wstring> Described(std::vector<CardRecord> cards) {
    // The parameter is a copy, so sorting it leaves the caller's cards in place; the indices in
    // the merge steps depend on that order.
    std::sort(cards.begin(), cards.end(),
              [](const CardRecord& a, const CardRecord& b) { return a.windowId < b.windowId; });
    std::vector<std::wstring> out;
    for (const CardRecord& c : cards) {
        std::wstring line = c.windowId + L"|" + c.windowTitle + L"|" + c.textContent.str() + L"|" +
                            std::to_wstring(c.contentChangedAt) + c.contentChangedBy;
        // The seen stamps are written in the order the card holds them, so a different order
        // counts as a difference too.
        for (const SeenStamp& s : c.contentSeen) {
            line += L"|" + s.device + L"=" + std::to_wstring(s.at);
        }
        out.push_back(line);
    }
    return out;
}

// Plays the steps on a map of the local cards keyed by id. The indices in a step point into
// local.cards and merged.cards, which stay untouched, so a removal does not shift the places later
// steps refer to.
std::vector<CardRecord> Carried(const CardSet& local, const MergedCards& merged,
                                const std::vector<MergeStep>& steps) {
    std::map<std::wstring, CardRecord> cards;
    for (const CardRecord& c : local.cards) {
        cards.emplace(c.windowId, c);
    }
    for (const MergeStep& step : steps) {
        switch (step.kind) {
        case MergeStepKind::Remove:
            // A count of 0 would mean that the step removes a card an earlier step already took
            // away.
            EXPECT_EQ(cards.erase(local.cards[step.local].windowId), 1u);
            break;
        case MergeStepKind::Update:
            // An update replaces a card by its merged form and must not turn it into a card of
            // another id.
            EXPECT_EQ(local.cards[step.local].windowId, merged.cards[step.merged].windowId);
            cards[merged.cards[step.merged].windowId] = merged.cards[step.merged];
            break;
        case MergeStepKind::Add:
            // emplace refuses an id that is still in the map, so adding a card that should have
            // been an update fails here.
            EXPECT_TRUE(cards.emplace(merged.cards[step.merged].windowId, merged.cards[step.merged]).second);
            break;
        }
    }
    std::vector<CardRecord> out;
    for (auto& entry : cards) {
        out.push_back(entry.second);
    }
    return out;
}
} // namespace

TEST(MergePlan, StepsCarriedOutOnTheSnapshotGiveTheMergedCardsAndNothingElse) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // Each seed gives the same edits on every run, so the seed printed with a failure is
        // enough to repeat it.
        std::mt19937 random(seed);
        CardSet base;
        for (int i = 0; i < 8; ++i) {
            base.cards.push_back(Card(L"c" + std::to_wstring(i), L"memo " + std::to_wstring(i), 100, kA));
        }
        CardSet local = base;
        CardSet other = base;
        long long clock = 200;
        for (int edit = 0; edit < 10; ++edit) {
            CardSet& set = random() % 2 == 0 ? local : other;
            // The device follows from the set picked: an edit to local is stamped by A, one to
            // other by B.
            const std::wstring& device = &set == &local ? kA : kB;
            const unsigned what = random() % 4;
            // 0 adds a card, 1 deletes one, 2 changes the text, 3 changes text and title. An empty
            // set can only gain a card, which also keeps the modulo below from dividing by zero.
            if (set.cards.empty() || what == 0) {
                // The edit number makes the id unique within a seed, so the two sides do not add
                // different cards under one id.
                set.cards.push_back(Card(L"n" + std::to_wstring(edit), L"new", clock, device));
            } else {
                const size_t at = random() % set.cards.size();
                if (what == 1) {
                    // The tombstone is made from the card, so it has to come before the erase.
                    set.tombstones.push_back(TombstoneFor(set.cards[at], clock, device));
                    set.cards.erase(set.cards.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    set.cards[at].textContent =
                        set.cards[at].textContent.str() + L" +" + std::to_wstring(edit);
                    set.cards[at].windowTitle = what == 3 ? L"Renamed" : set.cards[at].windowTitle;
                    StampContent(set.cards[at], clock, device);
                }
            }
            // Edits are stamped 200, 210 and so on up to 290, so no two share a time and each is
            // later than the 100 of the base cards.
            clock += 10;
        }
        const MergedCards merged = MergeCardSets(local, {other}, kNow);
        const std::vector<MergeStep> steps = PlanMergeSteps(local, merged);
        EXPECT_EQ(Described(Carried(local, merged, steps)), Described(merged.cards)) << "seed " << seed;
        // Nothing the merge leaves as it was is touched.
        for (const MergeStep& step : steps) {
            // An update is justified only if the stamps or the shared content differ; one with
            // both equal would rewrite a card for nothing.
            if (step.kind == MergeStepKind::Update) {
                const CardRecord& mine = local.cards[step.local];
                const CardRecord& wanted = merged.cards[step.merged];
                EXPECT_FALSE(SameStamps(mine, wanted) && SameSharedContent(mine, wanted)) << "seed " << seed;
            }
        }
        // The removals come first, the new cards last.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end(),
                                   [](const MergeStep& a, const MergeStep& b) {
                                       // This compares the numbers of the enumerators, so it
                                       // depends on MergeStepKind declaring Remove, Update and Add
                                       // in that order.
                                       return static_cast<int>(a.kind) < static_cast<int>(b.kind);
                                   }))
            << "seed " << seed;
    }
}

TEST(MergePlan, ACardIsUnchangedSinceTheSnapshotOnlyWithTheSameStampsAndContent) {
    const CardRecord snapshot = Card(L"c", L"memo", 100, kA);
    // The cases separate the two halves of the check. Some change content and leave the stamps
    // alone, the last raises a seen stamp and leaves the content alone, and either must count as a
    // change. "memx" is as long as "memo", so comparing lengths would not be enough.
    struct Case {
        const char* name;
        void (*change)(CardRecord&);
        bool unchanged;
    } cases[] = {
        {"as taken", [](CardRecord&) {}, true},
        {"a copied text of the same characters", [](CardRecord& r) { r.textContent = std::wstring(L"memo"); },
         true},
        {"typed into and stamped",
         [](CardRecord& r) {
             r.textContent = std::wstring(L"memo!");
             StampContent(r, 200, kA);
         },
         false},
        {"a text changed without a stamp", [](CardRecord& r) { r.textContent = std::wstring(L"memx"); },
         false},
        {"renamed without a stamp", [](CardRecord& r) { r.windowTitle = L"Other"; }, false},
        {"a path pinned", [](CardRecord& r) { r.pinnedPaths.push_back(L"C:\\x"); }, false},
        {"another preset", [](CardRecord& r) { r.colorPresetId = L"mint"; }, false},
        {"taken in another PC's change", [](CardRecord& r) { RaiseSeen(r.contentSeen, kB, 50); }, false},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no change carries over into the next one.
        CardRecord now = snapshot;
        c.change(now);
        EXPECT_EQ(UnchangedSince(now, snapshot), c.unchanged) << c.name;
    }
}

TEST(MergePlan, TombstonesTakenInKeepTheNewestPerCardAndTheUsersOwnSinceTheSnapshot) {
    std::vector<CardTombstone> mine = {{L"a", 10, kA}, {L"late", 90, kA}};
    // Card a is known on both sides and the later time, 20, wins over 10. Card b comes from the
    // other side only, and late from this one only.
    TakeInTombstones(mine, {{L"a", 20, kB}, {L"b", 5, kB}});
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].windowId, L"a");
    EXPECT_EQ(mine[0].deletedAt, 20);
    // Reading by position also checks the order: b stands between a and late, not behind the two
    // that were there before.
    EXPECT_EQ(mine[1].windowId, L"b");
    EXPECT_EQ(mine[2].windowId, L"late");
}

TEST(MergePlan, TheSignatureIgnoresOrderAndFollowsEveryStampAndTombstone) {
    CardSet set;
    set.cards = {Card(L"a", L"x", 10, kA), Card(L"b", L"y", 20, kB)};
    const unsigned long long first = SignatureOf(set);
    std::reverse(set.cards.begin(), set.cards.end());
    EXPECT_EQ(SignatureOf(set), first);
    // After the reversal cards[0] is card b. Only its list of seen stamps is raised, and that
    // alone must change the signature.
    RaiseSeen(set.cards[0].contentSeen, kA, 15);
    EXPECT_NE(SignatureOf(set), first);
    CardSet deleted = set;
    deleted.tombstones.push_back({L"c", 30, kA});
    // Compared with the set as it is now, not with first, so that the tombstone is the only
    // difference.
    EXPECT_NE(SignatureOf(deleted), SignatureOf(set));
}

TEST(MergeWorker, TheRunWritesThisPCsFileOnlyOnAChangeAndNothingOnceStopped) {
    TempDir temp;
    CardSet other;
    other.cards = {Card(L"theirs", L"from B", 50, kB)};
    // The other PC's file must be in the folder before the run, since the merge gets B's card from
    // there.
    ASSERT_TRUE(WriteDeviceFile(temp.path(), kB, other, kNow));
    MergeJob job;
    job.folder = temp.path();
    job.deviceId = kA;
    job.local.cards = {Card(L"mine", L"from A", 40, kA)};
    job.nowMs = kNow;

    const auto never = [] { return false; };
    std::optional<MergeOutcome> first = RunMerge(job, never);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->fileCurrent);
    ASSERT_EQ(first->steps.size(), 1u);
    // The one step adds B's card; this PC's own card needs none, as the merge leaves it as it was.
    EXPECT_EQ(first->steps[0].kind, MergeStepKind::Add);
    const std::wstring mine = DeviceFilePath(temp.path(), kA);
    const DeviceFile written = ParseDeviceFile(*ReadFileBytes(mine), kNow);
    ASSERT_EQ(written.state, DeviceFileState::Read);
    // The file written for A holds the merged outcome, its own card and B's, not just the cards
    // the job came with.
    EXPECT_EQ(written.cards.cards.size(), 2u);

    // The same merge again finds the file holding it: no write (the marker stays).
    ASSERT_TRUE(WriteFileBytes(mine, "marker"));
    // The next run learns from this what the first one wrote. The job still has the same local
    // card, so the merge comes out the same.
    job.written = first->written;
    std::optional<MergeOutcome> again = RunMerge(job, never);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->fileCurrent);
    EXPECT_EQ(*ReadFileBytes(mine), "marker");

    // A stopped run writes nothing.
    ASSERT_TRUE(DeleteFileW(mine.c_str()));
    // A stop that is asked for from the start leaves the run without an outcome, not with a
    // partial one.
    EXPECT_FALSE(RunMerge(job, [] { return true; }).has_value());
    EXPECT_FALSE(FileExists(mine));
}

TEST(MergeWorker, AnOutcomeIsPostedToTheWindowAndNoneAfterStop) {
    TempDir temp;
    MergeWorker worker;
    // A message-only window is never shown but has a queue for posted messages, which is all the
    // worker needs. The STATIC class comes with Windows, so nothing has to be registered.
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    constexpr UINT kMerged = WM_APP + 77;
    ASSERT_TRUE(worker.Start(window, kMerged));
    MergeJob job;
    job.folder = temp.path();
    job.deviceId = kA;
    job.local.cards = {Card(L"mine", L"from A", 40, kA)};
    job.nowMs = kNow;
    // The number comes back in the outcome, which lets the receiver match an answer to the job it
    // belongs to.
    job.generation = 7;
    ASSERT_TRUE(worker.Post(job));
    MSG message{};
    const ULONGLONG deadline = GetTickCount64() + 10000;
    bool posted = false;
    while (!posted && GetTickCount64() < deadline) {
        posted = PeekMessageW(&message, window, kMerged, kMerged, PM_REMOVE) != FALSE;
        if (!posted) {
            // The wait ends when a message is posted or after 50 ms, so the deadline is checked
            // again even if nothing arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
        }
    }
    ASSERT_TRUE(posted);
    std::optional<MergeOutcome> outcome = worker.Take();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->generation, 7u);
    // Take hands an outcome out once; the message only says that one is there.
    EXPECT_FALSE(worker.Take().has_value());
    worker.Stop();
    EXPECT_FALSE(worker.Post(job));
    EXPECT_FALSE(worker.Take().has_value());
    // The window goes only after Stop, because the worker posts to it while it runs.
    DestroyWindow(window);
}

TEST(MergePlan, OnlyStepsThatTakeAwayAContentTheOtherPCsNeverReadDropIt) {
    const CardRecord agreed = Card(L"c", L"agreed", 100, kA);
    // B's edit starts from A's card and is stamped on top of it, so it builds on A's content of
    // time 100. The two cards made apart below also start there, but neither knows of the other's
    // edit.
    CardRecord readByB = agreed;
    readByB.textContent = std::wstring(L"edited on B after reading A's");
    StampContent(readByB, 200, kB);
    CardRecord apartOnA = agreed;
    apartOnA.textContent = std::wstring(L"edited on A apart");
    StampContent(apartOnA, 150, kA);
    CardRecord apartOnB = agreed;
    apartOnB.textContent = std::wstring(L"edited on B apart");
    StampContent(apartOnB, 300, kB);
    // 250 lies between A's edit at 150 and B's at 300, so in the last case the deletion is newer
    // than A's edit but older than B's.
    const CardTombstone deletedOnB = {L"c", 250, kB};
    // In each set the first inner braces hold the cards and the second the tombstones.
    const struct Case {
        const char* name;
        CardSet local;
        CardSet other;
        bool drops;
    } cases[] = {
        {"an edit made after reading this PC's content", {{agreed}, {}}, {{readByB}, {}}, false},
        {"a card new on the other PC", {{agreed}, {}}, {{agreed, Card(L"n", L"new", 300, kB)}, {}}, false},
        {"nothing new", {{agreed}, {}}, {{agreed}, {}}, false},
        {"this PC's newer edit stays", {{apartOnB}, {}}, {{apartOnA}, {}}, false},
        {"deleted on the other PC after reading it", {{agreed}, {}}, {{}, {deletedOnB}}, true},
        {"deleted on the other PC, this PC's edit never read there",
         {{apartOnA}, {}},
         {{}, {deletedOnB}},
         true},
        {"this PC's edit lost to a newer one made apart, and comes back as a card of its own",
         {{apartOnA}, {}},
         {{apartOnB}, {}},
         false},
        {"this PC's edit older than a deletion, the card back through a newer edit elsewhere",
         {{apartOnA}, {}},
         {{apartOnB}, {deletedOnB}},
         true},
    };
    for (const Case& c : cases) {
        // The last two cases with A's edit at 150 against B's at 300 differ only in the tombstone.
        // Without it A's text survives as a separate card and nothing is dropped; with it that
        // text is lost.
        const MergedCards merged = MergeCardSets(c.local, {c.other}, kNow);
        EXPECT_EQ(DropsUnreadContent(c.local, merged, PlanMergeSteps(c.local, merged)), c.drops) << c.name;
    }
}
