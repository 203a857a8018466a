#include "app/CardSync.h"

#include "app/CardMaking.h"
#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "settings/ContentStamp.h"
#include "settings/Settings.h"
#include "sync/CardMerge.h"
#include "sync/DeviceFile.h"
#include "sync/FolderWatch.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {
constexpr DWORD kSyncTickMs = 500;
// The files are read again now and then even without a change notice, which network folders and
// some sync clients do not always give.
constexpr ULONGLONG kRereadMs = 30000;

struct SyncState {
    std::wstring folder;
    FolderWatch watch;
    bool changed = true;
    unsigned long long written = 0;
    ULONGLONG lastRead = 0;
};

SyncState& State() {
    static SyncState state;
    return state;
}

// Changes with every stamp of the shared content and every tombstone, so a change that is not yet in
// this PC's file is seen without comparing contents.
unsigned long long SharedSignature() {
    unsigned long long hash = 14695981039346656037ULL;
    const auto add = [&hash](unsigned long long value) {
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((value >> (i * 8)) & 0xFF)) * 1099511628211ULL;
        }
    };
    for (const auto& record : Settings().records) {
        add(static_cast<unsigned long long>(record->contentChangedAt));
        add(record->contentSeen.size());
        add(std::hash<std::wstring>()(record->windowId));
    }
    for (const CardTombstone& tombstone : Settings().sync.deletedCards) {
        add(static_cast<unsigned long long>(tombstone.deletedAt));
    }
    add(Settings().records.size());
    return hash;
}

CardSet LocalSet() {
    CardSet set;
    set.cards.reserve(Settings().records.size());
    for (const auto& record : Settings().records) {
        set.cards.push_back(*record);
    }
    set.tombstones = Settings().sync.deletedCards;
    return set;
}

void TakeSharedContent(CardRecord& into, const CardRecord& from) {
    into.windowTitle = from.windowTitle;
    into.colorPresetId = from.colorPresetId;
    into.semiTransparent = from.semiTransparent;
    into.kind = from.kind;
    into.textContent = from.textContent;
    into.pinnedPaths = from.pinnedPaths;
    into.contentChangedAt = from.contentChangedAt;
    into.contentChangedBy = from.contentChangedBy;
    into.contentSeen = from.contentSeen;
}

bool SameStamps(const CardRecord& a, const CardRecord& b) {
    if (a.contentChangedAt != b.contentChangedAt || a.contentChangedBy != b.contentChangedBy ||
        a.contentSeen.size() != b.contentSeen.size()) {
        return false;
    }
    for (const SeenStamp& stamp : a.contentSeen) {
        if (SeenAt(b.contentSeen, stamp.device) != stamp.at) {
            return false;
        }
    }
    return true;
}

// A card made for a content that lost comes up beside the card it lost to, as an added card does.
void PlaceBesideOriginal(CardRecord& copy, const MergedCards& merged) {
    for (const auto& [copyId, originalId] : merged.copiesOf) {
        if (copyId != copy.windowId) {
            continue;
        }
        for (const auto& card : CardRegistry()) {
            const CardRecord& original = *card->record;
            if (original.windowId == originalId && original.hasPosition) {
                copy.hasPosition = true;
                copy.left = original.left + 28;
                copy.top = original.top + 28;
                copy.width = original.width;
                copy.height = original.height;
            }
        }
    }
}

// Brings the running cards to the merged set: true when anything changed.
bool Apply(const MergedCards& merged) {
    std::map<std::wstring, const CardRecord*> wanted;
    for (const CardRecord& card : merged.cards) {
        wanted.emplace(card.windowId, &card);
    }
    bool changed = false;
    std::map<std::wstring, CardWindow*> running;
    std::vector<CardWindow*> gone;
    for (const auto& card : CardRegistry()) {
        const auto found = wanted.find(card->record->windowId);
        if (found == wanted.end()) {
            gone.push_back(card.get());
        } else {
            running.emplace(card->record->windowId, card.get());
        }
    }
    for (CardWindow* card : gone) {
        // Its tombstone is in the merged set already; the deletion came from another PC.
        DeleteCard(card, nullptr, false, false);
        changed = true;
    }
    for (const CardRecord& card : merged.cards) {
        const auto found = running.find(card.windowId);
        if (found != running.end()) {
            CardRecord& record = *found->second->record;
            if (SameSharedContent(record, card) && SameStamps(record, card)) {
                continue;
            }
            const bool remake = !SameSharedContent(record, card);
            TakeSharedContent(record, card);
            if (remake) {
                RemakeCard(found->second);
            }
            changed = true;
            continue;
        }
        auto record = NewCardRecord();
        record->windowId = card.windowId;
        TakeSharedContent(*record, card);
        PlaceBesideOriginal(*record, merged);
        CardRecord* added = AddRecord(std::move(record));
        if (CardWindow* window = CreateCardWindow(added)) {
            window->ShowNoActivate();
        }
        changed = true;
    }
    return changed;
}

void MergeNow() {
    SyncState& state = State();
    state.changed = false;
    state.lastRead = GetTickCount64();
    for (const auto& card : CardRegistry()) {
        card->FlushBeforeSave(FlushRead::Changes);
    }
    const long long now = UnixTimeNowMs();
    const std::vector<DeviceFile> files = ReadDeviceFiles(state.folder, now);
    std::vector<CardSet> others;
    for (const DeviceFile& file : files) {
        if (file.state == DeviceFileState::Read) {
            others.push_back(file.cards);
        } else if (file.state == DeviceFileState::Blocked) {
            state.changed = true; // held by a sync client or a scanner: the next tick tries again
        }
    }
    const MergedCards merged = MergeCardSets(LocalSet(), others, now);
    // A sync client's copy is in this PC's cards now, and in its file below: it goes aside, unless part
    // of it waits for this PC's clock to catch up.
    if (merged.untrusted == 0) {
        for (const DeviceFile& file : files) {
            if (file.state == DeviceFileState::Read && file.nameInfo.kind == DeviceFileName::ConflictCopy) {
                SetAsideMergedCopy(state.folder, file.name);
            }
        }
    }
    Settings().sync.deletedCards = merged.tombstones;
    if (Apply(merged)) {
        ScheduleSave();
        NotifyWindowListChanged();
    }
    const std::wstring& device = ThisDeviceId();
    const bool mine = std::any_of(files.begin(), files.end(), [&device](const DeviceFile& f) {
        return f.nameInfo.kind == DeviceFileName::Device && f.nameInfo.deviceId == device;
    });
    // Only a change is written: the write is itself a change of the folder, heard once more.
    const unsigned long long signature = SharedSignature();
    if ((!mine || signature != state.written) && WriteDeviceFile(state.folder, device, LocalSet(), now)) {
        state.written = signature;
    }
}
} // namespace

void StartCardSync(HWND appWindow) {
    SyncState& state = State();
    state.watch.Stop();
    state.folder = Settings().sync.syncFolder;
    state.changed = true;
    state.written = 0;
    if (state.folder.empty()) {
        KillTimer(appWindow, kSyncTimerId);
        return;
    }
    state.watch.Start(DeviceFolder(state.folder), appWindow, WM_APP_SYNC_CHANGED);
    SetTimer(appWindow, kSyncTimerId, kSyncTickMs, nullptr);
}

const std::wstring& SyncingFolder() {
    return State().folder;
}

void OnSyncFolderChanged() {
    State().changed = true;
}

void OnSyncTimer() {
    SyncState& state = State();
    if (state.folder.empty() || IsExiting() || IsAwaitingHeldFile() || CardsStillToMake() > 0) {
        return;
    }
    // A card being renamed, or under its settings dialog, is not made again under the user's hands:
    // the merge waits until they are done.
    for (const auto& card : CardRegistry()) {
        if (card->titleEdit != nullptr || (card->window != nullptr && !IsWindowEnabled(card->window))) {
            return;
        }
    }
    if (state.changed || SharedSignature() != state.written ||
        GetTickCount64() - state.lastRead > kRereadMs) {
        MergeNow();
    }
}
