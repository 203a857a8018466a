/*
 * Merges the local card set with those of other devices into one set, without losing a memo that
 * was changed in two places. MergeCardSets groups all contents by card id and keeps the latest
 * tombstone of each id, then Resolve picks a winner per id and turns losing memos into conflict
 * copies. Copies join the group of their own id, which is resolved again until a round adds none.
 * Ties are broken by content and copy ids are derived from it, so devices merging the same data
 * reach the same result. Groups hold pointers into the input sets, which must stay unchanged
 * during the merge.
 */
#include "sync/CardMerge.h"

#include "settings/ContentStamp.h"
#include "text/Fnv128.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <tuple>

namespace {
// A content has taken in everything the other has: every device's newest change, and the other's own.
bool HasTakenIn(const CardRecord& a, const CardRecord& b) {
    // One change missing from either side is enough to make two contents concurrent: with seen
    // stamps A:6, B:2 against A:5, B:3, neither has taken in the other. Against A:5, B:2, the
    // content with A:5, B:3 has taken in everything.
    for (const SeenStamp& stamp : b.contentSeen) {
        if (SeenAt(a.contentSeen, stamp.device) < stamp.at) {
            return false;
        }
    }
    return b.contentChangedAt == 0 || SeenAt(a.contentSeen, b.contentChangedBy) >= b.contentChangedAt;
}

bool SameMemo(const CardRecord& a, const CardRecord& b) {
    // Title, colour and the other settings are left out on purpose of this test: a loser that
    // differs only in those gets no conflict copy.
    return a.textContent == b.textContent && a.pinnedPaths == b.pinnedPaths;
}

// The newer of two contents: the later stamp, then the device, then the content itself, so every PC
// picks the same one of two that were stamped alike.
bool IsNewer(const CardRecord& a, const CardRecord& b) {
    const auto key = [](const CardRecord& r) {
        // The tuple holds references into the record, which spares copying texts for each
        // comparison. The order of the fields decides the winner, so all devices must use the same
        // one.
        return std::tie(r.contentChangedAt, r.contentChangedBy, r.textContent.str(), r.windowTitle,
                        r.colorPresetId, r.semiTransparent, r.kind, r.pinnedPaths);
    };
    return key(b) < key(a);
}

bool SameVersion(const CardRecord& a, const CardRecord& b) {
    return a.contentChangedAt == b.contentChangedAt && a.contentChangedBy == b.contentChangedBy &&
           SameSharedContent(a, b) && HasTakenIn(a, b) && HasTakenIn(b, a);
}

bool Trusted(long long at, long long nowMs) {
    // Only stamps ahead of the clock are limited, since one far in the future would beat real
    // edits for a long time. Old stamps pass.
    return at <= nowMs + kFutureTrustMs;
}

bool TrustedContent(const CardRecord& record, long long nowMs) {
    if (!Trusted(record.contentChangedAt, nowMs)) {
        return false;
    }
    // The seen stamps are tested too, because Resolve carries them into the merged card, where one
    // from far ahead would pass for changes not yet made.
    return std::all_of(record.contentSeen.begin(), record.contentSeen.end(),
                       [nowMs](const SeenStamp& s) { return Trusted(s.at, nowMs); });
}

struct Group {
    // Not owned: they point into the input sets or into madeCopies. A group gets a version as soon
    // as it is created, and Resolve relies on it not being empty.
    std::vector<const CardRecord*> versions;
};

struct Resolved {
    // False when a deletion at least as late as the winning content exists; the card is then left
    // out of the result.
    bool alive = false;
    CardRecord card;
    std::vector<CardRecord> copies;
};

// One card from every content held of it: the contents that nothing else has taken in compete, the
// newest stays, and the others that hold another memo come back as cards of their own.
Resolved Resolve(const Group& group, const CardTombstone* tombstone) {
    std::vector<const CardRecord*> heads;
    for (const CardRecord* v : group.versions) {
        // A version drops out only when another has taken it in and not the other way round. Two
        // that have taken in each other both stay here, and the repeat test removes one if they
        // are the same.
        const bool replaced =
            std::any_of(group.versions.begin(), group.versions.end(), [v](const CardRecord* w) {
                return w != v && HasTakenIn(*w, *v) && !HasTakenIn(*v, *w);
            });
        const bool repeat =
            std::any_of(heads.begin(), heads.end(), [v](const CardRecord* h) { return SameVersion(*h, *v); });
        if (!replaced && !repeat) {
            heads.push_back(v);
        }
    }
    std::sort(heads.begin(), heads.end(),
              [](const CardRecord* a, const CardRecord* b) { return IsNewer(*a, *b); });
    Resolved result;
    const CardRecord& winner = *heads.front();
    // With no tombstone, -1 keeps even a card with stamp 0 alive. On an equal stamp the deletion
    // wins.
    const long long deletedAt = tombstone != nullptr ? tombstone->deletedAt : -1;
    result.alive = winner.contentChangedAt > deletedAt;
    result.card = winner;
    // Stamps come from all versions, also those replaced, so the merged card counts as having
    // taken in what the losers had seen.
    for (const CardRecord* v : group.versions) {
        for (const SeenStamp& stamp : v->contentSeen) {
            RaiseSeen(result.card.contentSeen, stamp.device, stamp.at);
        }
    }
    for (size_t i = 1; i < heads.size(); ++i) {
        const CardRecord& loser = *heads[i];
        // A deletion after it wins over this content as over any other older than itself.
        if (loser.contentChangedAt <= deletedAt || SameMemo(loser, winner)) {
            continue;
        }
        // Losers with the same memo share one copy. Heads are sorted newest first, so it is made
        // from the newest of them.
        const bool made = std::any_of(result.copies.begin(), result.copies.end(),
                                      [&loser](const CardRecord& c) { return SameMemo(c, loser); });
        if (made) {
            continue;
        }
        // Stamps and seen changes stay those of the loser; only the id and the title are new.
        CardRecord copy = loser;
        copy.windowId = ConflictCardId(loser);
        copy.windowTitle = ConflictTitle(loser.windowTitle);
        result.copies.push_back(std::move(copy));
    }
    return result;
}

} // namespace

bool SameSharedContent(const CardRecord& a, const CardRecord& b) {
    return a.windowTitle == b.windowTitle && a.colorPresetId == b.colorPresetId &&
           a.semiTransparent == b.semiTransparent && a.kind == b.kind && SameMemo(a, b);
}

std::wstring ConflictTitle(const std::wstring& title) {
    // The suffix is added each time, so a copy that itself loses carries it twice.
    return title + L"（競合）";
}

std::wstring ConflictCardId(const CardRecord& loser) {
    // The id depends only on the loser, so devices that meet the same conflict name the copy alike
    // and do not multiply it. Changing the hashed fields or their order would give other ids for
    // the same loser.
    Fnv128 hash(1099511628211ULL * 7919ULL, 1);
    hash.AddText(loser.windowId);
    hash.Add(&loser.contentChangedAt, sizeof loser.contentChangedAt);
    hash.AddText(loser.contentChangedBy);
    hash.AddText(loser.textContent.str());
    for (const std::wstring& path : loser.pinnedPaths) {
        hash.AddText(path);
    }
    return hash.Hex();
}

MergedCards MergeCardSets(const CardSet& local, const std::vector<CardSet>& others, long long nowMs) {
    MergedCards merged;
    std::map<std::wstring, Group> groups;
    std::map<std::wstring, CardTombstone> tombstones;
    const auto addTombstone = [&](const CardTombstone& t) {
        auto [at, added] = tombstones.emplace(t.windowId, t);
        // The later deletion wins, then the greater device, so the order in which the sets arrive
        // does not matter.
        if (!added &&
            std::tie(t.deletedAt, t.deletedBy) > std::tie(at->second.deletedAt, at->second.deletedBy)) {
            at->second = t;
        }
    };
    // Local cards skip the clock test that those from the other sets must pass.
    for (const CardRecord& card : local.cards) {
        groups[card.windowId].versions.push_back(&card);
    }
    for (const CardTombstone& t : local.tombstones) {
        addTombstone(t);
    }
    for (const CardSet& set : others) {
        for (const CardRecord& card : set.cards) {
            if (!TrustedContent(card, nowMs)) {
                ++merged.untrusted;
                continue;
            }
            groups[card.windowId].versions.push_back(&card);
        }
        for (const CardTombstone& t : set.tombstones) {
            if (!Trusted(t.deletedAt, nowMs)) {
                ++merged.untrusted;
                continue;
            }
            addTombstone(t);
        }
    }

    // A copy made for a losing content joins the contents held of its id (a PC may hold it already,
    // edited or deleted since), and that card is resolved again; copies of copies are rare and few.
    std::vector<std::unique_ptr<CardRecord>> madeCopies;
    std::map<std::wstring, Resolved> resolved;
    std::vector<std::wstring> pending;
    for (const auto& entry : groups) {
        pending.push_back(entry.first);
    }
    while (!pending.empty()) {
        std::sort(pending.begin(), pending.end());
        // Several copies in one round may share an id; it needs resolving just once.
        pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
        std::vector<std::wstring> next;
        for (const std::wstring& id : pending) {
            const auto t = tombstones.find(id);
            Resolved r = Resolve(groups[id], t != tombstones.end() ? &t->second : nullptr);
            for (CardRecord& copy : r.copies) {
                Group& copyGroup = groups[copy.windowId];
                // A copy some device already holds unchanged is not added again. An edited one is
                // another version, so the copy joins it and Resolve decides between them.
                const bool held = std::any_of(copyGroup.versions.begin(), copyGroup.versions.end(),
                                              [&copy](const CardRecord* v) { return SameVersion(*v, copy); });
                if (!held) {
                    // The id must be read before the next line moves the copy away.
                    merged.copiesOf.emplace_back(copy.windowId, id);
                    // Each copy has its own allocation, so the pointers kept in the groups stay
                    // valid when the vector grows.
                    madeCopies.push_back(std::make_unique<CardRecord>(std::move(copy)));
                    copyGroup.versions.push_back(madeCopies.back().get());
                    next.push_back(madeCopies.back()->windowId);
                }
            }
            r.copies.clear();
            // Replaces the result of an earlier round, which was reached without the newly joined
            // copies.
            resolved[id] = std::move(r);
        }
        pending = std::move(next);
    }

    for (auto& [id, r] : resolved) {
        if (r.alive) {
            merged.cards.push_back(std::move(r.card));
        }
    }
    // Counts the copies that joined a group, including one that then lost to a later edit or
    // deletion of its id.
    merged.conflictCopies = madeCopies.size();
    // Tombstones are passed on for living cards as well, so an older content arriving later still
    // meets the deletion.
    for (auto& entry : tombstones) {
        merged.tombstones.push_back(std::move(entry.second));
    }
    return merged;
}
