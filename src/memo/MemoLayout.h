#pragma once
// Where the children of a text card sit below the title bar, for a client size and DPI.
#include <windows.h>

struct MemoPanelLayout {
    RECT filter{}; // the filter box inside the filter row
    RECT memo{};
    RECT list{};  // the line list covers the memo and its strip
    RECT strip{}; // the memo's scroll strip at the right edge
    RECT track{}; // the part of the strip the thumb moves in
};

MemoPanelLayout ComputeMemoPanelLayout(int width, int height, int dpi);
