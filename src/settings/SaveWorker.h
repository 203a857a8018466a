#pragma once
// Writes settings.json on a thread of its own. Building and writing a document that holds a large
// memo takes long enough to freeze the window, so the deferred save hands the worker a copy of the
// records and returns; the saves that must have finished when they return write on their caller.
#include "draw/Handles.h"
#include "settings/CardRecord.h"
#include "settings/SettingsFile.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// A copy of every record, for a write that runs while the cards change on.
AppSettings SnapshotOf(const AppSettings& settings);

// Builds the file text and replaces path with it. Failed, and the file untouched, for a text the
// reader would refuse.
WriteOutcome WriteSettingsFile(const std::wstring& path, const AppSettings& settings, ReplaceWait wait);
// The same for a text already built.
WriteOutcome WriteSettingsText(const std::wstring& path, std::string_view text, ReplaceWait wait);

class SettingsSaveWorker {
  public:
    using WriteFunction =
        std::function<WriteOutcome(const std::wstring& path, const AppSettings& settings, ReplaceWait wait)>;

    explicit SettingsSaveWorker(WriteFunction write = WriteSettingsFile);
    ~SettingsSaveWorker();
    SettingsSaveWorker(const SettingsSaveWorker&) = delete;
    SettingsSaveWorker& operator=(const SettingsSaveWorker&) = delete;

    // Queues the snapshot in place of one still waiting and returns without waiting for any write.
    // The worker tries the file once; while another program holds it, it tries the newest snapshot
    // again after 400 ms, doubling up to every 5 s.
    void Post(const std::wstring& path, AppSettings snapshot);
    // Drops the waiting snapshot (this one is newer), waits for a write under way and then writes
    // on the calling thread, so the file holds these settings when it returns.
    WriteOutcome WriteNow(const std::wstring& path, const AppSettings& settings, ReplaceWait wait);
    // Runs task on the worker after the write under way and before the waiting snapshot, in the order
    // queued. Unlike a snapshot it is never dropped for a newer one; WriteNow runs those still waiting
    // first. For writes that must see the cards as they were at one moment (a backup before a delete).
    void Queue(std::function<void()> task);
    // Nothing is written from now on; a waiting snapshot is dropped, and so are waiting tasks.
    void Block();
    // Waits until no snapshot waits and no write is under way (a held file: until it is written).
    void WaitUntilIdle();

  private:
    struct Job {
        std::wstring path;
        AppSettings settings;
        // WriteNow calls before this snapshot was taken: one that came after it makes it stale.
        unsigned writesNowBefore = 0;
    };
    static DWORD WINAPI ThreadStart(LPVOID self);
    // Starts the thread unless it runs; false when it cannot be started.
    bool EnsureThread();
    void RunNextTask(std::unique_lock<std::mutex>& lock);
    void Run();

    WriteFunction write_;
    std::mutex mutex_;
    std::condition_variable wake_; // a snapshot came, or the worker is to end
    std::condition_variable idle_; // a write ended
    std::optional<Job> pending_;
    std::deque<std::function<void()>> tasks_;
    // Set while pending_ is a snapshot that met a held file: it is tried again at retryAt_.
    DWORD retryDelayMs_ = 0;
    std::chrono::steady_clock::time_point retryAt_;
    // WriteNow calls so far. A snapshot taken before one of them is never written after it, not even
    // when its write under way meets a held file and would be tried again.
    unsigned writesNow_ = 0;
    bool writing_ = false;
    bool blocked_ = false;
    bool stopping_ = false;
    KernelHandle thread_; // started by the first Post
};
