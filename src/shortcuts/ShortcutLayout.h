#pragma once
// The pure rules of a shortcut card: tile geometry, scrolling, keyboard moves, and the text
// rules for names, label breaks and working folders. Plain values in, plain values out, so the
// card window and the tests run the same code.
#include "draw/Drawing.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tiles {

// What the geometry depends on; every length at the card's DPI.
struct TileLayout {
    int dpi = 96;
    int clientWidth = 0;
    int clientHeight = 0;
    int labelLineHeight = 0; // already at the card's DPI
    int count = 0;
    int scrollOffset = 0;
};

// The list starts below the title bar.
int ListTop(int dpi);
int ColumnCount(const TileLayout& layout);
int TileHeight(const TileLayout& layout);
RECT TileRect(const TileLayout& layout, int index);
int MaxScrollOffset(const TileLayout& layout);
int ClampScrollOffset(const TileLayout& layout, int value);
// The tile under a client point, or -1 (title bar, gaps, spare width, past the last item).
int HitTestTile(const TileLayout& layout, int x, int y);
// The offset that brings the tile into view (unclamped); the current offset when it is visible.
int OffsetShowingTile(const TileLayout& layout, int index);

// The tiles the painter draws (the same test as the paint's): first and last index, or an empty
// range (last < first) when none is in view.
struct TileRange {
    int first = 0;
    int last = -1;
};
TileRange VisibleTiles(const TileLayout& layout);
// Every index in the order its icon is fetched: the visible tiles, then those below them and then
// those above them, each nearest first, so that what the user scrolls to next comes next.
std::vector<int> IconLoadOrder(const TileLayout& layout);

// The floating scroll strip along the right edge, in pixels of content.
ScrollGeometry StripGeometry(const TileLayout& layout);
bool PointInLiveStrip(const TileLayout& layout, int x, int y);
// How far a click in the track above or below the thumb moves the list.
int PageStep(const TileLayout& layout);
enum class StripPress { PageUp, PageDown, Thumb };
StripPress StripPressAt(const TileLayout& layout, int y);

// Wheel units become pixels at 3 units a pixel (96 DPI); the rest waits for the next message.
struct WheelStep {
    int remainder = 0;
    int pixels = 0; // subtracted from the offset: positive scrolls toward the top
};
WheelStep ApplyWheel(int delta, int remainder, int dpi);

// The selection after an arrow key, or -1 when the key is not an arrow or the list is empty.
int SelectionAfterArrow(UINT key, int selected, int count, int columns);

// The tile label: the last path component, or the whole path for a root; ".lnk" dropped.
std::wstring DisplayName(std::wstring_view path);
// How many characters of the label go on its first line, given how many fit on one line.
size_t LabelBreak(std::wstring_view label, int fit);
// The folder an opened item starts in; empty when the path has no folder part.
std::wstring WorkingFolder(std::wstring_view path);

} // namespace tiles
