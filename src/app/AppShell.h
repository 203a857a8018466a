#pragma once
// Process-wide values of the application shell, set once at start-up.
#include "draw/ProgramModule.h"

#include <windows.h>

#include <string>
#include <string_view>

// The number of the registered "TaskbarCreated" message (0 until registered).
UINT TaskbarCreatedMessage();
void RegisterTaskbarCreatedMessage();
// The hidden application window that owns the tray icon and the program-wide messages.
HWND AppWindow();
void SetAppWindow(HWND window);

// "Local\" + base, with "_test" appended for a test instance.
std::wstring MakeKernelObjectName(std::wstring_view base);
