#include "app/RequestWatcher.h"

namespace {
// How long the thread pauses after a failed wait, so that a wait that keeps failing costs a few
// wake-ups a second instead of a core.
constexpr DWORD kFailedWaitPauseMs = 50;
} // namespace

bool RequestWatcher::Start(const HANDLE* events, const WPARAM* codes, DWORD count, HWND target,
                           UINT message) {
    Stop();
    if (count > kMaxEvents) {
        count = kMaxEvents;
    }
    for (DWORD i = 0; i < count; ++i) {
        handles_[i + 1] = events[i];
        codes_[i] = codes[i];
    }
    count_ = count;
    target_ = target;
    message_ = message;
    if (!thread_.Start(Run, this)) {
        count_ = 0;
        return false;
    }
    return true;
}

void RequestWatcher::Stop() {
    // The thread only waits and posts, so it ends at once.
    thread_.Stop();
    count_ = 0;
}

DWORD WINAPI RequestWatcher::Run(void* self) {
    auto* watcher = static_cast<RequestWatcher*>(self);
    // The stop event comes first, so that a stop is seen even while requests keep coming.
    watcher->handles_[0] = watcher->thread_.StopEvent();
    const DWORD handleCount = watcher->count_ + 1;
    for (;;) {
        const DWORD result = WaitForMultipleObjects(handleCount, watcher->handles_, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) {
            return 0;
        }
        if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handleCount) {
            PostMessageW(watcher->target_, watcher->message_, watcher->codes_[result - WAIT_OBJECT_0 - 1], 0);
        } else if (WaitForSingleObject(watcher->handles_[0], kFailedWaitPauseMs) == WAIT_OBJECT_0) {
            return 0;
        }
    }
}
