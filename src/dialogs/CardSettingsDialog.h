#pragma once
// The modal settings dialog of one card: its title, colour preset and translucency, plus the
// program-wide start-at-sign-in and automatic update settings.
#include <windows.h>

struct CardRecord;

// Runs the dialog owned by the card's window with the card's record; nothing is previewed while it
// is open. Returns true when the user pressed OK: the record then holds the new title (trimmed; a
// blank one gives "New card"), preset and translucency, and the caller shows them
// (ApplyAppearance), schedules the save and refreshes the window list. Returns false on Cancel,
// with nothing written; also when the card was deleted while the dialog was open (the dialog goes
// with its owner), so on false the caller must not touch the card. The start-up buttons act at
// once and are not undone by Cancel.
bool EditCardSettings(HWND cardWindow, CardRecord* record);
