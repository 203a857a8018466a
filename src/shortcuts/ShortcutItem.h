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
};
