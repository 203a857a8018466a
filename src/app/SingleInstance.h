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
// A start that finds an instance on its way out waits for it and then runs as the first.
bool ClaimFirstInstance(LaunchOption option);

// Creates the request events. One that cannot be created (another kind of object holds its
// name) is left out, and its request cannot reach this instance.
void CreateRequestEvents();

// The events to wait on, each with the request it stands for; returns how many there are.
DWORD RequestEventsToWaitOn(HANDLE (&handles)[kRequestEventCount],
                            RequestEvent (&requests)[kRequestEventCount]);

// Closes the request events: a start from now on sees an instance that is going away and waits
// for the mutex instead of handing its request to nobody.
void StopServingRequests();

// Closes the events and lets go of the mutex, so that a new instance can start while this one
// is still tearing down. Called once the exit save is written.
void ReleaseFirstInstance();
