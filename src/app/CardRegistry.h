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

bool IsExiting();
void AddCard(CardWindow* source, CardKind kind);
void DeleteCard(CardWindow* card, HWND owner, bool confirm);
void ExitApplication();
// Cards call this after a change of title or visibility; the window list follows.
void NotifyWindowListChanged();
