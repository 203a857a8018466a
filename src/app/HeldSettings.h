#pragma once
// A settings file that another program held through the whole start is tried again in the background;
// once it reads, its cards come up beside (or in place of) the card the run began on.
#include <windows.h>

constexpr UINT_PTR kHeldSettingsTimerId = 2;

// Arms the first try on the window's timer when the start left the settings file unread; does nothing
// otherwise. Each try either arms the next one or brings the cards up.
void ArmHeldSettingsRetry(HWND appWindow);
