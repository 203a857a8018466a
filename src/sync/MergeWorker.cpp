/*
 * Runs one merge of synced cards at a time on a worker thread. Post leaves a job in a single slot
 * and signals wake_; Work takes the job, passes it through RunMerge and stores the outcome in a
 * second slot before posting the message that tells the owner to call Take. The mutex guards the
 * two slots only and is not held during the merge, so Post and Take don't wait for file work.
 */
#include "sync/MergeWorker.h"

#include "sync/DeviceFile.h"

#include <utility>

std::optional<MergeOutcome> RunMerge(MergeJob job, const std::function<bool()>& stopped) {
    std::vector<DeviceFile> files = ReadDeviceFiles(job.folder, job.nowMs);
    if (stopped()) {
        return std::nullopt;
    }
    MergeOutcome outcome;
    outcome.generation = job.generation;
    bool mine = false;
    std::vector<CardSet> others;
    for (DeviceFile& file : files) {
        if (file.state == DeviceFileState::Read) {
            // Only the cards are moved out: the state and names are read again below when copies
            // are set aside.
            others.push_back(std::move(file.cards));
        } else if (file.state == DeviceFileState::Blocked) {
            outcome.blocked = true; // held by a sync client or a scanner: tried again soon
        }
        // Counted whatever the file's state, so this PC's file still counts as present when it
        // could not be read.
        mine =
            mine || (file.nameInfo.kind == DeviceFileName::Device && file.nameInfo.deviceId == job.deviceId);
    }
    outcome.merged = MergeCardSets(job.local, others, job.nowMs);
    // The other PCs' cards are let go of here, not on the window's thread.
    others.clear();
    if (stopped()) {
        return std::nullopt;
    }
    CardSet result;
    result.cards = outcome.merged.cards;
    result.tombstones = outcome.merged.tombstones;
    // Only a change is written: the write is itself a change of the folder, heard once more.
    const unsigned long long signature = SignatureOf(result);
    // Both tests are needed: a deleted file is written again though the signature still matches
    // job.written.
    outcome.fileCurrent = mine && signature == job.written;
    if (!outcome.fileCurrent && WriteDeviceFile(job.folder, job.deviceId, result, job.nowMs)) {
        outcome.fileCurrent = true;
    }
    if (outcome.fileCurrent) {
        outcome.written = signature;
    }
    // A sync client's copy goes aside once its cards are in this PC's file, unless part of it waits
    // for this PC's clock to catch up.
    if (outcome.fileCurrent && outcome.merged.untrusted == 0) {
        for (const DeviceFile& file : files) {
            if (file.state == DeviceFileState::Read && file.nameInfo.kind == DeviceFileName::ConflictCopy) {
                SetAsideMergedCopy(job.folder, file.name);
            }
        }
    }
    // Planned before job.local is moved from on the next line.
    outcome.steps = PlanMergeSteps(job.local, outcome.merged);
    outcome.local = std::move(job.local);
    return outcome;
}

bool MergeWorker::Start(HWND target, UINT message) {
    Stop();
    target_ = target;
    message_ = message;
    wake_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return wake_ && thread_.Start(Run, this);
}

void MergeWorker::Stop() {
    // Stopped before the mutex is taken: the worker locks it too, so waiting for the thread while
    // holding it could deadlock.
    thread_.Stop();
    const std::lock_guard<std::mutex> guard(mutex_);
    job_.reset();
    outcome_.reset();
}

bool MergeWorker::Post(MergeJob job) {
    if (thread_.StopEvent() == nullptr) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        job_ = std::move(job);
    }
    SetEvent(wake_.get());
    return true;
}

std::optional<MergeOutcome> MergeWorker::Take() {
    const std::lock_guard<std::mutex> guard(mutex_);
    std::optional<MergeOutcome> outcome = std::move(outcome_);
    // A moved-from optional still counts as full; without the reset a second Take would return a
    // hollow outcome.
    outcome_.reset();
    return outcome;
}

DWORD WINAPI MergeWorker::Run(void* self) {
    static_cast<MergeWorker*>(self)->Work();
    return 0;
}

bool MergeWorker::Stopped() const {
    return WaitForSingleObject(thread_.StopEvent(), 0) == WAIT_OBJECT_0;
}

void MergeWorker::Work() {
    const HANDLE waits[2] = {thread_.StopEvent(), wake_.get()};
    for (;;) {
        // With both events signalled the lower index is reported, so a stop wins over a waiting
        // job. A failed wait ends the thread too.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            return;
        }
        std::optional<MergeJob> job;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            job = std::move(job_);
            job_.reset();
        }
        // Job B can replace A after A's signal woke the thread: B is taken at once, and B's own
        // signal then finds the slot empty.
        if (!job) {
            continue;
        }
        std::optional<MergeOutcome> outcome = RunMerge(std::move(*job), [this] { return Stopped(); });
        if (!outcome) {
            return; // stopped
        }
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            outcome_ = std::move(outcome);
        }
        PostMessageW(target_, message_, 0, 0);
    }
}
