// The merge of cards synced between PCs: a table of the rule's cases, and random edits and deletions
// on two simulated PCs whose files meet in random orders.
#include "settings/ContentStamp.h"
#include "sync/CardMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {
// Tests MergeCardSets by a table of small hand-written sets, by a two-step exchange in which a
// conflict copy is edited, and by random simulations of two PCs. In a simulation, Run lets Act
// edit, publish or merge at random, then exchanges the files until both PCs should agree, and
// checks that they do and that no memo vanished without cause. The simulated clocks count from
// this fixed time, so no result depends on the real clock. The first failure is kept as text and
// reported with a trace of the steps.
constexpr long long kNow = 1766350000000;

// The cases fill this by position, so the order of the fields matters; title comes last because
// most leave it at its default. An at of 0 with an empty by stands for a card that was never
// stamped.
struct Version {
    const wchar_t* id;
    const wchar_t* text;
    long long at;
    const wchar_t* by;
    std::vector<SeenStamp> seen; // this version's own stamp is added
    const wchar_t* title = L"Memo";
};

CardRecord Make(const Version& v) {
    CardRecord r;
    r.windowId = v.id;
    r.windowTitle = v.title;
    r.kind = CardKind::Text;
    r.textContent = v.text;
    r.contentChangedAt = v.at;
    r.contentChangedBy = v.by;
    r.contentSeen = v.seen;
    // A stamped version counts as having seen itself. For "new" at 20 by b with {a, 10}, the seen
    // list holds a at 10 and b at 20, so it covers a content stamped 10 by a. An unstamped card
    // gets no entry.
    if (v.at > 0) {
        RaiseSeen(r.contentSeen, v.by, v.at);
    }
    return r;
}

CardSet SetOf(std::initializer_list<Version> versions, std::vector<CardTombstone> tombstones = {}) {
    CardSet set;
    for (const Version& v : versions) {
        set.cards.push_back(Make(v));
    }
    set.tombstones = std::move(tombstones);
    return set;
}

// "id=title:text" per card, sorted, so a case states the whole result.
std::vector<std::wstring> Shown(const MergedCards& merged) {
    std::vector<std::wstring> shown;
    for (const CardRecord& c : merged.cards) {
        // A conflict copy has a derived id of 32 characters, while the ids written in these tests
        // are a single character, so the length tells them apart and no case has to spell out the
        // derived id.
        const bool copy = c.windowId.size() == 32;
        shown.push_back((copy ? std::wstring(L"<copy>") : c.windowId) + L"=" + c.windowTitle + L":" +
                        c.textContent.str());
    }
    // The merge's own card order is not part of a case. '<' sorts before the letters, which is why
    // the expected lists put the copy first.
    std::sort(shown.begin(), shown.end());
    return shown;
}

std::string Narrow(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) {
        for (wchar_t ch : line) {
            out += ch < 128 ? static_cast<char>(ch) : '?';
        }
        out += lines.size() > 1 ? "; " : "";
    }
    return out;
}
} // namespace

TEST(CardMerge, TableOfTheRule) {
    struct Case {
        const char* name;
        CardSet local;
        CardSet other;
        std::vector<std::wstring> expected;
        // How many contents and deletions of the other set the merge should refuse because their
        // time is too far ahead. Most cases expect none.
        size_t untrusted = 0;
    } cases[] = {
        {"a content that took in the other's replaces it",
         SetOf({{L"c", L"old", 10, L"a", {}}}),
         SetOf({{L"c", L"new", 20, L"b", {{L"a", 10}}}}),
         {L"c=Memo:new"}},
        {"this PC's later edit stays over the content it took in",
         SetOf({{L"c", L"mine", 30, L"a", {{L"b", 20}}}}),
         SetOf({{L"c", L"theirs", 20, L"b", {}}}),
         {L"c=Memo:mine"}},
        {"an edit of an earlier version's card replaces it",
         SetOf({{L"c", L"as read", 0, L"", {}}}),
         SetOf({{L"c", L"edited", 20, L"b", {}}}),
         {L"c=Memo:edited"}},
        {"memos changed apart: the newer stays, the other comes back beside it",
         SetOf({{L"c", L"mine", 40, L"a", {{L"b", 5}}}}),
         SetOf({{L"c", L"theirs", 50, L"b", {}}}),
         {L"<copy>=Memo（競合）:mine", L"c=Memo:theirs"}},
        {"the same memo changed apart on two PCs is one card",
         SetOf({{L"c", L"same", 40, L"a", {}, L"Mine"}}),
         SetOf({{L"c", L"same", 50, L"b", {}, L"Theirs"}}),
         {L"c=Theirs:same"}},
        {"two copies of one earlier file, edited by an earlier version: both memos stay",
         SetOf({{L"c", L"one", 0, L"", {}}}),
         SetOf({{L"c", L"two", 0, L"", {}}}),
         {L"<copy>=Memo（競合）:one", L"c=Memo:two"}},
        {"a card of the other PC only comes over",
         SetOf({{L"c", L"mine", 40, L"a", {}}}),
         SetOf({{L"d", L"theirs", 50, L"b", {}}}),
         {L"c=Memo:mine", L"d=Memo:theirs"}},
        {"a deletion wins over an edit older than it",
         SetOf({{L"c", L"edited", 40, L"a", {}}}),
         SetOf({}, {{L"c", 45, L"b"}}),
         {}},
        {"an edit after the deletion brings the card back",
         SetOf({{L"c", L"edited", 50, L"a", {}}}),
         SetOf({}, {{L"c", 45, L"b"}}),
         {L"c=Memo:edited"}},
        {"memos changed apart around a deletion: only the one after it stays, with no copy",
         SetOf({{L"c", L"before", 40, L"a", {}}}),
         SetOf({{L"c", L"after", 60, L"b", {}}}, {{L"c", 50, L"b"}}),
         {L"c=Memo:after"}},
        {"a content from a clock far ahead is not trusted",
         SetOf({{L"c", L"mine", 40, L"a", {}}}),
         SetOf({{L"c", L"ahead", kNow + kFutureTrustMs + 1, L"b", {{L"a", 40}}},
                {L"d", L"fine", kNow + 5000, L"b", {}}}),
         {L"c=Memo:mine", L"d=Memo:fine"},
         1},
        {"a deletion from a clock far ahead is not trusted",
         SetOf({{L"c", L"mine", 40, L"a", {}}}),
         SetOf({}, {{L"c", kNow + 2 * kFutureTrustMs, L"b"}}),
         {L"c=Memo:mine"},
         1},
        {"this PC's own content is kept whatever its clock said",
         SetOf({{L"c", L"mine", kNow + 3 * kFutureTrustMs, L"a", {}}}),
         SetOf({{L"c", L"theirs", 50, L"b", {}}}),
         {L"<copy>=Memo（競合）:theirs", L"c=Memo:mine"}},
    };
    for (const Case& c : cases) {
        // Each merge runs at kNow, which makes the limit exact: a stamp at kNow + kFutureTrustMs +
        // 1 is refused, while one at kNow + 5000 is accepted.
        const MergedCards merged = MergeCardSets(c.local, {c.other}, kNow);
        EXPECT_EQ(Shown(merged), c.expected) << c.name << "\n got: " << Narrow(Shown(merged));
        EXPECT_EQ(merged.untrusted, c.untrusted) << c.name;
        // Either PC merging gives the same cards.
        if (c.untrusted == 0 && c.local.cards.empty() == false && c.local.cards[0].contentChangedAt < kNow) {
            EXPECT_EQ(Shown(MergeCardSets(c.other, {c.local}, kNow)), c.expected) << c.name << " (other way)";
        }
    }
}

TEST(CardMerge, ACopyThatTheOtherPCAlreadyMadeIsOneCardAndItsLaterEditStays) {
    const CardSet a = SetOf({{L"c", L"mine", 40, L"a", {}}});
    const CardSet b = SetOf({{L"c", L"theirs", 50, L"b", {}}});
    // 50 is newer than 40 and neither side has seen the other, so "theirs" keeps the id c and
    // "mine" becomes a copy.
    MergedCards onB = MergeCardSets(b, {a}, kNow);
    ASSERT_EQ(onB.cards.size(), 2u);
    ASSERT_EQ(onB.conflictCopies, 1u);
    ASSERT_EQ(onB.copiesOf.size(), 1u);
    // The second half of the pair is the id of the card that the copy was split from.
    EXPECT_EQ(onB.copiesOf[0].second, L"c");
    // B renames the copy, then A merges B's file and its own content again.
    CardSet bLater;
    bLater.cards = onB.cards;
    for (CardRecord& card : bLater.cards) {
        // Only two cards exist, so the one that is not c is the copy. Its new stamp of 60 makes
        // the renamed title the later edit.
        if (card.windowId != L"c") {
            card.windowTitle = L"renamed";
            StampContent(card, 60, L"b");
        }
    }
    // A still holds its unmerged "mine", so the same conflict arises again. The copy's id is
    // derived from the losing card, so A arrives at the id B already used and the two become one
    // card, with B's title.
    const MergedCards onA = MergeCardSets(a, {bLater}, kNow);
    EXPECT_EQ(Shown(onA), (std::vector<std::wstring>{L"<copy>=renamed:mine", L"c=Memo:theirs"}));
    // The copy came from B's file, so A reports no new one.
    EXPECT_EQ(onA.conflictCopies, 0u);
}

namespace {
// Two PCs edit, rename, add and delete cards, publish their files and merge what they find (the other's
// latest file, sometimes an older one as a sync client's conflict copy, sometimes their own old one).
struct SimDevice {
    std::wstring id;
    // Milliseconds by which this PC's clock is off, fixed for the whole run.
    long long skew = 0;
    CardSet local;
    // Each file this PC ever published, oldest first. The last is the current one, and the older
    // ones stay so that a merge can meet a stale file.
    std::vector<CardSet> published;
    // When this PC first held a text in a card: whatever it made of that card later took the text in.
    std::map<std::pair<std::wstring, std::wstring>, int> firstHeld;
};

// Lists the seen stamps as device@time with kNow taken off, which keeps the numbers in a failure
// message short.
std::string Seen(const CardRecord& c) {
    std::string out;
    for (const SeenStamp& s : c.contentSeen) {
        out += Narrow({s.device}) + "@" + std::to_string(s.at - kNow) + " ";
    }
    return out;
}

struct Simulation {
    // The one source of chance for the whole run, the shuffling included, so the same seed replays
    // the same steps.
    std::mt19937 random;
    SimDevice devices[2];
    // Serves as the simulated time and also makes each new text and title differ from earlier
    // ones.
    int step = 0;
    int cardsMade = 0;
    // Who made a text, and at which step.
    std::map<std::wstring, std::pair<int, int>> madeBy;
    std::string failure;
    // What happened, for the failure message: one line per step.
    std::vector<std::string> trace;

    // Writes the PC's whole state after the step, with times relative to kNow: at step 3 with a
    // skew of -200, an edit shows as @2800. An x marks a deletion.
    void Trace(int device, const std::string& what, const CardSet& after) {
        std::string line = "step " + std::to_string(step) + " " + Narrow({devices[device].id}) + what + ": ";
        for (const CardRecord& c : after.cards) {
            line += Narrow({c.windowId}) + "=\"" + Narrow({c.textContent}) + "\"@" +
                    std::to_string(c.contentChangedAt - kNow) + "[" + Seen(c) + "] ";
        }
        for (const CardTombstone& t : after.tombstones) {
            line += "x" + Narrow({t.windowId}) + "@" + std::to_string(t.deletedAt - kNow) + " ";
        }
        trace.push_back(line);
    }

    explicit Simulation(unsigned seed) : random(seed) {
        // A seed set in the environment replaces the one passed in, so each simulation of the test
        // then replays that one run.
        if (const char* fixed = std::getenv("SORVIN_MERGE_SEED")) {
            random.seed(static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)));
        }
        devices[0].id = L"pc-a";
        devices[1].id = L"pc-b";
        // The two clocks can differ by up to 8000 ms, the length of eight steps, so an edit made
        // later may carry the older stamp.
        std::uniform_int_distribution<long long> skew(-4000, 4000);
        devices[0].skew = skew(random);
        devices[1].skew = skew(random);
    }

    // Each step lasts a second. At step 5 with a skew of -4000 the PC reads kNow + 1000. The skew
    // never changes, so a PC's own clock only moves forward.
    long long Clock(const SimDevice& d) const { return kNow + step * 1000LL + d.skew; }

    // emplace leaves an existing entry alone, so the earliest step stays. It has to run after each
    // change to the local cards, or CheckNothingLost would take a text for one this PC never held.
    void NoteHeld(SimDevice& d) {
        for (const CardRecord& c : d.local.cards) {
            d.firstHeld.emplace(std::make_pair(c.windowId, c.textContent), step);
        }
    }

    // At most one text is made in a step, so the step number makes it unique and madeBy can trace
    // any text back to one PC and one moment.
    std::wstring NewText(int device) {
        std::wstring text = devices[device].id + L" text " + std::to_wstring(step);
        madeBy[text] = {device, step};
        return text;
    }

    void Merge(int device) {
        SimDevice& d = devices[device];
        const SimDevice& other = devices[1 - device];
        std::vector<CardSet> files;
        // Until the other PC has published, there is nothing of it to read. The merge may then run
        // on the local cards alone.
        if (!other.published.empty()) {
            files.push_back(other.published.back());
            std::uniform_int_distribution<size_t> pick(0, other.published.size() - 1);
            // About one merge in three also meets a random earlier file, which can turn out to be
            // the latest one again, so duplicate files are covered as well.
            if (random() % 3 == 0) {
                files.push_back(other.published[pick(random)]);
            }
        }
        // Half the time the PC finds its own last file too, which must not bring back what it has
        // changed or deleted since.
        if (!d.published.empty() && random() % 2 == 0) {
            files.push_back(d.published.back());
        }
        const MergedCards merged = MergeCardSets(d.local, files, Clock(d));
        // The order the files are found in changes nothing.
        std::vector<CardSet> shuffled = files;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // The step has not moved, so both merges use the same time and only the order of the files
        // differs.
        const MergedCards again = MergeCardSets(d.local, shuffled, Clock(d));
        if (failure.empty() && !SameMerge(merged, again)) {
            failure = "merge depends on the order of the files at step " + std::to_string(step);
        }
        d.local.cards = merged.cards;
        // The deletions are stored along with the cards; without them an old file would bring a
        // deleted card back at the next merge.
        d.local.tombstones = merged.tombstones;
        NoteHeld(d);
        Trace(device, " merged " + std::to_string(files.size()) + " files", d.local);
    }

    static bool SameMerge(const MergedCards& a, const MergedCards& b) {
        if (a.cards.size() != b.cards.size() || a.tombstones.size() != b.tombstones.size()) {
            return false;
        }
        // Cards are compared position by position, so the merge must also give them in the same
        // order.
        for (size_t i = 0; i < a.cards.size(); ++i) {
            const CardRecord& x = a.cards[i];
            const CardRecord& y = b.cards[i];
            if (x.windowId != y.windowId || !SameSharedContent(x, y) ||
                x.contentChangedAt != y.contentChangedAt || x.contentChangedBy != y.contentChangedBy) {
                return false;
            }
            // Stamps are looked up by device, so their order within the list does not matter.
            for (const SeenStamp& s : x.contentSeen) {
                if (SeenAt(y.contentSeen, s.device) != s.at) {
                    return false;
                }
            }
        }
        for (size_t i = 0; i < a.tombstones.size(); ++i) {
            if (a.tombstones[i].windowId != b.tombstones[i].windowId ||
                a.tombstones[i].deletedAt != b.tombstones[i].deletedAt) {
                return false;
            }
        }
        return true;
    }

    void Act(int device) {
        SimDevice& d = devices[device];
        const int action = static_cast<int>(random() % 10);
        std::vector<CardRecord>& cards = d.local.cards;
        // One action in ten adds a card: 0 adds, 1 to 5 change a text, 6 renames, 7 deletes, 8
        // publishes, 9 merges. A PC without cards can only add one, which also keeps the modulo
        // below from dividing by zero.
        if (action == 0 || cards.empty()) {
            CardRecord card;
            card.windowId = L"card" + std::to_wstring(++cardsMade);
            card.kind = CardKind::Text;
            card.textContent = NewText(device);
            StampContent(card, Clock(d), d.id);
            cards.push_back(card);
        } else {
            CardRecord& card = cards[random() % cards.size()];
            if (action <= 5) {
                card.textContent = NewText(device);
                StampContent(card, Clock(d), d.id);
            } else if (action == 6) {
                card.windowTitle = L"title " + std::to_wstring(step);
                // A rename stamps the whole content while the text stays the same, so a title
                // change on one PC can compete with a text change on the other.
                StampContent(card, Clock(d), d.id);
            } else if (action == 7) {
                // The deletion is recorded before the erase, because card refers into the vector
                // and no longer names this card afterwards.
                d.local.tombstones.push_back(TombstoneFor(card, Clock(d), d.id));
                cards.erase(cards.begin() + (&card - cards.data()));
            } else if (action == 8) {
                // A copy is stored, so later edits do not alter what was published.
                d.published.push_back(d.local);
            } else {
                Merge(device);
                // Merge has already noted the held texts and written its own trace line.
                return;
            }
        }
        NoteHeld(d);
        Trace(device, action == 8 ? " published" : " changed", d.local);
    }

    // Every text that was a card's memo on either PC before the files met is still a memo afterwards,
    // unless a PC that held it made something newer of that card, or a deletion newer than it came (of
    // the card, or of the card the memo came back as when it lost: the same holds for that one).
    void CheckNothingLost(const std::vector<std::pair<std::wstring, CardRecord>>& heads) {
        // Looking at one PC is enough, since Run compares the two before it calls this.
        const CardSet& final = devices[0].local;
        for (const auto& [device, head] : heads) {
            const bool kept = std::any_of(final.cards.begin(), final.cards.end(), [&](const CardRecord& c) {
                return c.textContent == head.textContent;
            });
            if (kept) {
                continue;
            }
            // The card, or the card its memo came back as when it lost, was deleted after the memo was made.
            const std::wstring copyId = ConflictCardId(head);
            const bool deleted =
                std::any_of(final.tombstones.begin(), final.tombstones.end(), [&](const CardTombstone& t) {
                    return (t.windowId == head.windowId || t.windowId == copyId) &&
                           t.deletedAt >= head.contentChangedAt;
                });
            bool replaced = false;
            for (const CardRecord& c : final.cards) {
                const auto made = madeBy.find(c.textContent);
                // Only the card itself or its copy can stand in for the memo, and only when the
                // maker of its text is known.
                if ((c.windowId != head.windowId && c.windowId != copyId) || made == madeBy.end()) {
                    continue;
                }
                const auto& held = devices[made->second.first].firstHeld;
                const auto saw = held.find({c.windowId, head.textContent});
                // The newer text counts only if its maker already held the lost one. Held from
                // step 4 and rewritten at step 9, the memo was replaced knowingly; first held at
                // step 12, it was not, and the loss is reported.
                replaced = replaced || (saw != held.end() && saw->second < made->second.second);
            }
            if (!deleted && !replaced && failure.empty()) {
                failure = "the memo \"" + Narrow({head.textContent}) + "\" of " + Narrow({head.windowId}) +
                          " on " + Narrow({device}) + " was lost; stamped " +
                          std::to_string(head.contentChangedAt - kNow) + " by " +
                          Narrow({head.contentChangedBy}) + " seen " + Seen(head) + "; at the end: ";
                for (const CardRecord& c : final.cards) {
                    if (c.windowId == head.windowId) {
                        failure += "\"" + Narrow({c.textContent}) + "\" stamped " +
                                   std::to_string(c.contentChangedAt - kNow) + " seen " + Seen(c);
                    }
                }
            }
        }
    }

    void Run(int steps) {
        for (step = 1; step <= steps; ++step) {
            Act(static_cast<int>(random() % 2));
        }
        // Both PCs' cards as they stand before the final exchange, each of which has to be
        // accounted for afterwards.
        std::vector<std::pair<std::wstring, CardRecord>> heads;
        for (const SimDevice& d : devices) {
            for (const CardRecord& c : d.local.cards) {
                heads.emplace_back(d.id, c);
            }
        }
        // The files meet: each PC publishes and merges the other's file until both hold the same.
        for (int round = 0; round < 3; ++round) {
            // The loop above leaves step at steps + 1, so after 60 steps the rounds run at 62, 63
            // and 64, with both clocks moving on.
            ++step;
            // Both publish before either merges. The second PC therefore reads what the first held
            // at the start of the round, not its fresh merge, as when two PCs sync at the same
            // time.
            for (SimDevice& d : devices) {
                d.published.push_back(d.local);
            }
            for (int device = 0; device < 2; ++device) {
                const CardSet other = devices[1 - device].published.back();
                const MergedCards merged =
                    MergeCardSets(devices[device].local, {other}, Clock(devices[device]));
                devices[device].local.cards = merged.cards;
                devices[device].local.tombstones = merged.tombstones;
                NoteHeld(devices[device]);
            }
        }
        // Only the cards and deletions are filled in, which is all that SameMerge reads.
        MergedCards a;
        a.cards = devices[0].local.cards;
        a.tombstones = devices[0].local.tombstones;
        MergedCards b;
        b.cards = devices[1].local.cards;
        b.tombstones = devices[1].local.tombstones;
        if (failure.empty() && !SameMerge(a, b)) {
            failure = "the PCs hold different cards after their files met";
        }
        CheckNothingLost(heads);
    }
};
} // namespace

TEST(CardMerge, RandomEditsOnTwoPCsMergeInAnyOrderAndLoseNoMemo) {
    std::random_device source;
    // A new starting point for each run of the test, so repeated runs cover different histories.
    const unsigned first = source();
    for (unsigned round = 0; round < 300; ++round) {
        // Unsigned addition wraps around, so a start close to the maximum still gives 300
        // different seeds.
        const unsigned seed = first + round;
        Simulation simulation(seed);
        simulation.Run(60);
        std::string trace;
        for (const std::string& line : simulation.trace) {
            trace += line + "\n";
        }
        // Stops at the first seed that fails. The trace holds one line per step up to the end of
        // the random phase, and the seed allows the same run to be repeated.
        ASSERT_TRUE(simulation.failure.empty()) << simulation.failure << " (seed " << seed << ")\n" << trace;
    }
}
