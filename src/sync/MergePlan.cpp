/*
 * Compares a merge's result with the snapshot it was made from and works out what has to change.
 * PlanMergeSteps yields steps that hold only indexes, so they are valid only with the same CardSet
 * and MergedCards, unchanged in order. DropsUnreadContent looks through those steps for content
 * that may be lost, and UnchangedSince tells whether a card still matches its snapshot.
 * TakeInTombstones and the signature functions work on their own, on tombstone lists and whole
 * sets.
 */
#include "sync/MergePlan.h"

#include "settings/ContentStamp.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace {
// Takes the value in byte by byte, lowest first. Multiplying after each xor makes the result
// depend on the order in which values are mixed in.
unsigned long long Mix(unsigned long long hash, unsigned long long value) {
    for (int i = 0; i < 8; ++i) {
        hash = (hash ^ ((value >> (i * 8)) & 0xFF)) * 1099511628211ULL;
    }
    return hash;
}
constexpr unsigned long long kOffset = 14695981039346656037ULL;
} // namespace

std::vector<MergeStep> PlanMergeSteps(const CardSet& local, const MergedCards& merged) {
    std::map<std::wstring, size_t> wanted;
    for (size_t i = 0; i < merged.cards.size(); ++i) {
        wanted.emplace(merged.cards[i].windowId, i);
    }
    std::map<std::wstring, size_t> held;
    std::vector<MergeStep> removals;
    for (size_t i = 0; i < local.cards.size(); ++i) {
        held.emplace(local.cards[i].windowId, i);
        if (wanted.find(local.cards[i].windowId) == wanted.end()) {
            removals.push_back({MergeStepKind::Remove, i, 0});
        }
    }
    std::vector<MergeStep> updates;
    std::vector<MergeStep> additions;
    for (size_t m = 0; m < merged.cards.size(); ++m) {
        const CardRecord& card = merged.cards[m];
        const auto found = held.find(card.windowId);
        if (found == held.end()) {
            additions.push_back({MergeStepKind::Add, 0, m});
            continue;
        }
        const CardRecord& mine = local.cards[found->second];
        // Different stamps alone are enough for an update, so a card with equal content still
        // takes over the merged stamps.
        if (!SameStamps(mine, card) || !SameSharedContent(mine, card)) {
            updates.push_back({MergeStepKind::Update, found->second, m});
        }
    }
    // With local cards A, B and merged cards B (changed), C, the steps are Remove local 0, Update
    // local 1 from merged 0, Add merged 1. Removals follow the snapshot's order, the other two the
    // merged order.
    std::vector<MergeStep> steps = std::move(removals);
    steps.insert(steps.end(), updates.begin(), updates.end());
    steps.insert(steps.end(), additions.begin(), additions.end());
    return steps;
}

bool DropsUnreadContent(const CardSet& local, const MergedCards& merged,
                        const std::vector<MergeStep>& steps) {
    std::map<std::wstring, long long> deletedAt;
    for (const CardTombstone& tombstone : merged.tombstones) {
        deletedAt[tombstone.windowId] = std::max(deletedAt[tombstone.windowId], tombstone.deletedAt);
    }
    return std::any_of(steps.begin(), steps.end(), [&](const MergeStep& step) {
        if (step.kind == MergeStepKind::Remove) {
            return true;
        }
        // A content that lost to one changed apart comes back as a card of its own, unless a deletion
        // newer than it came between: then nothing else holds it.
        const auto deleted = step.kind == MergeStepKind::Update
                                 ? deletedAt.find(local.cards[step.local].windowId)
                                 : deletedAt.end();
        // An Add never counts, as it has no local content to lose. For an Update, a content
        // changed at 100 with a deletion at 150 counts, and with a deletion at 90 it does not;
        // equal times count as deleted.
        return deleted != deletedAt.end() && deleted->second >= local.cards[step.local].contentChangedAt;
    });
}

bool SameStamps(const CardRecord& a, const CardRecord& b) {
    if (a.contentChangedAt != b.contentChangedAt || a.contentChangedBy != b.contentChangedBy ||
        a.contentSeen.size() != b.contentSeen.size()) {
        return false;
    }
    // The lists may be in different order. As their sizes are equal, checking one direction is
    // enough while each device is listed once.
    return std::all_of(a.contentSeen.begin(), a.contentSeen.end(), [&b](const SeenStamp& stamp) {
        return SeenAt(b.contentSeen, stamp.device) == stamp.at;
    });
}

bool UnchangedSince(const CardRecord& now, const CardRecord& snapshot) {
    if (!SameStamps(now, snapshot)) {
        return false;
    }
    // A text still shared with the snapshot is the same text without reading it.
    const bool sameText =
        now.textContent.SharesWith(snapshot.textContent) || now.textContent == snapshot.textContent;
    return sameText && now.windowTitle == snapshot.windowTitle &&
           now.colorPresetId == snapshot.colorPresetId && now.semiTransparent == snapshot.semiTransparent &&
           now.kind == snapshot.kind && now.pinnedPaths == snapshot.pinnedPaths;
}

void TakeInTombstones(std::vector<CardTombstone>& into, const std::vector<CardTombstone>& merged) {
    std::map<std::wstring, CardTombstone> newest;
    const auto add = [&newest](const CardTombstone& t) {
        auto [at, added] = newest.emplace(t.windowId, t);
        // Compares the time first and deletedBy only on a tie, so of two deletions at 500 by "a"
        // and "b" the one by "b" stays, whichever list it came from.
        if (!added &&
            std::tie(t.deletedAt, t.deletedBy) > std::tie(at->second.deletedAt, at->second.deletedBy)) {
            at->second = t;
        }
    };
    for (const CardTombstone& t : into) {
        add(t);
    }
    for (const CardTombstone& t : merged) {
        add(t);
    }
    // Safe to empty only now, when the map holds copies of its entries; they come back sorted by
    // windowId.
    into.clear();
    for (auto& entry : newest) {
        into.push_back(std::move(entry.second));
    }
}

void SharedSignature::Add(const CardRecord& record) {
    unsigned long long hash = Mix(kOffset, static_cast<unsigned long long>(record.contentChangedAt));
    // The count goes in before the stamps, so lists of different length differ from the start.
    hash = Mix(hash, record.contentSeen.size());
    for (const SeenStamp& seen : record.contentSeen) {
        hash = Mix(hash, static_cast<unsigned long long>(seen.at));
    }
    hash = Mix(hash, std::hash<std::wstring>()(record.windowId));
    // A wrapping sum is the same in any card order, and unlike xor it does not let two equal
    // hashes cancel out. Title and memo are not hashed, so an edit shows only through its stamps.
    // std::hash need not agree between runs, so the value is for comparing within one run, not for
    // storing.
    sum_ += hash;
    ++count_;
}

void SharedSignature::Add(const CardTombstone& tombstone) {
    // Starts from another value than a card does, so a tombstone is not hashed like a card with
    // the same time and id. Tombstones add to the sum but not to count_.
    unsigned long long hash = Mix(kOffset ^ 1, static_cast<unsigned long long>(tombstone.deletedAt));
    hash = Mix(hash, std::hash<std::wstring>()(tombstone.windowId));
    sum_ += hash;
}

unsigned long long SignatureOf(const CardSet& set) {
    SharedSignature signature;
    for (const CardRecord& card : set.cards) {
        signature.Add(card);
    }
    for (const CardTombstone& tombstone : set.tombstones) {
        signature.Add(tombstone);
    }
    return signature.Value();
}
