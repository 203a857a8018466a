#pragma once
// The modal settings dialog of one card: its title, colour preset and translucency, plus the
// program-wide start-at-sign-in and automatic update settings.
struct CardWindow;

// Runs the dialog owned by the card's window with the card's record. Nothing is previewed while
// it is open. Returns true when the user pressed OK: the record then holds the new title (trimmed;
// blank gives "New card"), preset and translucency, the card already shows them, a save is
// scheduled and the window list is refreshed, so the caller has nothing left to do. Returns false
// on Cancel (or when the card went away meanwhile): nothing was written and the caller must not
// assume the card still exists. The start-up buttons act at once and are not undone by Cancel.
bool EditCardSettings(CardWindow* card);
