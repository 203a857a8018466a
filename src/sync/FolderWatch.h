#pragma once
// A thread that watches the device folder with ReadDirectoryChangesW and posts a message to a window of
// the UI thread when anything in it changes. A folder that is missing (not made yet, a drive unplugged)
// is looked for again every few seconds, and its coming back counts as a change.
#include "draw/Handles.h"

#include <windows.h>

#include <string>

class FolderWatch {
  public:
    FolderWatch() = default;
    ~FolderWatch() = default;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches folder; each change posts message (wParam and lParam 0) to target. Replaces a watch under way.
    bool Start(const std::wstring& folder, HWND target, UINT message);
    // Ends the thread and waits for it; afterwards nothing more is posted.
    void Stop();

  private:
    static DWORD WINAPI Run(void* self);
    void Watch();

    std::wstring folder_;
    HWND target_ = nullptr;
    UINT message_ = 0;
    StoppableThread thread_;
};
