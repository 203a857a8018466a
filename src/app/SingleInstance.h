#pragma once
// The single-instance claim of this process: the named mutex and, for the first instance, the
// three request events that later starts signal.
#include "app/LaunchOption.h"

#include <windows.h>

enum RequestEvent : DWORD {
    kActivateEvent = 0,
    kShowPickerEvent = 1,
    kExitEvent = 2,
    kRequestEventCount = 3
};

// Takes the mutex. True when this process is to run as the first instance; false when the
// request went to the running instance (or could not be delivered) and the process ends.
// A start hands its request over and waits until the running instance says it served it; when
// that instance goes away instead (it was on its way out), the start runs as the first instance.
bool ClaimFirstInstance(LaunchOption option);

// Creates the request events. One that cannot be created (another kind of object holds its
// name) is left out, and its request cannot reach this instance.
void CreateRequestEvents();

// From now on every signal of a request event posts `message` to `target`, with the request in
// wParam; the exit request goes first when several are pending.
void StartServingRequests(HWND target, UINT message);

// Tells the start that is waiting for its activate or window-list request that it was served.
void AcknowledgeRequest();

// Stops the watch and closes the request events: a start from now on sees an instance that is
// going away and waits for the mutex instead of handing its request to nobody.
void StopServingRequests();

// Closes the events and lets go of the mutex, so that a new instance can start while this one
// is still tearing down. Called once the exit save is written.
void ReleaseFirstInstance();
