/*
 * Runs one background thread that waits for changes in a folder and posts a bare message to a
 * window for each batch. Start stores the folder, target and message before the thread begins, and
 * Watch only reads them, so they need no lock. Watch has an outer loop that opens the folder and
 * an inner one that waits for changes; a failure in the inner loop leads back to opening it again.
 */
#include "sync/FolderWatch.h"

namespace {
// How often a missing folder is looked for.
constexpr DWORD kMissingFolderRetryMs = 2000;
} // namespace

bool FolderWatch::Start(const std::wstring& folder, HWND target, UINT message) {
    // The old thread must have ended before the fields it reads are replaced.
    Stop();
    folder_ = folder;
    target_ = target;
    message_ = message;
    return thread_.Start(Run, this);
}

void FolderWatch::Stop() {
    thread_.Stop();
}

DWORD WINAPI FolderWatch::Run(void* self) {
    static_cast<FolderWatch*>(self)->Watch();
    return 0;
}

void FolderWatch::Watch() {
    bool wasMissing = false;
    for (;;) {
        const KernelHandle folder(CreateFileW(
            folder_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        if (!folder) {
            wasMissing = true;
            if (WaitForSingleObject(thread_.StopEvent(), kMissingFolderRetryMs) == WAIT_OBJECT_0) {
                return;
            }
            continue;
        }
        if (wasMissing) {
            PostMessageW(target_, message_, 0, 0);
            wasMissing = false;
        }
        const KernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done) {
            return;
        }
        // ReadDirectoryChangesW requires a buffer aligned to a DWORD.
        alignas(DWORD) BYTE buffer[16384];
        for (;;) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = done.get();
            ResetEvent(done.get());
            const DWORD filter =
                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
            if (!ReadDirectoryChangesW(folder.get(), buffer, sizeof buffer, FALSE, filter, nullptr,
                                       &overlapped, nullptr)) {
                break; // the folder went away: looked for again
            }
            // The stop event comes first because the lowest signaled index is reported, so a stop
            // wins over a change that arrives together with it.
            const HANDLE waits[2] = {thread_.StopEvent(), done.get()};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (woke != WAIT_OBJECT_0 + 1) {
                CancelIoEx(folder.get(), &overlapped);
                DWORD ignored = 0;
                // Waits until the cancelled read has really ended: until then the system may still
                // write to buffer and overlapped, which live on this stack.
                GetOverlappedResult(folder.get(), &overlapped, &ignored, TRUE);
                return;
            }
            DWORD bytes = 0;
            const bool read = GetOverlappedResult(folder.get(), &overlapped, &bytes, FALSE) != FALSE;
            // Which files changed does not matter (an overflow reports none): every file is read again.
            PostMessageW(target_, message_, 0, 0);
            if (!read) {
                break;
            }
        }
        // Makes the next successful open post a message, since changes made while nothing was
        // watching would otherwise go unnoticed.
        wasMissing = true;
        if (WaitForSingleObject(thread_.StopEvent(), kMissingFolderRetryMs) == WAIT_OBJECT_0) {
            return;
        }
    }
}
