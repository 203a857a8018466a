#pragma once
// The hidden application window: it owns the tray icon and receives the program-wide messages.
#include <windows.h>

constexpr UINT WM_APP_TRAY_CALLBACK = WM_APP + 1;
// A request of a later start; wParam is its RequestEvent.
constexpr UINT WM_APP_REQUEST = WM_APP + 6;
constexpr UINT WM_APP_PREPARE_SEARCH = WM_APP + 8;
constexpr UINT WM_APP_SAVE_NOTICE = WM_APP + 16;

// Armed once the cards are made: what can wait until their first paint (the tray icon, the jump list,
// the hot keys, the sync and the update timer) runs on this timer, whose message comes only when no
// posted message, input or paint waits.
constexpr UINT_PTR kPostStartTimerId = 49378;

// What the window does with WM_APP_REQUEST: the application above it serves the request.
using RequestHandler = void (*)(WPARAM request);

void RegisterAppWindowClass();
HWND CreateAppWindow(RequestHandler onRequest);
