#pragma once
// The pixel arithmetic of the two dialogs, apart from the windows so it can be checked directly.
#include <windows.h>

// Control rectangles of the window list for a client area of width x height at the given DPI.
struct WindowListLayout {
    RECT label;
    RECT list;
    RECT show;
    RECT remove;
    RECT close;
    RECT restore; // on the close button's row, at the left
};
WindowListLayout LayoutWindowList(int width, int height, UINT dpi);
// The window list opens at this size and cannot be made smaller than the minimum.
SIZE WindowListInitialSize(UINT dpi);
SIZE WindowListMinimumSize(UINT dpi);

// Top-left corner that centres a window of the given size in a work area.
POINT CentreInWorkArea(const RECT& work, SIZE size);
// Top-left corner of a dialog centred on its owner and then held inside the work area; where the
// dialog is larger than the work area its left and top edges stay visible.
POINT PlaceOverOwner(const RECT& owner, SIZE dialog, const RECT& work);
