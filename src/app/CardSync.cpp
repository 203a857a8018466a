#include "app/CardSync.h"

#include "app/CardMaking.h"
#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "settings/ContentStamp.h"
#include "settings/Settings.h"
#include "sync/CardMerge.h"
#include "sync/DeviceFile.h"
#include "sync/FolderWatch.h"
#include "sync/MergePlan.h"
#include "sync/MergeWorker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {
constexpr DWORD kSyncTickMs = 500;
// A change notice brings the next tick this close; the notices of one file's write come in a burst.
constexpr DWORD kSyncSoonMs = 50;
// The files are read again now and then even without a change notice, which network folders and
// some sync clients do not always give.
constexpr ULONGLONG kRereadMs = 30000;
// A step of a merge's outcome runs for about this long; input and paints come between two steps.
constexpr double kApplyStepBudgetMs = 8;
// A merge that changes this PC's cards is preceded by a backup of them, but merges come in bursts
// while another PC is being typed on (its file lands with each of its saves): after one such backup
// the next waits this long, and the backups before deletes and restores are kept apart from these.
constexpr ULONGLONG kSyncBackupIntervalMs = 5 * 60 * 1000;

// A merge's outcome being applied, step by step.
struct ApplyRun {
    MergeOutcome outcome;
    size_t next = 0;
    bool changedAny = false;
    // A card the user changed since the snapshot was left as it is: the next merge meets it.
    bool leftOver = false;
};

struct SyncState {
    std::wstring folder;
    HWND window = nullptr;
    FolderWatch watch;
    MergeWorker worker;
    bool changed = true;
    unsigned long long written = 0;
    ULONGLONG lastRead = 0;
    // A job is with the worker, its outcome not yet taken.
    bool merging = false;
    // The tick was brought forward by a change notice.
    bool soon = false;
    unsigned generation = 0;
    std::optional<ApplyRun> apply;
    std::optional<ULONGLONG> lastBackup; // of the cards before a merge, in this run
};

SyncState& State() {
    static SyncState state;
    return state;
}

unsigned long long LocalSignature() {
    SharedSignature signature;
    for (const auto& record : Settings().records) {
        signature.Add(*record);
    }
    for (const CardTombstone& tombstone : Settings().sync.deletedCards) {
        signature.Add(tombstone);
    }
    return signature.Value();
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

// A card being renamed, or under its settings dialog, is not changed under the user's hands.
bool InUsersHands(const CardWindow& card) {
    return card.titleEdit != nullptr || (card.window != nullptr && !IsWindowEnabled(card.window));
}

CardWindow* RunningCard(const std::wstring& windowId) {
    for (const auto& card : CardRegistry()) {
        if (card->record->windowId == windowId) {
            return card.get();
        }
    }
    return nullptr;
}

// The card as the snapshot took it, its last keystrokes read first; null when the user changed it
// since (or it is in the user's hands), so that the step leaves it alone.
CardWindow* UntouchedCard(const CardRecord& snapshot) {
    CardWindow* card = RunningCard(snapshot.windowId);
    if (card == nullptr || InUsersHands(*card)) {
        return nullptr;
    }
    card->FlushBeforeSave(FlushRead::Changes);
    return UnchangedSince(*card->record, snapshot) ? card : nullptr;
}

// One step of the outcome; true when it made a window (which costs a step of its own).
bool ApplyStep(ApplyRun& run, const MergeStep& step) {
    const MergedCards& merged = run.outcome.merged;
    switch (step.kind) {
    case MergeStepKind::Remove: {
        const CardRecord& snapshot = run.outcome.local.cards[step.local];
        CardWindow* card = RunningCard(snapshot.windowId);
        if (card == nullptr) {
            return false; // the user deleted it too
        }
        card = UntouchedCard(snapshot);
        if (card == nullptr) {
            run.leftOver = true;
            return false;
        }
        // Its tombstone is in this PC's already; the deletion came from another PC.
        PutAwayCard(card);
        run.changedAny = true;
        return false;
    }
    case MergeStepKind::Update: {
        const CardRecord& snapshot = run.outcome.local.cards[step.local];
        CardWindow* card = UntouchedCard(snapshot);
        if (card == nullptr) {
            run.leftOver = true;
            return false;
        }
        const CardRecord& wanted = merged.cards[step.merged];
        const CardRecord before = *card->record;
        TakeSharedContent(*card->record, wanted);
        run.changedAny = true;
        // Only another kind needs another panel, and so another window.
        if (before.kind != wanted.kind) {
            RemakeCard(card);
            return true;
        }
        card->ShowReplacedContent(before);
        return false;
    }
    case MergeStepKind::Add: {
        const CardRecord& wanted = merged.cards[step.merged];
        const bool held = std::any_of(Settings().records.begin(), Settings().records.end(),
                                      [&wanted](const auto& r) { return r->windowId == wanted.windowId; });
        if (held) {
            run.leftOver = true; // came back meanwhile (a restore): the next merge decides
            return false;
        }
        auto record = NewCardRecord();
        record->windowId = wanted.windowId;
        TakeSharedContent(*record, wanted);
        PlaceBesideOriginal(*record, merged);
        CardRecord* added = AddRecord(std::move(record));
        if (CardWindow* window = CreateCardWindow(added)) {
            window->ShowNoActivate();
        }
        run.changedAny = true;
        return true;
    }
    }
    return false;
}

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void FinishApply() {
    SyncState& state = State();
    KillTimer(state.window, kSyncApplyTimerId);
    if (!state.apply) {
        return;
    }
    if (state.apply->changedAny) {
        ScheduleSave();
        NotifyWindowListChanged();
    }
    if (state.apply->leftOver) {
        state.changed = true;
    }
    state.apply.reset();
}

void ApplyForAWhile() {
    SyncState& state = State();
    if (!state.apply) {
        KillTimer(state.window, kSyncApplyTimerId);
        return;
    }
    ApplyRun& run = *state.apply;
    const double start = NowMs();
    while (run.next < run.outcome.steps.size()) {
        const MergeStep& step = run.outcome.steps[run.next];
        // A window costs a step of its own: it is not begun late in one.
        const bool makesWindow = step.kind == MergeStepKind::Add;
        if (makesWindow && NowMs() - start > kApplyStepBudgetMs / 2) {
            break;
        }
        ++run.next;
        if (ApplyStep(run, step) || NowMs() - start >= kApplyStepBudgetMs) {
            break;
        }
    }
    if (run.next >= run.outcome.steps.size()) {
        FinishApply();
        return;
    }
    SetTimer(state.window, kSyncApplyTimerId, USER_TIMER_MINIMUM, nullptr);
}

void StartMerge() {
    SyncState& state = State();
    state.changed = false;
    state.lastRead = GetTickCount64();
    for (const auto& card : CardRegistry()) {
        card->FlushBeforeSave(FlushRead::Changes);
    }
    MergeJob job;
    job.folder = state.folder;
    job.deviceId = ThisDeviceId();
    job.local = LocalSet();
    job.nowMs = UnixTimeNowMs();
    job.written = state.written;
    job.generation = state.generation;
    state.merging = state.worker.Post(std::move(job));
}
} // namespace

void StartCardSync(HWND appWindow) {
    StopCardSync();
    SyncState& state = State();
    state.window = appWindow;
    state.folder = Settings().sync.syncFolder;
    state.changed = true;
    state.written = 0;
    if (state.folder.empty()) {
        KillTimer(appWindow, kSyncTimerId);
        return;
    }
    state.worker.Start(appWindow, WM_APP_SYNC_MERGED);
    state.watch.Start(DeviceFolder(state.folder), appWindow, WM_APP_SYNC_CHANGED);
    SetTimer(appWindow, kSyncTimerId, kSyncTickMs, nullptr);
}

void StopCardSync() {
    SyncState& state = State();
    state.watch.Stop();
    state.worker.Stop();
    ++state.generation;
    state.merging = false;
    state.soon = false;
    if (state.window != nullptr) {
        KillTimer(state.window, kSyncApplyTimerId);
    }
    if (state.apply) {
        // The steps so far stand, each whole; what is left comes back with the next merge.
        if (state.apply->changedAny) {
            ScheduleSave();
        }
        state.apply.reset();
    }
    state.changed = true;
}

const std::wstring& SyncingFolder() {
    return State().folder;
}

void OnSyncFolderChanged() {
    SyncState& state = State();
    state.changed = true;
    if (!state.soon && state.window != nullptr && !state.folder.empty()) {
        state.soon = true;
        SetTimer(state.window, kSyncTimerId, kSyncSoonMs, nullptr);
    }
}

void OnSyncMerged() {
    SyncState& state = State();
    std::optional<MergeOutcome> outcome = state.worker.Take();
    if (!outcome || outcome->generation != state.generation) {
        return;
    }
    state.merging = false;
    if (outcome->blocked) {
        state.changed = true;
    }
    if (outcome->fileCurrent) {
        state.written = outcome->written;
    }
    const ULONGLONG now = GetTickCount64();
    // The pause between two backups holds for contents the other PCs have read; one that a card deleted
    // elsewhere or a content that lost takes away may be the only copy, and is backed up first.
    if (!outcome->steps.empty() && (DropsUnreadContent(outcome->local, outcome->merged, outcome->steps) ||
                                    !state.lastBackup || now - *state.lastBackup >= kSyncBackupIntervalMs)) {
        // The backup holds the cards as the user left them, last keystrokes included.
        for (const auto& card : CardRegistry()) {
            card->FlushBeforeSave(FlushRead::Changes);
        }
        KeepSnapshotBeforeChange(BackupReason::BeforeSync);
        state.lastBackup = now;
    }
    TakeInTombstones(Settings().sync.deletedCards, outcome->merged.tombstones);
    if (outcome->steps.empty()) {
        return;
    }
    state.apply.emplace();
    state.apply->outcome = std::move(*outcome);
    ApplyForAWhile();
}

void OnSyncApplyTimer() {
    if (IsExiting()) {
        KillTimer(State().window, kSyncApplyTimerId);
        return;
    }
    ApplyForAWhile();
}

void OnSyncTimer() {
    SyncState& state = State();
    if (state.soon) {
        state.soon = false;
        SetTimer(state.window, kSyncTimerId, kSyncTickMs, nullptr);
    }
    if (state.folder.empty() || state.merging || state.apply || IsExiting() || IsAwaitingHeldFile() ||
        CardsStillToMake() > 0) {
        return;
    }
    // A card being renamed, or under its settings dialog, is not changed under the user's hands:
    // the merge waits until they are done.
    for (const auto& card : CardRegistry()) {
        if (InUsersHands(*card)) {
            return;
        }
    }
    if (state.changed || LocalSignature() != state.written || GetTickCount64() - state.lastRead > kRereadMs) {
        StartMerge();
    }
}
