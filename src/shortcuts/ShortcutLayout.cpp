/*
 * Turns a card's size, DPI, label height, item count and scroll offset into tile rectangles, and
 * turns points back into tile indexes. TileRect is the base: visibility, hit testing and scrolling
 * to a tile all read it, so a change to its spacing must also be made in HitTestTile and
 * MaxScrollOffset, which repeat parts of the same arithmetic. Rectangles are in client coordinates
 * with the scroll offset already subtracted. The functions keep no state; a caller holds the
 * offset and the wheel remainder and passes them in again.
 */
#include "shortcuts/ShortcutLayout.h"

#include <algorithm>
#include <cwchar>

namespace tiles {
namespace {
// Each constant is scaled on its own and only then added, so sums match at every DPI.
int Scale(int value, int dpi) {
    // MulDiv rounds to the nearest integer, so scaling a sum can differ from summing scaled parts:
    // at 120 DPI, 2 and 6 become 3 and 8, together 11, while 8 becomes 10.
    return MulDiv(value, dpi, 96);
}

int RowPitch(const TileLayout& layout) {
    return TileHeight(layout) + Scale(6, layout.dpi);
}

int ViewportHeight(const TileLayout& layout) {
    return layout.clientHeight - ListTop(layout.dpi);
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsBreakCharacter(wchar_t c) {
    return c == L' ' || c == L'-' || c == L'_';
}
} // namespace

int ListTop(int dpi) {
    return Scale(40, dpi);
}

int ColumnCount(const TileLayout& layout) {
    // At 96 DPI a width of 332 gives (332 - 16) / 100 = 3 columns. The minimum of 1 keeps a very
    // narrow card from causing a division by zero in TileRect.
    const int columns = (layout.clientWidth - Scale(16, layout.dpi)) / Scale(100, layout.dpi);
    return std::max(columns, 1);
}

int TileHeight(const TileLayout& layout) {
    // Room for two label lines is reserved even when a name needs one, which keeps all rows
    // equally high. With 15-pixel lines at 96 DPI: 56 + 30 + 8 = 94, and a row pitch of 100.
    return Scale(56, layout.dpi) + 2 * layout.labelLineHeight + Scale(8, layout.dpi);
}

RECT TileRect(const TileLayout& layout, int index) {
    const int columns = ColumnCount(layout);
    // With 3 columns, index 4 is row 1, column 1. At 96 DPI and a pitch of 100 its left is 8 + 100
    // + 4 = 112 and its top 100 + 40 + 2 = 142, less the scroll offset.
    const int row = index / columns;
    const int column = index % columns;
    RECT r{};
    r.left = Scale(8, layout.dpi) + column * Scale(100, layout.dpi) + Scale(4, layout.dpi);
    r.top = row * RowPitch(layout) + ListTop(layout.dpi) + Scale(2, layout.dpi) - layout.scrollOffset;
    r.right = r.left + Scale(92, layout.dpi);
    r.bottom = r.top + TileHeight(layout);
    return r;
}

int MaxScrollOffset(const TileLayout& layout) {
    const int columns = ColumnCount(layout);
    // Rounds up so that a partly filled last row counts: 7 tiles in 3 columns make (7 + 2) / 3 = 3
    // rows.
    const int rows = (layout.count + columns - 1) / columns;
    const int content = rows * RowPitch(layout) + Scale(8, layout.dpi) + ListTop(layout.dpi);
    return std::max(content - layout.clientHeight, 0);
}

TileRange VisibleTiles(const TileLayout& layout) {
    TileRange range;
    const int top = ListTop(layout.dpi);
    for (int i = 0; i < layout.count; ++i) {
        const RECT r = TileRect(layout, i);
        // A tile that only touches an edge of the band still counts as visible. Tops never
        // decrease with the index, so the visible tiles form one unbroken range.
        if (r.bottom < top || r.top > layout.clientHeight) {
            if (range.last >= range.first) {
                break; // past the band: rows only go down from here
            }
            continue;
        }
        if (range.last < range.first) {
            range.first = i;
        }
        range.last = i;
    }
    return range;
}

std::vector<int> IconLoadOrder(const TileLayout& layout) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(std::max(layout.count, 0)));
    TileRange band = VisibleTiles(layout);
    if (band.last < band.first) {
        // With the band at 0 to -1, the second loop covers all indexes from 0 and the third adds
        // none.
        band = TileRange{0, -1};
    }
    for (int i = band.first; i <= band.last; ++i) {
        order.push_back(i);
    }
    for (int i = band.last + 1; i < layout.count; ++i) {
        order.push_back(i);
    }
    // For 9 tiles with 3 to 5 in view the order is 3, 4, 5, 6, 7, 8, 2, 1, 0.
    for (int i = band.first - 1; i >= 0; --i) {
        order.push_back(i);
    }
    return order;
}

int ClampScrollOffset(const TileLayout& layout, int value) {
    return std::clamp(value, 0, MaxScrollOffset(layout));
}

int HitTestTile(const TileLayout& layout, int x, int y) {
    if (y < ListTop(layout.dpi) || layout.count <= 0) {
        return -1;
    }
    // Tiles never overlap, so the one candidate under the point is the only possible hit.
    const int dx = x - (Scale(8, layout.dpi) + Scale(4, layout.dpi));
    const int dy = y + layout.scrollOffset - (ListTop(layout.dpi) + Scale(2, layout.dpi));
    // Must come before the divisions: they truncate toward zero, so a point 5 pixels left of the
    // first column would otherwise land in column 0.
    if (dx < 0 || dy < 0) {
        return -1;
    }
    const int column = dx / Scale(100, layout.dpi);
    const int row = dy / RowPitch(layout);
    // Without this test, a point in the spare width at the right would yield the index of a tile
    // in the next row.
    if (column >= ColumnCount(layout)) {
        return -1;
    }
    // The product is widened because a large row number times the columns may not fit an int.
    const long long index = static_cast<long long>(row) * ColumnCount(layout) + column;
    if (index >= layout.count) {
        return -1;
    }
    const int i = static_cast<int>(index);
    // The division finds the cell, which is larger than its tile; this rejects points in the gaps
    // between tiles.
    return PointInRect(TileRect(layout, i), x, y) ? i : -1;
}

int OffsetShowingTile(const TileLayout& layout, int index) {
    const RECT r = TileRect(layout, index);
    const int top = ListTop(layout.dpi);
    if (r.top < top) {
        // r.top already includes the scrolling. With offset 100 at 96 DPI, a first-row tile has
        // its top at -58, so the result is 100 - 98 - 2 = 0, the very start of the list.
        return layout.scrollOffset - (top - r.top) - Scale(2, layout.dpi);
    }
    if (r.bottom > layout.clientHeight) {
        return layout.scrollOffset + (r.bottom - layout.clientHeight) + Scale(6, layout.dpi);
    }
    return layout.scrollOffset;
}

ScrollGeometry StripGeometry(const TileLayout& layout) {
    ScrollGeometry g;
    g.track = RECT{layout.clientWidth - Scale(12, layout.dpi), ListTop(layout.dpi), layout.clientWidth,
                   layout.clientHeight};
    const int viewport = ViewportHeight(layout);
    // Chosen so that total minus page equals the largest offset: with a viewport of 200 and a
    // maximum of 108, total is 308.
    g.total = static_cast<double>(MaxScrollOffset(layout)) + viewport;
    g.page = viewport;
    g.position = layout.scrollOffset;
    return g;
}

bool PointInLiveStrip(const TileLayout& layout, int x, int y) {
    const ScrollGeometry g = StripGeometry(layout);
    return IsScrollLive(g) && PointInRect(g.track, x, y);
}

int PageStep(const TileLayout& layout) {
    // One page is shorter than the viewport by 40 scaled pixels, so part of the old view stays
    // visible after the jump.
    return ViewportHeight(layout) - Scale(40, layout.dpi);
}

StripPress StripPressAt(const TileLayout& layout, int y) {
    // Judges only the height; whether the point lies in a live strip is for PointInLiveStrip to
    // tell.
    const RECT thumb = ThumbRect(StripGeometry(layout), layout.dpi);
    if (y < thumb.top) {
        return StripPress::PageUp;
    }
    if (y >= thumb.bottom) {
        return StripPress::PageDown;
    }
    return StripPress::Thumb;
}

WheelStep ApplyWheel(int delta, int remainder, int dpi) {
    // Two deltas of 50 give 16 pixels with 2 left over, then 52 units give 17 pixels with 1 left
    // over. The remainder stays in wheel units, so it holds across a DPI change.
    const int units = delta + remainder;
    WheelStep step;
    // C++ division truncates toward zero, so the remainder keeps the sign of the sum.
    step.remainder = units - 3 * (units / 3);
    step.pixels = MulDiv(units / 3, dpi, 96);
    return step;
}

int SelectionAfterArrow(UINT key, int selected, int count, int columns) {
    if (count <= 0) {
        return -1;
    }
    int move = 0;
    switch (key) {
    case VK_LEFT:
        move = -1;
        break;
    case VK_RIGHT:
        move = 1;
        break;
    case VK_UP:
        move = -columns;
        break;
    case VK_DOWN:
        move = columns;
        break;
    default:
        return -1;
    }
    // No selection (-1) counts as tile 0, so Right then selects tile 1. Moves past either end stop
    // there: with 7 tiles in 3 columns, Down from 5 aims at 8 and gives 6.
    return std::clamp(std::max(selected, 0) + move, 0, count - 1);
}

std::wstring DisplayName(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    std::wstring name(separator == std::wstring_view::npos || separator + 1 == path.size()
                          ? path
                          : path.substr(separator + 1));
    // The minimum of 5 characters leaves a name that is just ".lnk" as it is, so the label cannot
    // become empty.
    if (name.size() >= 5 && _wcsicmp(name.c_str() + name.size() - 4, L".lnk") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

size_t LabelBreak(std::wstring_view label, int fit) {
    const size_t length = label.size();
    if (fit >= 0 && length <= static_cast<size_t>(fit)) {
        return length;
    }
    fit = std::max(fit, 0);
    size_t b = static_cast<size_t>(std::max(fit, 1));
    // Looks backward for a break in the second half of the line only, so the first line does not
    // become very short. "photo album 2020" with fit 8 breaks at 6: the space stays on the first
    // line.
    for (int k = fit; k > fit / 2 && k > 0; --k) {
        if (IsBreakCharacter(label[static_cast<size_t>(k) - 1])) {
            b = static_cast<size_t>(k);
            break;
        }
    }
    // A cut right after a high surrogate would split one character across both lines, so it moves
    // back by one.
    if (b < length && IsHighSurrogate(label[b - 1])) {
        --b;
    }
    if (b == 0) {
        // Not even one character fits: the first character goes whole, even when it is a pair.
        b = length >= 2 && IsHighSurrogate(label[0]) ? 2 : 1;
    }
    return std::min(b, length);
}

std::wstring WorkingFolder(std::wstring_view path) {
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) {
        return {};
    }
    std::wstring folder(path.substr(0, separator));
    // "C:" alone names the drive's current folder; the root needs its backslash.
    if (folder.size() == 2 && folder[1] == L':') {
        // "C:\a.txt" is cut to "C:" and becomes "C:\", while "C:\work\a.txt" simply gives
        // "C:\work".
        folder += L'\\';
    }
    return folder;
}

} // namespace tiles
