#pragma once
// The notification-area icon and its menu.
#include "draw/Handles.h"

#include <windows.h>

// Fills the tray data and adds the icon; a failure is ignored (the program runs on without it).
void AddTrayIcon();
// Removes the icon added with the same data, on a thread of its own, and returns that thread (empty
// when there was no icon or no thread, in which case the removal has already been made here). The
// shell may take seconds to answer a removal (Wine's takes two), and the exit saves meanwhile.
KernelHandle RemoveTrayIconInBackground();
// Builds the menu at the cursor, waits for the choice and carries it out.
void ShowTrayMenu();

// The tip of the icon, which tells a test instance apart from the real one.
const wchar_t* TrayTipText(bool testInstance);
