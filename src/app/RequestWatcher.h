#pragma once
// A thread that waits on the request events and turns each signal into a message posted to a
// window of the UI thread. Posted messages are dispatched by every message loop, also by the
// modal ones of dialogs, message boxes and menus, so a request is served wherever the UI waits.
#include "draw/Handles.h"

#include <windows.h>

class RequestWatcher {
  public:
    RequestWatcher() = default;
    ~RequestWatcher() = default;
    RequestWatcher(const RequestWatcher&) = delete;
    RequestWatcher& operator=(const RequestWatcher&) = delete;

    // Watches up to kMaxEvents events; a signal of events[i] posts `message` with wParam = codes[i]
    // to `target`. When several are signalled at once, the earlier in the array is posted first.
    // The events must stay open until Stop has returned.
    bool Start(const HANDLE* events, const WPARAM* codes, DWORD count, HWND target, UINT message);
    // Ends the thread and waits for it; afterwards nothing more is posted.
    void Stop();

    static constexpr DWORD kMaxEvents = 8;

  private:
    static DWORD WINAPI Run(void* self);

    StoppableThread thread_;
    HANDLE handles_[kMaxEvents + 1] = {};
    WPARAM codes_[kMaxEvents] = {};
    DWORD count_ = 0;
    HWND target_ = nullptr;
    UINT message_ = 0;
};
