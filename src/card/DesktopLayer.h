#pragma once
// Where a pinned card stands in the z-order. Pinned means "on the desktop": below every other window,
// yet still there when Show Desktop (Win+D) brings the desktop's own window forward. Show Desktop
// minimises every window with a minimise box and raises the window of the desktop icons, so a pinned
// card has no minimise box, watches the foreground, and stands just above the desktop's window while
// that window is in front; once another program's window comes forward it sinks to the bottom again.
#include <windows.h>

#include <string_view>
#include <vector>

// The window style of a card: a pinned card cannot be minimised, by the user or by Show Desktop.
DWORD CardWindowStyle(bool pinned);

// The classes of the desktop icons' windows: "WorkerW" (Windows 10 and 11 before 24H2, where the icons
// move into a WorkerW once the desktop has been shown) and "Progman" (which holds them on Windows 11 24H2).
bool IsDesktopWindowClass(std::wstring_view className);

enum class PinnedLayer {
    AboveDesktop, // the desktop's window came forward: stand just above it
    Bottom,       // another program's window came forward: below everything
    Unchanged,    // one of this program's own windows (a card, a dialog): stay where it is
};
PinnedLayer PinnedLayerFor(bool foregroundIsDesktop, bool foregroundIsOwnProcess);

// A window below a pinned card, as far as the card's layer is concerned.
struct LowerWindow {
    bool shown = false;       // visible, not minimised, not cloaked
    bool ownProcess = false;  // this program's cards and tooltips never push a pinned card up
    bool desktop = false;     // a window of the desktop's classes
    bool liftedAbove = false; // the desktop window the card stands above while it is in front
};

// Whether something moved the card out of its layer: on the bottom layer, a window of another
// program that the user sees lies below it; lifted, the desktop's window is no longer below it.
// `below` runs from the window just below the card to the bottom of the z-order.
bool PinnedCardOutOfLayer(const std::vector<LowerWindow>& below, bool lifted);
