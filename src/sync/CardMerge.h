#pragma once
// The merge rule of cards synced between PCs, on plain values: what this PC holds and what every other
// PC's file holds give one set of cards, the same whatever order the files come in.
//
// Each card's content carries when and where it last changed and, per device, the newest change it has
// taken in. A content that has taken in everything another one has replaces it. Two that were changed
// apart since they last agreed are both kept: the newer stays the card, the other comes back as a card
// of its own beside it (its title says why) unless it holds the same memo and paths. A deletion wins
// over every content older than it; a content changed after the deletion brings the card back.
#include "settings/CardRecord.h"

#include <string>
#include <vector>

// The cards and tombstones of one PC: this one's own, or those read from another's file.
struct CardSet {
    std::vector<CardRecord> cards;
    std::vector<CardTombstone> tombstones;
};

// A stamp further ahead of this PC's clock than this is not trusted: a PC whose clock runs days ahead
// would otherwise win every merge (and its deletions every card) until then.
constexpr long long kFutureTrustMs = 60LL * 60 * 1000;

struct MergedCards {
    std::vector<CardRecord> cards;         // sorted by windowId
    std::vector<CardTombstone> tombstones; // the newest per card, sorted by windowId
    size_t conflictCopies = 0;             // cards made for contents that lost to a newer one
    // Each card made so, and the card whose content it lost to (to be shown beside it).
    std::vector<std::pair<std::wstring, std::wstring>> copiesOf;
    size_t untrusted = 0; // contents and tombstones of other PCs left out as from the future
};

// Merges this PC's set with the other PCs' sets (files, conflict copies of files; an old file of this
// PC may be among them). Only this PC's own contents are trusted whatever their stamps.
MergedCards MergeCardSets(const CardSet& local, const std::vector<CardSet>& others, long long nowMs);

// Whether two records hold the same content that PCs share (title, kind, preset, translucency, memo,
// pinned paths); stamps and this PC's own placement are not compared.
bool SameSharedContent(const CardRecord& a, const CardRecord& b);
// The title of the card that a losing content comes back as.
std::wstring ConflictTitle(const std::wstring& title);
// The id of that card: made from the losing content and its stamp, so every PC that merges the same
// contents makes the same card, and the copies meet as one.
std::wstring ConflictCardId(const CardRecord& loser);
