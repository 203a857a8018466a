#pragma once
// The hidden application window: it owns the tray icon and receives the program-wide messages.
#include <windows.h>

constexpr UINT WM_APP_TRAY_CALLBACK = WM_APP + 1;
constexpr UINT WM_APP_POST_START = WM_APP + 4;
// A request of a later start; wParam is its RequestEvent.
constexpr UINT WM_APP_REQUEST = WM_APP + 6;
constexpr UINT WM_APP_PREPARE_SEARCH = WM_APP + 8;
constexpr UINT WM_APP_SAVE_NOTICE = WM_APP + 16;

// What the window does with WM_APP_REQUEST: the application above it serves the request.
using RequestHandler = void (*)(WPARAM request);

void RegisterAppWindowClass();
HWND CreateAppWindow(RequestHandler onRequest);
