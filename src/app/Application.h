#pragma once
#include <windows.h>

// The whole life of the process: the instance decision, start-up, the loop and shutdown.
int RunApplication(HINSTANCE instance);
// The second start without an argument: bring a card forward, or show the window list.
void ServeActivateRequest();
