#pragma once
// Looks at each listed backup's two ends on a thread of its own, so the restore dialog's list shows and
// answers at once even on a slow drive, and tells the dialog of each one that does not end as a whole
// file does.
#include "draw/Handles.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BackupEndCheck {
  public:
    BackupEndCheck() = default;
    ~BackupEndCheck();
    BackupEndCheck(const BackupEndCheck&) = delete;
    BackupEndCheck& operator=(const BackupEndCheck&) = delete;

    // Ends a check under way, then checks these paths in order, posting `message` to window with the
    // index of each damaged one in wParam and `round` in lParam. Checked on the caller's thread when no
    // thread can be started.
    void Start(std::vector<std::wstring> paths, HWND window, UINT message, LPARAM round);
    // Ends the check under way and waits for its thread.
    void Stop();

  private:
    struct Work {
        std::vector<std::wstring> paths;
        HWND window = nullptr;
        UINT message = 0;
        LPARAM round = 0;
        std::atomic<bool> stop{false};
    };
    static DWORD WINAPI Run(LPVOID work);

    std::unique_ptr<Work> work_;
    KernelHandle thread_;
};
