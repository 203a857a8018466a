#pragma once
#include <windows.h>

// Gives a one-line edit control the font and then zero left and right margins. The order matters:
// WM_SETFONT sets the margins anew from the font, so margins set before a font change are lost.
void SetEditFont(HWND edit, HFONT font);
