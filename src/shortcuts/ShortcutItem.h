#pragma once
#include "draw/Handles.h"

#include <string>

// One tile of a shortcut card, derived from one pinned path.
struct ShortcutItem {
    std::wstring path;
    std::wstring displayName;
    bool exists = false;
    BitmapHandle icon; // 32-bpp top-down premultiplied DIB section
    int iconSize = 0;
    // The edge at which the shell was last asked for this path's icon, with or without one coming
    // back; 0 when it has not been asked since the path was found (again).
    int triedSize = 0;
};
