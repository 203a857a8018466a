#pragma once
// The notification-area icon and its menu.
#include <windows.h>

// Fills the tray data and adds the icon; a failure is ignored (the program runs on without it).
void AddTrayIcon();
// Removes the icon added with the same data.
void RemoveTrayIcon();
// Builds the menu at the cursor, waits for the choice and carries it out.
void ShowTrayMenu();

// The tip of the icon, which tells a test instance apart from the real one.
const wchar_t* TrayTipText(bool testInstance);
