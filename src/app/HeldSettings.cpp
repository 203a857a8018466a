#include "app/HeldSettings.h"

#include "app/CardRegistry.h"
#include "app/CardSync.h"
#include "card/CardWindow.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <vector>

namespace {
// Whether the user did anything with the cards the run began on: changed one, added or deleted one, or
// is in the middle of doing so (renaming, or a dialog or question over a card).
bool RunsCardsWereTouched() {
    if (ChangedWhileAwaitingHeldFile() || CardRegistry().size() != 1) {
        return true;
    }
    const CardWindow& card = *CardRegistry().front();
    return card.titleEdit != nullptr || !IsWindowEnabled(card.window);
}

void CALLBACK OnHeldSettingsTimer(HWND appWindow, UINT, UINT_PTR, DWORD);

void ArmAfter(HWND appWindow, DWORD delayMs) {
    SetTimer(appWindow, kHeldSettingsTimerId, delayMs, OnHeldSettingsTimer);
}

// The timer's turn: tries the file once and either arms the next try or brings the cards up.
void CALLBACK OnHeldSettingsTimer(HWND appWindow, UINT, UINT_PTR, DWORD) {
    KillTimer(appWindow, kHeldSettingsTimerId);
    if (IsExiting()) {
        return;
    }
    DWORD nextDelayMs = kHeldFileLongestRetryMs;
    std::optional<LateSettings> late = TryHeldFileAgain(nextDelayMs);
    if (!late) {
        if (IsAwaitingHeldFile()) {
            ArmAfter(appWindow, nextDelayMs);
        }
        return;
    }
    const bool keep = RunsCardsWereTouched() || late->file.records.empty();
    std::vector<CardWindow*> runsCards;
    for (const auto& card : CardRegistry()) {
        runsCards.push_back(card.get());
    }
    const std::vector<CardRecord*> added = TakeLateSettings(std::move(*late));
    CardWindow* first = nullptr;
    for (CardRecord* record : added) {
        if (CardWindow* card = CreateCardWindow(record)) {
            card->ShowNoActivate();
            first = first == nullptr ? card : first;
        }
    }
    if (!keep) {
        // The untouched card the run began on only stood in for these.
        for (CardWindow* card : runsCards) {
            DeleteCard(card, nullptr, false, false);
        }
    }
    if (first != nullptr) {
        first->BringToFront();
    }
    NotifyWindowListChanged();
    // What the run changed meanwhile, and the cards it keeps beside the file's, are written now.
    if (keep) {
        ScheduleSave();
    }
    // The file names the sync folder, if any.
    StartCardSync(appWindow);
}
} // namespace

void ArmHeldSettingsRetry(HWND appWindow) {
    if (IsAwaitingHeldFile()) {
        ArmAfter(appWindow, NextHeldFileRetryDelay(0));
    }
}
