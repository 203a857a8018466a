#pragma once
// The window list: a modeless dialog that lists every card, marks hidden ones and shows or
// deletes the selected card. There is at most one.
#include <windows.h>

struct CardWindow;

// The dialog while it exists, else null; the message loop hands it its keyboard messages.
HWND WindowListDialog();
// Creates and fills the dialog, or brings the existing one back (restored, shown, in front)
// without refilling it.
void ShowWindowList();
// Refills the list after cards were added, deleted, shown, hidden or renamed; nothing when closed.
void RefreshWindowList();
// Closes the dialog if it is open.
void DestroyWindowList();
// The card of the current selection, or null when nothing is selected or the card is gone.
CardWindow* SelectedListCard();
