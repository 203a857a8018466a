#include "shortcuts/IconWorker.h"

#include "shortcuts/ShortcutPanel.h"

#include <objbase.h>

#include <algorithm>
#include <deque>
#include <mutex>

// Everything the card and its worker thread both touch, under one lock. The card and each thread
// hold a reference, so a card that goes away mid-fetch leaves it to the thread to free.
struct IconWorker::Shared {
    std::mutex lock;
    HWND window = nullptr;
    IconLoader load = nullptr;
    GenericIconLoader loadGeneric = nullptr; // set instead of `load` on a worker of generic icons
    int size = 0;
    std::deque<IconRequest> pending;
    std::vector<LoadedIcon> done;
    bool running = false;  // a thread lives and looks at `pending` again before it ends
    bool fetching = false; // a shell call is under way, for this path at this size:
    std::wstring fetchingPath;
    int fetchingSize = 0;
    bool posted = false;    // a kIconsLoaded message waits in the card's queue
    bool cancelled = false; // the card is done with this: finish quietly
};

namespace {
DWORD WINAPI FetchIcons(LPVOID parameter) {
    const std::unique_ptr<std::shared_ptr<IconWorker::Shared>> holder(
        static_cast<std::shared_ptr<IconWorker::Shared>*>(parameter));
    IconWorker::Shared& shared = **holder;
    // The shell's image factory wants an apartment; this thread has its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    WPARAM note = kIconsLoaded;
    {
        const std::lock_guard<std::mutex> guard(shared.lock);
        note = shared.loadGeneric != nullptr ? kGenericIconsLoaded : kIconsLoaded;
    }
    if (note == kIconsLoaded) {
        // Icons can wait; the card's own thread, painting and answering the user, comes first.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    }
    for (;;) {
        IconRequest next;
        int size = 0;
        IconLoader load = nullptr;
        GenericIconLoader loadGeneric = nullptr;
        {
            const std::lock_guard<std::mutex> guard(shared.lock);
            if (shared.cancelled || shared.pending.empty()) {
                shared.running = false;
                break;
            }
            next = std::move(shared.pending.front());
            shared.pending.pop_front();
            size = shared.size;
            load = shared.load;
            loadGeneric = shared.loadGeneric;
            shared.fetching = true;
            shared.fetchingPath = next.path;
            shared.fetchingSize = size;
        }
        BitmapHandle icon;
        IconHandle generic;
        if (loadGeneric != nullptr) {
            generic = loadGeneric(next.path);
        } else {
            icon = load(next.path, size);
        }
        const std::lock_guard<std::mutex> guard(shared.lock);
        shared.fetching = false;
        if (shared.cancelled) {
            shared.running = false;
            break;
        }
        shared.done.push_back(
            LoadedIcon{next.index, std::move(next.path), size, std::move(icon), std::move(generic)});
        if (!shared.posted) {
            // Under the lock, so that after Cancel no message can reach the card's window.
            shared.posted = PostMessageW(shared.window, WM_APP_REFRESH_ICONS, note, 0) != 0;
        }
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}
} // namespace

bool IconWorker::Request(HWND window, std::vector<IconRequest> order, int size, IconLoader load) {
    return Start(window, std::move(order), size, load, nullptr);
}

bool IconWorker::RequestGeneric(HWND window, std::vector<IconRequest> order, GenericIconLoader load) {
    return Start(window, std::move(order), 0, nullptr, load);
}

bool IconWorker::Start(HWND window, std::vector<IconRequest> order, int size, IconLoader load,
                       GenericIconLoader loadGeneric) {
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
    }
    const std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->window = window;
    shared_->load = load;
    shared_->loadGeneric = loadGeneric;
    shared_->size = size;
    // What the shell is working on now, and what it finished since the card last took its icons,
    // come to the card by themselves: asking again would ask twice.
    const auto dropOne = [&](const std::wstring& path) {
        const auto same = std::find_if(order.begin(), order.end(),
                                       [&](const IconRequest& request) { return request.path == path; });
        if (same != order.end()) {
            order.erase(same);
        }
    };
    if (shared_->fetching && shared_->fetchingSize == size) {
        dropOne(shared_->fetchingPath);
    }
    for (const LoadedIcon& finished : shared_->done) {
        if (finished.size == size) {
            dropOne(finished.path);
        }
    }
    shared_->pending.assign(std::make_move_iterator(order.begin()), std::make_move_iterator(order.end()));
    if (shared_->running || shared_->pending.empty()) {
        return true;
    }
    auto* reference = new std::shared_ptr<Shared>(shared_);
    const HANDLE thread = CreateThread(nullptr, 0, FetchIcons, reference, 0, nullptr);
    if (thread == nullptr) {
        delete reference;
        shared_->pending.clear();
        return false;
    }
    CloseHandle(thread); // nothing waits for it: it ends by itself
    shared_->running = true;
    return true;
}

std::vector<LoadedIcon> IconWorker::Take() {
    if (!shared_) {
        return {};
    }
    const std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->posted = false;
    return std::exchange(shared_->done, {});
}

bool IconWorker::Busy() const {
    if (!shared_) {
        return false;
    }
    const std::lock_guard<std::mutex> guard(shared_->lock);
    return !shared_->pending.empty() || shared_->fetching || !shared_->done.empty();
}

void IconWorker::Cancel() {
    if (!shared_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->cancelled = true;
        shared_->pending.clear();
        shared_->done.clear();
    }
    shared_.reset();
}
