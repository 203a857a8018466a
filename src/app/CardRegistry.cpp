#include "app/CardRegistry.h"

#include "app/AppSearch.h"
#include "app/AppShell.h"
#include "app/CardSync.h"
#include "app/JumpList.h"
#include "app/SingleInstance.h"
#include "app/Tray.h"
#include "card/CardWindow.h"
#include "dialogs/RestoreDialog.h"
#include "dialogs/WindowList.h"
#include "settings/BackupFolder.h"
#include "settings/ContentStamp.h"
#include "settings/RestoreRules.h"
#include "settings/Settings.h"
#include "settings/ShownTitle.h"

#include <algorithm>

namespace {
CardWindow* FindCard(const void* key);
size_t RestoreBeside(std::vector<std::unique_ptr<CardRecord>> records);
void RestoreInPlace(std::vector<std::unique_ptr<CardRecord>> records);

// What the cards and the window list ask of the application, and what they tell it.
struct CardsOwner final : CardOwner, WindowListChoices, RestoreChoices {
    void AddCardBeside(CardWindow& source, CardKind kind) override { AddCard(&source, kind); }
    void DeleteCard(CardWindow& card) override { ::DeleteCard(&card, card.window, false); }
    void CardChanged(CardWindow&) override { NotifyWindowListChanged(); }
    void ContentChanged(CardWindow&) override { NotifySearchCardsChanged(); }
    void ProgramSettingsChanged() override {
        ApplyHotkeySettings(true);
        if (Settings().sync.syncFolder != SyncingFolder()) {
            StartCardSync(AppWindow());
        }
    }
    bool ShowChosen(const void* key) override {
        CardWindow* card = FindCard(key);
        if (card != nullptr) {
            card->ShowFromList();
        }
        return card != nullptr;
    }
    bool DeleteChosen(const void* key, HWND dialog) override {
        CardWindow* card = FindCard(key);
        if (card != nullptr) {
            ::DeleteCard(card, dialog, true);
        }
        return card != nullptr;
    }
    void OpenRestore(HWND dialog) override { ShowRestoreDialog(dialog); }
    size_t RestoreCards(std::vector<std::unique_ptr<CardRecord>> records) override {
        return RestoreBeside(std::move(records));
    }
    void RestoreAll(std::vector<std::unique_ptr<CardRecord>> records) override {
        RestoreInPlace(std::move(records));
    }
};

struct RegistryState {
    std::vector<std::unique_ptr<CardWindow>> cards;
    bool exiting = false;
    bool restoreOpen = false; // the restore dialog runs its own loop; a second one would nest in it
    CardsOwner owner;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}
CardWindow* FindCard(const void* key) {
    for (const auto& card : State().cards) {
        if (card.get() == key) {
            return card.get();
        }
    }
    return nullptr;
}

// Takes the card out of the registry and the settings without a question or a snapshot.
void RemoveCard(std::vector<std::unique_ptr<CardWindow>>::iterator found, bool leaveTombstone = true) {
    std::unique_ptr<CardWindow> owned = std::move(*found);
    State().cards.erase(found);
    CardRecord* record = owned->record;
    owned->DetachWindow();
    owned->DestroyCardWindow();
    owned.reset();
    RemoveRecord(record, leaveTombstone);
}

CardWindow* ShowRestored(std::unique_ptr<CardRecord> record) {
    // Brought back now: newer than the tombstone its removal left, and than the other PCs' copies.
    MarkContentChanged(*record);
    CardWindow* card = CreateCardWindow(AddRecord(std::move(record)));
    if (card != nullptr) {
        card->ShowNoActivate();
        card->BringToFront();
    }
    return card;
}

size_t RestoreBeside(std::vector<std::unique_ptr<CardRecord>> records) {
    size_t beside = 0;
    for (auto& record : records) {
        beside += PlaceRestoredRecord(*record, Settings().records, NewCardId()) ? 1 : 0;
        ShowRestored(std::move(record));
    }
    NotifyWindowListChanged();
    return beside;
}

void RestoreInPlace(std::vector<std::unique_ptr<CardRecord>> records) {
    // The cards as they are now, last keystrokes and places included, are kept first: a restore can
    // itself be taken back from the same list.
    for (const auto& card : State().cards) {
        card->FlushBeforeSave(FlushRead::Everything);
        card->CaptureGeometry();
    }
    KeepSnapshotBeforeChange(BackupReason::BeforeRestore);
    while (!State().cards.empty()) {
        RemoveCard(State().cards.end() - 1);
    }
    for (auto& record : records) {
        ShowRestored(std::move(record));
    }
    NotifyWindowListChanged();
}

std::vector<WindowListEntry> ListedCards() {
    std::vector<WindowListEntry> entries;
    entries.reserve(State().cards.size());
    for (const auto& card : State().cards) {
        const bool hidden = card->window == nullptr || !IsWindowVisible(card->window);
        entries.push_back({card->record->windowTitle, hidden, card.get()});
    }
    return entries;
}

// How long the exit waits for the shell to confirm the icon's removal; Windows answers in
// milliseconds, Wine in two seconds, having removed the icon at once.
constexpr DWORD kTrayRemovalWaitMs = 500;
} // namespace

const std::vector<std::unique_ptr<CardWindow>>& CardRegistry() {
    return State().cards;
}

CardWindow* AppendToRegistry(std::unique_ptr<CardWindow> card) {
    State().cards.push_back(std::move(card));
    return State().cards.back().get();
}

CardWindow* CreateCardWindow(CardRecord* record) {
    std::unique_ptr<CardWindow> card = MakeCardWindow(record, State().owner);
    return card != nullptr ? AppendToRegistry(std::move(card)) : nullptr;
}

bool IsExiting() {
    return State().exiting;
}

void NotifyWindowListChanged() {
    if (WindowListDialog() != nullptr) {
        FillWindowList(ListedCards());
    }
    NotifySearchCardsChanged();
}

void ShowWindowList() {
    OpenWindowList(ListedCards(), State().owner);
}

void ShowRestoreDialog(HWND owner) {
    RegistryState& state = State();
    if (state.restoreOpen) {
        BringRestoreDialogToFront();
        return;
    }
    state.restoreOpen = true;
    RunRestoreDialog(owner, BackupFolderOf(DataDirectory()), state.owner);
    state.restoreOpen = false;
}

void AddCard(CardWindow* source, CardKind kind) {
    auto record = NewCardRecord();
    record->windowId = NewCardId();
    record->kind = kind;
    if (source != nullptr) {
        source->CaptureGeometry();
        const CardRecord& from = *source->record;
        record->colorPresetId = from.colorPresetId;
        record->width = from.width;
        record->height = from.height;
        record->semiTransparent = from.semiTransparent;
        record->hasPosition = true;
        record->left = from.left + 28;
        record->top = from.top + 28;
    }
    MarkContentChanged(*record);
    CardRecord* added = AddRecord(std::move(record));
    if (CardWindow* card = CreateCardWindow(added)) {
        card->ShowNoActivate();
        card->BringToFront();
    }
    NotifyWindowListChanged();
}

CardWindow* RemakeCard(CardWindow* card) {
    auto& cards = State().cards;
    auto found = std::find_if(cards.begin(), cards.end(),
                              [card](const std::unique_ptr<CardWindow>& c) { return c.get() == card; });
    if (found == cards.end()) {
        return nullptr;
    }
    const bool visible = card->window != nullptr && IsWindowVisible(card->window);
    CardRecord* record = card->record;
    card->DetachWindow();
    card->DestroyCardWindow();
    std::unique_ptr<CardWindow> fresh = MakeCardWindow(record, State().owner);
    if (fresh == nullptr) {
        cards.erase(found);
        return nullptr;
    }
    *found = std::move(fresh);
    if (visible) {
        (*found)->ShowNoActivate();
    }
    return found->get();
}

void PutAwayCard(CardWindow* card) {
    auto& cards = State().cards;
    auto found = std::find_if(cards.begin(), cards.end(),
                              [card](const std::unique_ptr<CardWindow>& c) { return c.get() == card; });
    if (found != cards.end()) {
        RemoveCard(found, false);
    }
}

void DeleteCard(CardWindow* card, HWND owner, bool confirm, bool leaveTombstone) {
    if (confirm) {
        const std::wstring text =
            L"「" + ShownTitle(card->record->windowTitle) + L"」を削除しますか？（設定からも削除されます）";
        if (MessageBoxW(owner, text.c_str(), L"Sorvin", MB_ICONQUESTION | MB_YESNO) != IDYES) {
            return;
        }
    }
    auto& cards = State().cards;
    auto found = std::find_if(cards.begin(), cards.end(),
                              [card](const std::unique_ptr<CardWindow>& c) { return c.get() == card; });
    if (found == cards.end()) {
        return;
    }
    // The card's last keystrokes and place belong in the backup that can bring it back.
    card->FlushBeforeSave(FlushRead::Everything);
    card->CaptureGeometry();
    KeepSnapshotBeforeChange(BackupReason::BeforeDelete);
    RemoveCard(found, leaveTombstone);
    NotifyWindowListChanged();
}

void ExitApplication() {
    RegistryState& state = State();
    if (state.exiting) {
        return;
    }
    state.exiting = true;
    // A start from now on finds no events to signal, so it waits for this instance to go and
    // then runs by itself instead of handing its request to an instance that will not serve it.
    StopServingRequests();
    // A merge under way ends here: the cards are saved as its steps so far have left them.
    StopCardSync();
    const KernelHandle trayRemoval = RemoveTrayIconInBackground();
    for (const auto& card : state.cards) {
        card->FlushBeforeSave(FlushRead::Everything);
        card->CaptureGeometry();
    }
    SaveSettings();
    // A new instance may start as soon as the mutex is free; it must find the hot keys free too.
    StopSearch();
    // The jump list comes before the mutex is freed: a new instance writes its own list with the
    // exit task, and this one must not overwrite that afterwards.
    UpdateJumpList(false);
    ReleaseFirstInstance();
    if (trayRemoval) {
        // The shell has the removal by now; an icon whose owner is gone is dropped by the shell.
        WaitForSingleObject(trayRemoval.get(), kTrayRemovalWaitMs);
    }
    // Everything that lasts is written, and a new instance may already run. Destroying the windows
    // one by one protects nothing more and takes minutes with many cards; and the exit may come
    // inside the modal loop of a dialog, box or menu whose owner must not vanish under it. So the
    // process ends here, which closes whatever is open as if cancelled.
    TerminateProcess(GetCurrentProcess(), 0);
}
