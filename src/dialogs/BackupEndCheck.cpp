/*
 * Runs LooksWhole over a list of paths on a worker thread and posts the index of each failure to a
 * window. Messages already posted can still arrive after Stop, so lParam carries the round.
 */
#include "dialogs/BackupEndCheck.h"

#include "settings/BackupFolder.h"

BackupEndCheck::~BackupEndCheck() {
    Stop();
}

void BackupEndCheck::Start(std::vector<std::wstring> paths, HWND window, UINT message, LPARAM round) {
    Stop();
    work_ = std::make_unique<Work>();
    work_->paths = std::move(paths);
    work_->window = window;
    work_->message = message;
    work_->round = round;
    thread_.reset(CreateThread(nullptr, 0, Run, work_.get(), 0, nullptr));
    if (!thread_) {
        Run(work_.get());
    }
}

void BackupEndCheck::Stop() {
    if (work_) {
        work_->stop = true;
    }
    if (thread_) {
        // The thread holds a raw pointer to the work, so it must end before the work is freed.
        WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
    }
    work_.reset();
}

DWORD WINAPI BackupEndCheck::Run(LPVOID parameter) {
    Work& work = *static_cast<Work*>(parameter);
    for (size_t index = 0; index < work.paths.size() && !work.stop; ++index) {
        if (!LooksWhole(work.paths[index])) {
            PostMessageW(work.window, work.message, index, work.round);
        }
    }
    return 0;
}
