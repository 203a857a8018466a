// The background save: which snapshot reaches the file and when, with the real writer on a temporary
// folder and with a recording writer where the order of the writes is the point.
#include "e2e.h"
#include "settings/SaveWorker.h"
#include "settings/SettingsDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace e2e;

namespace {
AppSettings Numbered(int number, size_t memoChars = 0) {
    AppSettings settings;
    auto record = NewCardRecord();
    record->windowId = L"card";
    record->kind = CardKind::Text;
    record->windowTitle = std::to_wstring(number);
    record->textContent.Edit().assign(memoChars, L'\x3042');
    settings.records.push_back(std::move(record));
    return settings;
}

int NumberOf(const AppSettings& settings) {
    return std::stoi(settings.records.front()->windowTitle);
}

// Notes every write as it begins and ends. A write of `slowNumber` takes a while, as on a slow disk
// (once OpenGate was called, when a gate is kept), and the first `busyWrites` writes meet a file
// another program holds, as does the first write of `busyNumber`.
class Recorder {
  public:
    struct Event {
        bool begins;
        int number;
        std::chrono::steady_clock::time_point at;
    };

    int slowNumber = -1;
    bool keepGate = false;
    int busyWrites = 0;
    int busyNumber = -1;
    SettingsSaveWorker::WriteFunction Writer(const std::wstring& realPath = {}) {
        return [this, realPath](const std::wstring& path, const AppSettings& settings, ReplaceWait wait) {
            Note(true, NumberOf(settings));
            if (NumberOf(settings) == slowNumber) {
                if (keepGate) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return gateOpen_; });
                }
                Sleep(150);
            }
            WriteOutcome outcome = WriteOutcome::Written;
            if (NumberOf(settings) == busyNumber && !busyNumberMet_) {
                busyNumberMet_ = true;
                outcome = WriteOutcome::Busy;
            } else if (!realPath.empty()) {
                outcome = WriteSettingsFile(path, settings, wait);
            } else if (busy_ < busyWrites) {
                ++busy_;
                outcome = WriteOutcome::Busy;
            }
            Note(false, NumberOf(settings));
            return outcome;
        };
    }

    // A task of the worker's queue notes its number as a write does.
    void Mark(int number) {
        Note(true, number);
        Note(false, number);
    }

    bool WaitForBegin(int number) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const Event& event : events_) {
                if (event.begins && event.number == number) {
                    return true;
                }
            }
            return false;
        });
    }
    void OpenGate() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            gateOpen_ = true;
        }
        changed_.notify_all();
    }
    std::vector<Event> Events() {
        const std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }
    // "+n" for a begin, "-n" for an end, in order.
    std::string Trace() {
        std::string trace;
        for (const Event& event : Events()) {
            trace += event.begins ? '+' : '-';
            trace += std::to_string(event.number);
            trace += ' ';
        }
        return trace;
    }

  private:
    void Note(bool begins, int number) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            events_.push_back({begins, number, std::chrono::steady_clock::now()});
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    int busy_ = 0;
    bool gateOpen_ = false;
    bool busyNumberMet_ = false;
};
} // namespace

TEST(SettingsSaveWorker, BurstOfSnapshotsEndsWithTheNewestInTheFileAndNeverGoesBack) {
    TempDir folder;
    const std::wstring path = folder.File(L"settings.json");
    Recorder recorder;
    SettingsSaveWorker worker(recorder.Writer(path));
    constexpr int kSnapshots = 200;
    for (int number = 1; number <= kSnapshots; ++number) {
        worker.Post(path, Numbered(number, 50000));
    }
    worker.WaitUntilIdle();

    std::vector<int> written;
    for (const auto& event : recorder.Events()) {
        if (event.begins) {
            written.push_back(event.number);
        }
    }
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), kSnapshots);
    for (size_t i = 1; i < written.size(); ++i) {
        EXPECT_LT(written[i - 1], written[i]) << recorder.Trace();
    }
    // A queued snapshot gives way to a newer one instead of being written after it.
    EXPECT_LT(written.size(), static_cast<size_t>(kSnapshots));
    EXPECT_EQ(ReadFileBytes(path), BuildSettingsText(Numbered(kSnapshots, 50000)));
}

TEST(SettingsSaveWorker, SaveThatMustFinishWaitsForTheWriteUnderWayAndDropsTheQueuedOne) {
    TempDir folder;
    const std::wstring path = folder.File(L"settings.json");
    Recorder recorder;
    recorder.slowNumber = 1;
    SettingsSaveWorker worker(recorder.Writer(path));
    worker.Post(path, Numbered(1));
    ASSERT_TRUE(recorder.WaitForBegin(1));
    worker.Post(path, Numbered(2));

    EXPECT_EQ(worker.WriteNow(path, Numbered(3), ReplaceWait::Briefly), WriteOutcome::Written);
    EXPECT_EQ(recorder.Trace(), "+1 -1 +3 -3 ");
    EXPECT_EQ(ReadFileBytes(path), BuildSettingsText(Numbered(3)));

    worker.WaitUntilIdle();
    EXPECT_EQ(recorder.Trace(), "+1 -1 +3 -3 ");
}

// The exit save waits for a background write that then meets a held file: that older snapshot is not
// tried again afterwards, or it would replace the settings the exit save has just written.
TEST(SettingsSaveWorker, WriteThatMeetsAHeldFileWhileASaveMustFinishIsNeverTriedAgain) {
    TempDir folder;
    const std::wstring path = folder.File(L"settings.json");
    Recorder recorder;
    recorder.slowNumber = 1;
    recorder.keepGate = true;
    recorder.busyNumber = 1;
    SettingsSaveWorker worker(recorder.Writer(path));
    worker.Post(path, Numbered(1));
    ASSERT_TRUE(recorder.WaitForBegin(1));
    // Write 1 ends, Busy, a slow-disk while after WriteNow has begun to wait for it.
    recorder.OpenGate();
    EXPECT_EQ(worker.WriteNow(path, Numbered(2), ReplaceWait::Briefly), WriteOutcome::Written);
    EXPECT_EQ(recorder.Trace(), "+1 -1 +2 -2 ");

    worker.WaitUntilIdle();
    EXPECT_EQ(recorder.Trace(), "+1 -1 +2 -2 ");
    EXPECT_EQ(ReadFileBytes(path), BuildSettingsText(Numbered(2)));
    // Saving goes on as before with the snapshots that come after.
    worker.Post(path, Numbered(3));
    worker.WaitUntilIdle();
    EXPECT_EQ(ReadFileBytes(path), BuildSettingsText(Numbered(3)));
}

TEST(SettingsSaveWorker, NothingIsWrittenOnceSavingIsBlocked) {
    Recorder recorder;
    recorder.slowNumber = 1;
    SettingsSaveWorker worker(recorder.Writer());
    worker.Post(L"unused", Numbered(1));
    ASSERT_TRUE(recorder.WaitForBegin(1));
    worker.Post(L"unused", Numbered(2));
    worker.Block();
    worker.WaitUntilIdle();
    worker.Post(L"unused", Numbered(3));
    EXPECT_EQ(worker.WriteNow(L"unused", Numbered(4), ReplaceWait::Briefly), WriteOutcome::Failed);
    worker.WaitUntilIdle();
    EXPECT_EQ(recorder.Trace(), "+1 -1 ");
}

TEST(SettingsSaveWorker, HeldFileIsTriedAgainLessOftenWhileTheHoldLasts) {
    Recorder recorder;
    recorder.busyWrites = 2;
    SettingsSaveWorker worker(recorder.Writer());
    worker.Post(L"unused", Numbered(1));
    worker.WaitUntilIdle();

    std::vector<std::chrono::steady_clock::time_point> begins;
    for (const auto& event : recorder.Events()) {
        if (event.begins) {
            begins.push_back(event.at);
        }
    }
    ASSERT_EQ(begins.size(), 3u) << recorder.Trace();
    EXPECT_GE(begins[1] - begins[0], std::chrono::milliseconds(400));
    EXPECT_GE(begins[2] - begins[1], std::chrono::milliseconds(800));
}

// A task (the backup before a delete) sees the cards of its moment: it never gives way to a newer
// snapshot, runs after the write under way and before the snapshots posted after it, also when the exit
// save comes first.
TEST(SettingsSaveWorker, QueuedTaskRunsInItsPlaceAndIsNeverDropped) {
    struct Case {
        const char* name;
        bool writeNow;
        const char* trace;
    };
    const Case cases[] = {
        {"background saves", false, "+1 -1 +50 -50 +3 -3 "},
        {"a save that must finish", true, "+1 -1 +50 -50 +4 -4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.slowNumber = 1;
        SettingsSaveWorker worker(recorder.Writer());
        worker.Post(L"unused", Numbered(1));
        ASSERT_TRUE(recorder.WaitForBegin(1));
        worker.Post(L"unused", Numbered(2));
        worker.Queue([&recorder] { recorder.Mark(50); });
        if (c.writeNow) {
            EXPECT_EQ(worker.WriteNow(L"unused", Numbered(4), ReplaceWait::Briefly), WriteOutcome::Written);
        } else {
            worker.Post(L"unused", Numbered(3));
        }
        worker.WaitUntilIdle();
        EXPECT_EQ(recorder.Trace(), c.trace);
    }
}

TEST(SettingsSaveWorker, QueuedTaskIsDroppedOnceSavingIsBlocked) {
    Recorder recorder;
    recorder.slowNumber = 1;
    SettingsSaveWorker worker(recorder.Writer());
    worker.Post(L"unused", Numbered(1));
    ASSERT_TRUE(recorder.WaitForBegin(1));
    worker.Queue([&recorder] { recorder.Mark(50); });
    worker.Block();
    worker.Queue([&recorder] { recorder.Mark(51); });
    worker.WaitUntilIdle();
    EXPECT_EQ(recorder.Trace(), "+1 -1 ");
}
