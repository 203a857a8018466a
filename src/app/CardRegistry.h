#pragma once
// The ordered list of live cards and the operations that change which cards exist.
#include "settings/CardRecord.h"

#include <windows.h>

#include <memory>
#include <vector>

struct CardWindow;

// Cards in creation order; every entry has a live window.
const std::vector<std::unique_ptr<CardWindow>>& CardRegistry();
CardWindow* AppendToRegistry(std::unique_ptr<CardWindow> card);
// Creates the card's (hidden) window with the application as its owner and appends it to the
// registry; null on failure.
CardWindow* CreateCardWindow(CardRecord* record);

bool IsExiting();
void AddCard(CardWindow* source, CardKind kind);
// Makes the card's window again from its record, whose shared content came from another PC; it stays
// hidden when it was. The card in the registry's slot afterwards (null when the window failed).
CardWindow* RemakeCard(CardWindow* card);
// Takes away a card that another PC deleted: no question, no backup of its own and no tombstone
// (the merge that asks for it brought the tombstone).
void PutAwayCard(CardWindow* card);
// leaveTombstone false for a card that never was anyone's, so no other PC hears of it.
void DeleteCard(CardWindow* card, HWND owner, bool confirm, bool leaveTombstone = true);
void ExitApplication();
// After a change of title or visibility, or of which cards exist; the window list follows.
void NotifyWindowListChanged();
// Opens the window list on the registry's cards, or brings the open one back.
void ShowWindowList();
// Runs the restore dialog on the data folder's backups, owned by owner (may be null).
void ShowRestoreDialog(HWND owner);
