#pragma once
// The merge of synced cards on a thread of its own. Reading and parsing the other PCs' files, the
// merge and writing this PC's file take about a tenth of a second with 500 cards of 10 MB each, too
// long for the window's thread; the window hands the worker a snapshot of its cards (the memos
// shared, not copied) and is told by a posted message when the outcome waits to be applied.
#include "draw/Handles.h"
#include "sync/CardMerge.h"
#include "sync/MergePlan.h"

#include <windows.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MergeJob {
    std::wstring folder;   // the sync folder
    std::wstring deviceId; // this PC's
    CardSet local;         // this PC's cards and tombstones as the window's thread saw them
    long long nowMs = 0;
    // The signature of what this PC's file holds (0: not written in this run).
    unsigned long long written = 0;
    unsigned generation = 0;
};

struct MergeOutcome {
    unsigned generation = 0;
    CardSet local; // the job's snapshot, handed back for the steps to compare with
    MergedCards merged;
    std::vector<MergeStep> steps;
    bool blocked = false; // a file was held by another program: the merge runs again soon
    // This PC's file holds the merged set (just written or already so), and its signature.
    bool fileCurrent = false;
    unsigned long long written = 0;
};

// Reads the device files, merges, writes this PC's file when the merge changed what it holds and sets
// the sync clients' copies aside once their cards are in it. `stopped` is asked between the pieces:
// true ends the run early (the outcome is then empty). For the worker, and for measuring it.
std::optional<MergeOutcome> RunMerge(MergeJob job, const std::function<bool()>& stopped);

class MergeWorker {
  public:
    MergeWorker() = default;
    ~MergeWorker() { Stop(); }
    MergeWorker(const MergeWorker&) = delete;
    MergeWorker& operator=(const MergeWorker&) = delete;

    // Starts the thread that runs the jobs; each outcome posts message (wParam and lParam 0) to target.
    bool Start(HWND target, UINT message);
    // Ends a merge under way at its next piece, waits for the thread and drops every job and outcome:
    // nothing is posted afterwards, and nothing of the worker is in use.
    void Stop();
    // Hands the worker a job in place of one still waiting; false when no thread runs.
    bool Post(MergeJob job);
    // The newest outcome, once; empty when none waits.
    std::optional<MergeOutcome> Take();

  private:
    static DWORD WINAPI Run(void* self);
    void Work();
    bool Stopped() const;

    HWND target_ = nullptr;
    UINT message_ = 0;
    std::mutex mutex_;
    std::optional<MergeJob> job_;
    std::optional<MergeOutcome> outcome_;
    KernelHandle wake_; // a job waits
    StoppableThread thread_;
};
