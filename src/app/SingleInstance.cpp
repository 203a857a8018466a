#include "app/SingleInstance.h"

#include "app/AppShell.h"
#include "draw/Handles.h"

namespace {
const wchar_t* const kEventNames[kRequestEventCount] = {L"SorvinActivateEvent", L"SorvinShowPickerEvent",
                                                        L"SorvinExitEvent"};

// Long enough for an exiting instance to finish its exit save, also of a large file that another
// program holds for a moment; short enough that a start never hangs on a stuck instance.
constexpr DWORD kExitingInstanceWaitMs = 30000;
constexpr DWORD kPollMs = 50;

struct InstanceState {
    KernelHandle mutex;
    bool ownsMutex = false;
    KernelHandle events[kRequestEventCount];
};

InstanceState& State() {
    static InstanceState state;
    return state;
}

RequestEvent EventFor(LaunchOption option) {
    return option == LaunchOption::ShowWindows ? kShowPickerEvent
           : option == LaunchOption::Exit      ? kExitEvent
                                               : kActivateEvent;
}

enum class HandOver { Delivered, NobodyServes, Undeliverable };

HandOver SignalRunningInstance(RequestEvent request) {
    const KernelHandle event(
        OpenEventW(EVENT_MODIFY_STATE, FALSE, MakeKernelObjectName(kEventNames[request]).c_str()));
    if (event) {
        SetEvent(event.get());
        return HandOver::Delivered;
    }
    // No such object: the instance has not created its events yet or has already closed them on
    // its way out. Any other error (another kind of object holds the name) will not change.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? HandOver::NobodyServes : HandOver::Undeliverable;
}

// The instance holding the mutex serves no requests: it is exiting (or has only just started).
// Waits until it lets go of the mutex, which makes this process the first instance, or until
// its events appear after all. True when this process now owns the mutex.
bool WaitForTheInstanceToGo(HANDLE mutex, RequestEvent request) {
    const ULONGLONG deadline = GetTickCount64() + kExitingInstanceWaitMs;
    for (;;) {
        const DWORD result = WaitForSingleObject(mutex, kPollMs);
        // An abandoned mutex belonged to an instance that ended without letting go; it is ours now.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
            return true;
        }
        if (result == WAIT_FAILED || SignalRunningInstance(request) != HandOver::NobodyServes ||
            GetTickCount64() >= deadline) {
            return false;
        }
    }
}
} // namespace

bool ClaimFirstInstance(LaunchOption option) {
    InstanceState& state = State();
    state.mutex.reset(
        CreateMutexW(nullptr, TRUE, MakeKernelObjectName(L"SorvinSingleInstanceMutex").c_str()));
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        // Also when the call failed: a process that cannot tell runs as the first instance.
        state.ownsMutex = static_cast<bool>(state.mutex);
        return true;
    }
    AllowSetForegroundWindow(ASFW_ANY);
    const RequestEvent request = EventFor(option);
    // An exit request needs nothing from an instance that is already on its way out.
    if (SignalRunningInstance(request) != HandOver::NobodyServes || option == LaunchOption::Exit) {
        state.mutex.reset();
        return false;
    }
    if (!WaitForTheInstanceToGo(state.mutex.get(), request)) {
        state.mutex.reset();
        return false;
    }
    state.ownsMutex = true;
    return true;
}

void CreateRequestEvents() {
    for (DWORD i = 0; i < kRequestEventCount; ++i) {
        State().events[i].reset(
            CreateEventW(nullptr, FALSE, FALSE, MakeKernelObjectName(kEventNames[i]).c_str()));
    }
}

DWORD RequestEventsToWaitOn(HANDLE (&handles)[kRequestEventCount],
                            RequestEvent (&requests)[kRequestEventCount]) {
    DWORD count = 0;
    for (DWORD i = 0; i < kRequestEventCount; ++i) {
        if (State().events[i]) {
            handles[count] = State().events[i].get();
            requests[count] = static_cast<RequestEvent>(i);
            ++count;
        }
    }
    return count;
}

void StopServingRequests() {
    for (KernelHandle& event : State().events) {
        event.reset();
    }
}

void ReleaseFirstInstance() {
    StopServingRequests();
    InstanceState& state = State();
    if (state.ownsMutex) {
        ReleaseMutex(state.mutex.get());
        state.ownsMutex = false;
    }
    state.mutex.reset();
}
