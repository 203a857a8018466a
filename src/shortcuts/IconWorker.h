#pragma once
// Fetches the shell icons of a card's tiles on a thread of its own, so that no shell call, however
// slow (a first use of a handler, a network share, a cloud placeholder), ever holds up the card.
// The card hands over the tiles to fetch in the order it wants them; the worker takes them one by
// one in a single-threaded apartment of its own and posts WM_APP_REFRESH_ICONS with
// kIconsLoaded to the card whenever finished icons wait, never more than one such message at a
// time. The bitmaps are DIB sections, which belong to the process, not to a thread. The thread
// ends as soon as nothing is left to fetch.
#include "draw/Handles.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// Fetches the icon of a path at size x size (LoadShellIcon; a test may pass its own). Runs on the
// worker thread.
using IconLoader = BitmapHandle (*)(const std::wstring& path, int size);

// The generic icon of a path's type (LoadGenericIcon; a test may pass its own). Runs on the
// worker thread.
using GenericIconLoader = IconHandle (*)(const std::wstring& path);

// wParam of WM_APP_REFRESH_ICONS when a worker posts it: finished icons wait to be taken, from
// the worker of the tiles' own icons or from the one of the generic icons.
constexpr WPARAM kIconsLoaded = 1;
constexpr WPARAM kGenericIconsLoaded = 2;

struct IconRequest {
    size_t index = 0; // the tile it was asked for, a hint: tiles may have been rebuilt since
    std::wstring path;
};

struct LoadedIcon {
    size_t index = 0;
    std::wstring path;
    int size = 0;
    BitmapHandle icon;  // empty when the shell gave none
    IconHandle generic; // from a worker of generic icons: empty when the type has none
};

class IconWorker {
  public:
    IconWorker() = default;
    ~IconWorker() { Cancel(); }
    IconWorker(const IconWorker&) = delete;
    IconWorker& operator=(const IconWorker&) = delete;
    IconWorker(IconWorker&& other) noexcept : shared_(std::move(other.shared_)) {}
    IconWorker& operator=(IconWorker&& other) noexcept {
        if (this != &other) {
            Cancel();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }

    // Replaces whatever waits to be fetched with these, fetched in this order at size x size, and
    // starts a thread when none runs. False when no thread could be started.
    bool Request(HWND window, std::vector<IconRequest> order, int size, IconLoader load);
    // The same for generic icons, one request per type: the results come with kGenericIconsLoaded.
    // These are quick and needed before a tile can be drawn, so the thread is not lowered.
    bool RequestGeneric(HWND window, std::vector<IconRequest> order, GenericIconLoader load);
    // The icons finished since the last call, in the order they were finished.
    std::vector<LoadedIcon> Take();
    // Tiles wait to be fetched, one is being fetched, or finished icons wait to be taken.
    bool Busy() const;
    // Drops everything: what waits, what is finished and what is being fetched now (the thread
    // throws that away when its shell call returns). The card then gets no further message.
    void Cancel();

    struct Shared;

  private:
    bool Start(HWND window, std::vector<IconRequest> order, int size, IconLoader load,
               GenericIconLoader loadGeneric);
    std::shared_ptr<Shared> shared_;
};
