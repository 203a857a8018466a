#pragma once
#include <windows.h>

#include <string>

// The whole text of a window (empty when it has none or the window is gone).
std::wstring ReadWindowText(HWND window);
