#include "app/SingleInstance.h"

#include "app/AppShell.h"
#include "app/RequestWatcher.h"
#include "draw/Handles.h"

namespace {
const wchar_t* const kEventNames[kRequestEventCount] = {L"SorvinActivateEvent", L"SorvinShowPickerEvent",
                                                        L"SorvinExitEvent"};
// Starts take turns at handing over a request, so that the one acknowledgement answers the one
// start that waits for it.
constexpr wchar_t kHandOverLockName[] = L"SorvinRequestLock";
constexpr wchar_t kServedEventName[] = L"SorvinRequestServedEvent";

// Long enough for an exiting instance to finish its exit save, also of a large file that another
// program holds for a moment, and for a starting one to read its settings; short enough that a
// start never hangs on a stuck instance.
constexpr DWORD kExitingInstanceWaitMs = 30000;
constexpr DWORD kPollMs = 50;

struct InstanceState {
    KernelHandle mutex;
    bool ownsMutex = false;
    KernelHandle events[kRequestEventCount];
    KernelHandle served;
    RequestWatcher watcher;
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

KernelHandle OpenServedEvent() {
    return KernelHandle(CreateEventW(nullptr, FALSE, FALSE, MakeKernelObjectName(kServedEventName).c_str()));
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

DWORD MillisecondsLeft(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

bool Acquired(DWORD waitResult, DWORD index) {
    // An abandoned mutex belonged to a process that ended without letting go; it is ours now.
    return waitResult == WAIT_OBJECT_0 + index || waitResult == WAIT_ABANDONED_0 + index;
}

// The start's turn at the hand-over, held while it waits for its answer.
class HandOverTurn {
  public:
    // Waits for the turn or for the instance mutex, whichever comes first.
    HandOverTurn(HANDLE instanceMutex, ULONGLONG deadline)
        : lock_(CreateMutexW(nullptr, FALSE, MakeKernelObjectName(kHandOverLockName).c_str())) {
        if (!lock_) {
            // Without a lock the start goes ahead on its own; only a second start at the same
            // moment could take its acknowledgement.
            held_ = true;
            return;
        }
        const HANDLE handles[2] = {instanceMutex, lock_.get()};
        const DWORD result = WaitForMultipleObjects(2, handles, FALSE, MillisecondsLeft(deadline));
        gotInstance_ = Acquired(result, 0);
        held_ = Acquired(result, 1);
        owned_ = held_;
    }
    ~HandOverTurn() {
        if (owned_) {
            ReleaseMutex(lock_.get());
        }
    }
    HandOverTurn(const HandOverTurn&) = delete;
    HandOverTurn& operator=(const HandOverTurn&) = delete;
    bool held() const { return held_; }
    bool gotInstance() const { return gotInstance_; }

  private:
    KernelHandle lock_;
    bool held_ = false;
    bool owned_ = false;
    bool gotInstance_ = false;
};

enum class Outcome { Served, BecameFirst, NotYet, GiveUp };

// One attempt at handing the request to the instance that holds the mutex.
Outcome HandOverOnce(HANDLE mutex, RequestEvent request, ULONGLONG deadline) {
    const HandOverTurn turn(mutex, deadline);
    if (turn.gotInstance()) {
        return Outcome::BecameFirst;
    }
    if (!turn.held()) {
        return Outcome::GiveUp;
    }
    const KernelHandle served = OpenServedEvent();
    if (served) {
        // A late answer to an earlier start that gave up waiting must not count for this one.
        ResetEvent(served.get());
    }
    switch (SignalRunningInstance(request)) {
    case HandOver::Delivered:
        break;
    case HandOver::NobodyServes: {
        // The instance is on its way out or only just starting: wait a moment for its mutex.
        const DWORD result = WaitForSingleObject(mutex, kPollMs);
        return Acquired(result, 0)     ? Outcome::BecameFirst
               : result == WAIT_FAILED ? Outcome::GiveUp
                                       : Outcome::NotYet;
    }
    case HandOver::Undeliverable:
        return Outcome::GiveUp;
    }
    if (!served) {
        return Outcome::Served;
    }
    // Served, or the instance took the request on its way out and lets go of the mutex instead.
    const HANDLE handles[2] = {served.get(), mutex};
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, MillisecondsLeft(deadline));
    if (Acquired(result, 1)) {
        return Outcome::BecameFirst;
    }
    return Outcome::Served;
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
    // An exit request needs nothing from an instance that is already on its way out, and waits
    // for no answer: ending is all it asks.
    if (option == LaunchOption::Exit) {
        SignalRunningInstance(request);
        state.mutex.reset();
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + kExitingInstanceWaitMs;
    for (;;) {
        const Outcome outcome = HandOverOnce(state.mutex.get(), request, deadline);
        if (outcome == Outcome::BecameFirst) {
            state.ownsMutex = true;
            return true;
        }
        if (outcome != Outcome::NotYet || GetTickCount64() >= deadline) {
            state.mutex.reset();
            return false;
        }
    }
}

void CreateRequestEvents() {
    InstanceState& state = State();
    for (DWORD i = 0; i < kRequestEventCount; ++i) {
        state.events[i].reset(
            CreateEventW(nullptr, FALSE, FALSE, MakeKernelObjectName(kEventNames[i]).c_str()));
    }
    state.served = OpenServedEvent();
}

void StartServingRequests(HWND target, UINT message) {
    InstanceState& state = State();
    // The exit first: a start that meets an instance asked to exit at the same moment must see it
    // go, and then runs by itself.
    const RequestEvent order[kRequestEventCount] = {kExitEvent, kActivateEvent, kShowPickerEvent};
    HANDLE handles[kRequestEventCount] = {};
    WPARAM codes[kRequestEventCount] = {};
    DWORD count = 0;
    for (RequestEvent request : order) {
        if (state.events[request]) {
            handles[count] = state.events[request].get();
            codes[count] = request;
            ++count;
        }
    }
    state.watcher.Start(handles, codes, count, target, message);
}

void AcknowledgeRequest() {
    if (State().served) {
        SetEvent(State().served.get());
    }
}

void StopServingRequests() {
    InstanceState& state = State();
    state.watcher.Stop();
    for (KernelHandle& event : state.events) {
        event.reset();
    }
}

void ReleaseFirstInstance() {
    StopServingRequests();
    InstanceState& state = State();
    state.served.reset();
    if (state.ownsMutex) {
        ReleaseMutex(state.mutex.get());
        state.ownsMutex = false;
    }
    state.mutex.reset();
}
