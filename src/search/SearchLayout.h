#pragma once
// Where the search window opens and how its parts stand in it, in pixels, apart from the window so
// the arithmetic is checked on numbers. Sizes are given at 96 DPI and scaled.
#include <windows.h>

// The window on a monitor's work area: its size at this DPI (never larger than the work area),
// centred across and a fifth of the free height down.
RECT SearchWindowRect(const RECT& work, int dpi);
// The smallest size the user can drag it to.
SIZE SearchWindowMinimum(int dpi);

struct SearchLayout {
    RECT box;    // the field of the text box (the edit sits inside it, padded)
    RECT edit;   // the edit control
    RECT list;   // the results
    RECT footer; // the key help and the count
};
// `lineHeight` is the height of the UI font's line.
SearchLayout LayoutSearchWindow(int width, int height, int dpi, int lineHeight);
