#pragma once
// The window list: a modeless dialog that lists every card, marks hidden ones and shows or
// deletes the selected card. There is at most one.
#include <windows.h>

#include <string>
#include <vector>

// One card as the list shows it. `card` is the owner's key for the card: the list never looks
// behind it and hands it back when the user chooses the line.
struct WindowListEntry {
    std::wstring title;
    bool hidden = false; // not on the screen
    const void* card = nullptr;
};

// What the user chose, told to the owner of the list. Both return false when the owner no longer
// has the card (the list then asks for a selection).
struct WindowListChoices {
    // Show the card again, in front, also one that was hidden or lost off-screen.
    virtual bool ShowChosen(const void* card) = 0;
    // Delete the card after a question owned by `dialog`.
    virtual bool DeleteChosen(const void* card, HWND dialog) = 0;
    // Open the restore dialog over `dialog`.
    virtual void OpenRestore(HWND dialog) = 0;

  protected:
    ~WindowListChoices() = default;
};

// The dialog while it exists, else null; the message loop hands it its keyboard messages.
HWND WindowListDialog();
// Creates the dialog with these lines, or brings the existing one back (restored, shown, in front)
// without refilling it. The choices outlive the dialog.
void OpenWindowList(const std::vector<WindowListEntry>& entries, WindowListChoices& choices);
// Refills an open list after cards were added, deleted, shown, hidden or renamed, keeping the
// selected card selected; nothing when closed.
void FillWindowList(const std::vector<WindowListEntry>& entries);
// Closes the dialog if it is open.
void DestroyWindowList();
