#include "settings/SaveWorker.h"

#include "settings/SettingsDocument.h"

#include <algorithm>
#include <memory>

namespace {
constexpr DWORD kFirstRetryDelayMs = 400;
// A file held for hours costs one write every few seconds.
constexpr DWORD kLongestRetryDelayMs = 5000;
} // namespace

AppSettings SnapshotOf(const AppSettings& settings) {
    AppSettings copy;
    copy.autoUpdate = settings.autoUpdate;
    copy.searchHotkey = settings.searchHotkey;
    copy.raiseCardsHotkey = settings.raiseCardsHotkey;
    copy.sync = settings.sync;
    copy.records.reserve(settings.records.size());
    for (const auto& record : settings.records) {
        copy.records.push_back(std::make_unique<CardRecord>(*record));
    }
    return copy;
}

WriteOutcome WriteSettingsFile(const std::wstring& path, const AppSettings& settings, ReplaceWait wait) {
    return WriteSettingsText(path, BuildSettingsText(settings), wait);
}

WriteOutcome WriteSettingsText(const std::wstring& path, std::string_view text, ReplaceWait wait) {
    // A text the reader would refuse must not replace the file it can still read.
    if (!FitsSettingsFile(text.size())) {
        return WriteOutcome::Failed;
    }
    return ReplaceFileWith(path, text, wait);
}

SettingsSaveWorker::SettingsSaveWorker(WriteFunction write) : write_(std::move(write)) {}

SettingsSaveWorker::~SettingsSaveWorker() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_) {
        WaitForSingleObject(thread_.get(), INFINITE);
    }
}

void SettingsSaveWorker::Post(const std::wstring& path, AppSettings snapshot) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (blocked_) {
        return;
    }
    pending_.emplace(Job{path, std::move(snapshot), writesNow_});
    retryDelayMs_ = 0;
    if (!EnsureThread()) {
        // Without a thread the change still lands, only on the caller's time.
        Job job = std::move(*pending_);
        pending_.reset();
        write_(job.path, job.settings, ReplaceWait::Never);
        return;
    }
    lock.unlock();
    wake_.notify_one();
}

void SettingsSaveWorker::Queue(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (blocked_) {
        return;
    }
    if (!EnsureThread()) {
        task();
        return;
    }
    tasks_.push_back(std::move(task));
    lock.unlock();
    wake_.notify_one();
}

bool SettingsSaveWorker::EnsureThread() {
    if (!thread_) {
        thread_.reset(CreateThread(nullptr, 0, ThreadStart, this, 0, nullptr));
    }
    return static_cast<bool>(thread_);
}

void SettingsSaveWorker::RunNextTask(std::unique_lock<std::mutex>& lock) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    writing_ = true;
    lock.unlock();
    task();
    lock.lock();
    writing_ = false;
}

WriteOutcome SettingsSaveWorker::WriteNow(const std::wstring& path, const AppSettings& settings,
                                          ReplaceWait wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++writesNow_;
    pending_.reset();
    retryDelayMs_ = 0;
    idle_.notify_all();
    idle_.wait(lock, [this] { return !writing_; });
    if (blocked_) {
        return WriteOutcome::Failed;
    }
    // What a task was to write saw the cards before these settings; it lands first, on this thread.
    while (!tasks_.empty()) {
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
    // The lock stays held, so the worker cannot start an older write meanwhile.
    return write_(path, settings, wait);
}

void SettingsSaveWorker::Block() {
    const std::lock_guard<std::mutex> guard(mutex_);
    blocked_ = true;
    pending_.reset();
    tasks_.clear();
    idle_.notify_all();
}

void SettingsSaveWorker::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !pending_ && tasks_.empty(); });
}

DWORD WINAPI SettingsSaveWorker::ThreadStart(LPVOID self) {
    static_cast<SettingsSaveWorker*>(self)->Run();
    return 0;
}

void SettingsSaveWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_) {
            return;
        }
        if (!tasks_.empty()) {
            RunNextTask(lock);
            idle_.notify_all();
            continue;
        }
        if (!pending_) {
            wake_.wait(lock);
            continue;
        }
        if (retryDelayMs_ != 0 && std::chrono::steady_clock::now() < retryAt_) {
            wake_.wait_until(lock, retryAt_);
            continue;
        }
        Job job = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        const WriteOutcome outcome = write_(job.path, job.settings, ReplaceWait::Never);
        lock.lock();
        writing_ = false;
        // A newer snapshot that came meanwhile is tried at once instead; so is nothing after Block, and
        // nothing after a WriteNow that waited for this write: the file holds newer settings by then.
        if (outcome == WriteOutcome::Busy && !pending_ && !blocked_ && job.writesNowBefore == writesNow_) {
            retryDelayMs_ =
                retryDelayMs_ == 0 ? kFirstRetryDelayMs : std::min(retryDelayMs_ * 2, kLongestRetryDelayMs);
            retryAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryDelayMs_);
            pending_.emplace(std::move(job));
        }
        idle_.notify_all();
    }
}
