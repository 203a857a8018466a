#pragma once
// What a merge's outcome asks of this PC's running cards, on plain values: which cards go, which
// take another content and which come new. The window's thread carries the steps out a few at a
// time, and the user may change a card between the snapshot the merge read and its step; such a card
// is left as the user made it, for the next merge to meet (a memo changed on both then comes back as
// its conflict card, as the rule says).
#include "sync/CardMerge.h"

#include <cstddef>
#include <string>
#include <vector>

enum class MergeStepKind {
    Remove, // deleted on another PC: the card goes
    Update, // its content changed on another PC: the card takes the merged content
    Add,    // new from another PC, or the card of a content that lost
};

struct MergeStep {
    MergeStepKind kind = MergeStepKind::Add;
    size_t local = 0;  // index into the snapshot's cards (Remove, Update)
    size_t merged = 0; // index into the merged cards (Update, Add)
};

// The steps that bring the cards of `local` (the snapshot the merge read) to `merged`: the removals
// first, then the updates, then the new cards, each in the merged set's order.
std::vector<MergeStep> PlanMergeSteps(const CardSet& local, const MergedCards& merged);
// Whether the steps put away or replace a content of this PC's that may be its only copy: a card
// deleted on another PC (a deletion wins over every older edit, also one the deleting PC never read),
// or a content older than a deletion that a newer edit elsewhere undid.
bool DropsUnreadContent(const CardSet& local, const MergedCards& merged, const std::vector<MergeStep>& steps);

// Whether two records carry the same stamps of their shared content.
bool SameStamps(const CardRecord& a, const CardRecord& b);
// Whether a card's record still holds what the snapshot took of it: the same stamps and content.
bool UnchangedSince(const CardRecord& now, const CardRecord& snapshot);

// The merge's tombstones taken into this PC's: one per card, the newest, so a deletion the user made
// after the snapshot stays.
void TakeInTombstones(std::vector<CardTombstone>& into, const std::vector<CardTombstone>& merged);

// Changes with every stamp of the shared content and every tombstone, whatever order the cards are in,
// so a change that is not yet in this PC's file is seen without comparing contents.
class SharedSignature {
  public:
    void Add(const CardRecord& record);
    void Add(const CardTombstone& tombstone);
    unsigned long long Value() const { return sum_ ^ (count_ * 0x9E3779B97F4A7C15ULL); }

  private:
    unsigned long long sum_ = 0;
    unsigned long long count_ = 0;
};
unsigned long long SignatureOf(const CardSet& set);
