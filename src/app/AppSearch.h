#pragma once
// The program-wide hot keys (the search window; every card to the front and back) and the search
// window's view of the cards.
#include <windows.h>

// Once at start-up, after the application window exists and before any card: the window class.
void StartSearch(HWND appWindow);
// At exit: the window goes and the hot keys are given back.
void StopSearch();
// WM_HOTKEY of the application window.
void OnHotkey(WPARAM id);
// Registers the hot keys of the settings anew. A refusal is reported once a run; after the settings
// dialog (`chosen`), once more for keys the user has just chosen.
void ApplyHotkeySettings(bool chosen);
// Splits and folds every card's text for the search window ahead of its first opening.
void PrepareSearch();
// A card's content, title or visibility changed, or a card went: an open search window follows.
void NotifySearchCardsChanged();
