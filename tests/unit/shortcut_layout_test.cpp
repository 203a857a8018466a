// The pure rules of shortcut cards: names, label breaks, working folders, tile geometry,
// scrolling and keyboard moves.
#include "shortcuts/ShortcutLayout.h"

#include <gtest/gtest.h>

using namespace tiles;

TEST(ShortcutNames, LastComponentWithoutLnk) {
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\", L"C:\\"},
        {L"D:\\Work\\", L"D:\\Work\\"},
        {L"D:\\Tools\\Editor.LNK", L"Editor"},
        {L"x\\.lnk", L".lnk"},
        {L"a/b.txt", L"b.txt"},
        {L"Setup.exe", L"Setup.exe"},
        {L"C:\\Users\\me\\Report.lnk.txt", L"Report.lnk.txt"},
        {L"C:\\mixed/slash\\last", L"last"},
        {L"C:\\Links\\a.lnk", L"a"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayName(c.path), c.name) << c.path;
    }
}

TEST(ShortcutLabels, BreakRule) {
    const std::wstring emoji = L"abcde\U0001F600xyz"; // a b c d e <high> <low> x y z
    const struct {
        std::wstring label;
        int fit;
        size_t first;
    } cases[] = {
        {L"abc", 5, 3},              // fits: one line
        {L"abcdef", 6, 6},           // fits exactly
        {L"hello world foo", 10, 6}, // after the space, which stays on line 1
        {L"abcd-efghijk", 8, 5},     // hyphen-minus
        {L"abcde_fghij", 6, 6},      // low line right at the fit position
        {L"ab cdefghijkl", 10, 10},  // the space lies in the lower half: cut at the fit
        {L"ab-defghij", 6, 6},       // k = fit / 2 is not looked at
        {L"a b c d e f g h", 9, 8},  // the last break character found wins
        {L"abcdefghij", 0, 1},       // nothing fits: at least one character
        {emoji, 6, 5},               // never between the halves of a pair
        {emoji, 7, 7},               // after the whole pair
        {L"\U0001F600abc", 1, 2},    // the one character that goes is the whole pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabelBreak(c.label, c.fit), c.first) << "fit " << c.fit;
    }
}

TEST(ShortcutOpening, WorkingFolder) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\a.txt", L"C:\\"}, // a file in a drive root gets the root, not the drive's current folder
        {L"R:/tool.exe", L"R:\\"},
        {L"D:\\Tools\\x.exe", L"D:\\Tools"},
        {L"D:\\Tools\\Sub\\", L"D:\\Tools\\Sub"},
        {L"a/b", L"a"},
        {L"\\\\server\\share\\f.txt", L"\\\\server\\share"},
        {L"Setup.exe", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkingFolder(c.path), c.folder) << c.path;
    }
}

namespace {
TileLayout Layout(int width, int height, int count, int offset = 0, int dpi = 96, int lineHeight = 15) {
    TileLayout l;
    l.dpi = dpi;
    l.clientWidth = width;
    l.clientHeight = height;
    l.labelLineHeight = lineHeight;
    l.count = count;
    l.scrollOffset = offset;
    return l;
}

// The definition: the first index whose rectangle holds the point, nothing above the list.
int BruteHitTest(const TileLayout& l, int x, int y) {
    if (y < ListTop(l.dpi)) {
        return -1;
    }
    for (int i = 0; i < l.count; ++i) {
        if (PointInRect(TileRect(l, i), x, y)) {
            return i;
        }
    }
    return -1;
}
} // namespace

TEST(ShortcutGeometry, ColumnsAndTiles) {
    EXPECT_EQ(ColumnCount(Layout(520, 600, 3)), 5);
    EXPECT_EQ(ColumnCount(Layout(515, 600, 3)), 4);
    EXPECT_EQ(ColumnCount(Layout(100, 600, 3)), 1); // narrower than a column
    EXPECT_EQ(ColumnCount(Layout(10, 600, 3)), 1);
    EXPECT_EQ(ColumnCount(Layout(780, 900, 3, 0, 144)), 5); // (780 - 24) / 150

    const TileLayout l = Layout(520, 600, 12);
    EXPECT_EQ(TileHeight(l), 56 + 30 + 8);
    const RECT first = TileRect(l, 0);
    EXPECT_EQ(first.left, 12);
    EXPECT_EQ(first.top, 42);
    EXPECT_EQ(first.right, 104);
    EXPECT_EQ(first.bottom, 42 + 94);
    const RECT seventh = TileRect(l, 6); // row 1, column 1
    EXPECT_EQ(seventh.left, 112);
    EXPECT_EQ(seventh.top, 142);
    EXPECT_EQ(TileRect(Layout(520, 600, 12, 30), 6).top, 112);

    // At 144 DPI every constant is scaled on its own: 12 + 6 = 18, 60 + 3 = 63.
    const RECT high = TileRect(Layout(780, 900, 12, 0, 144, 22), 0);
    EXPECT_EQ(high.left, 18);
    EXPECT_EQ(high.top, 63);
    EXPECT_EQ(high.right, 18 + 138);
    EXPECT_EQ(high.bottom - high.top, 84 + 44 + 12);
}

TEST(ShortcutGeometry, ScrollRangeAndClamping) {
    // 12 items in 5 columns: 3 rows of 100 px, 8 below, 40 for the title bar.
    EXPECT_EQ(MaxScrollOffset(Layout(520, 300, 12)), 3 * 100 + 8 + 40 - 300);
    EXPECT_EQ(MaxScrollOffset(Layout(520, 400, 12)), 0);
    EXPECT_EQ(MaxScrollOffset(Layout(520, 300, 0)), 0);
    // After the card shrinks or widens, the offset never exceeds the new maximum.
    EXPECT_EQ(ClampScrollOffset(Layout(520, 300, 12), 500), 48);
    EXPECT_EQ(ClampScrollOffset(Layout(520, 320, 12), 48), 28);
    EXPECT_EQ(ClampScrollOffset(Layout(1220, 300, 12), 48), 0);
    EXPECT_EQ(ClampScrollOffset(Layout(520, 300, 12), -7), 0);
}

TEST(ShortcutGeometry, HitTestMatchesTheTileRectangles) {
    const TileLayout layouts[] = {Layout(520, 600, 12), Layout(520, 300, 12, 37), Layout(300, 500, 7, 5),
                                  Layout(90, 400, 4, 60), Layout(780, 700, 23, 111, 144, 22)};
    for (const TileLayout& l : layouts) {
        for (int y = -5; y < l.clientHeight + 5; y += 3) {
            for (int x = -5; x < l.clientWidth + 5; x += 3) {
                ASSERT_EQ(HitTestTile(l, x, y), BruteHitTest(l, x, y)) << x << "," << y;
            }
        }
    }
    const TileLayout l = Layout(520, 300, 12, 20);
    EXPECT_EQ(HitTestTile(l, 50, 39), -1); // a tile scrolled under the title bar is not hit there
    EXPECT_EQ(HitTestTile(l, 50, 40), 0);
    EXPECT_EQ(HitTestTile(l, 105, 60), -1); // gap between columns
    EXPECT_EQ(HitTestTile(l, 510, 60), -1); // spare width right of the last column
    EXPECT_EQ(HitTestTile(Layout(520, 600, 0), 50, 60), -1);
    EXPECT_EQ(HitTestTile(Layout(520, 600, 3), 350, 60), -1); // past the last item
}

TEST(ShortcutGeometry, KeepingATileVisible) {
    const TileLayout l = Layout(520, 300, 30, 150); // 6 rows of 100 px, max 348
    // Row 0 lies above the list: scroll up by its hidden part and 2 more.
    EXPECT_EQ(OffsetShowingTile(l, 0), 150 - (40 - (42 - 150)) - 2);
    // Row 3 (top 192, bottom 286) is visible: nothing moves.
    EXPECT_EQ(OffsetShowingTile(l, 15), 150);
    // Row 4 (bottom 386) sticks out below: down by the overhang and 6 more.
    EXPECT_EQ(OffsetShowingTile(l, 20), 150 + (386 - 300) + 6);
}

TEST(ShortcutGeometry, ScrollStrip) {
    const TileLayout empty = Layout(520, 300, 0);
    EXPECT_FALSE(IsScrollLive(StripGeometry(empty)));
    EXPECT_FALSE(PointInLiveStrip(empty, 515, 100));

    const TileLayout l = Layout(520, 300, 30, 0); // max 348, viewport 260
    const ScrollGeometry g = StripGeometry(l);
    EXPECT_EQ(g.track.left, 508);
    EXPECT_EQ(g.track.top, 40);
    EXPECT_EQ(g.track.right, 520);
    EXPECT_EQ(g.track.bottom, 300);
    EXPECT_DOUBLE_EQ(g.total, 348 + 260);
    EXPECT_DOUBLE_EQ(g.page, 260);
    EXPECT_TRUE(PointInLiveStrip(l, 508, 40));
    EXPECT_FALSE(PointInLiveStrip(l, 507, 100));
    EXPECT_FALSE(PointInLiveStrip(l, 515, 39));
    EXPECT_EQ(PageStep(l), 220);

    // Thumb: 260 * 260 / 608 = 111 px at the top.
    EXPECT_EQ(StripPressAt(l, 45), StripPress::Thumb);
    EXPECT_EQ(StripPressAt(l, 150), StripPress::Thumb);
    EXPECT_EQ(StripPressAt(l, 151), StripPress::PageDown);
    EXPECT_EQ(StripPressAt(Layout(520, 300, 30, 348), 100), StripPress::PageUp);
}

TEST(ShortcutScrolling, WheelUnitsBecomePixels) {
    const struct {
        int delta, remainder, dpi, nextRemainder, pixels;
    } cases[] = {
        {120, 0, 96, 0, 40}, {-120, 0, 96, 0, -40}, {1, 0, 96, 1, 0},    {1, 1, 96, 2, 0},
        {1, 2, 96, 0, 1},    {-2, 1, 96, -1, 0},    {-1, -2, 96, 0, -1}, {2, -2, 96, 0, 0},
        {121, 1, 96, 2, 40}, {120, 0, 144, 0, 60},  {-7, 0, 96, -1, -2},
    };
    for (const auto& c : cases) {
        const WheelStep step = ApplyWheel(c.delta, c.remainder, c.dpi);
        EXPECT_EQ(step.remainder, c.nextRemainder) << c.delta << "+" << c.remainder;
        EXPECT_EQ(step.pixels, c.pixels) << c.delta << "+" << c.remainder;
    }
}

TEST(ShortcutKeyboard, ArrowsClampWithoutWrapping) {
    const struct {
        UINT key;
        int selected, count, columns, next;
    } cases[] = {
        {VK_RIGHT, 0, 12, 5, 1}, {VK_LEFT, 0, 12, 5, 0},   {VK_LEFT, 5, 12, 5, 4}, {VK_RIGHT, 11, 12, 5, 11},
        {VK_UP, 0, 12, 5, 0},    {VK_UP, 3, 12, 5, 0},     {VK_UP, 8, 12, 5, 3},   {VK_DOWN, 3, 12, 5, 8},
        {VK_DOWN, 8, 12, 5, 11}, // past the end: the last
        {VK_DOWN, -1, 12, 5, 5}, {VK_RIGHT, -1, 12, 5, 1}, {VK_DOWN, 0, 1, 5, 0},  {VK_DOWN, 0, 0, 5, -1},
        {VK_HOME, 3, 12, 5, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionAfterArrow(c.key, c.selected, c.count, c.columns), c.next)
            << c.key << " from " << c.selected;
    }
}

namespace {
std::vector<int> Range(int from, int to, int step = 1) {
    std::vector<int> out;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
        out.push_back(i);
    }
    return out;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const std::vector<int>& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
} // namespace

TEST(ShortcutIconOrder, VisibleTilesFirstThenBelowThenAboveNearestFirst) {
    // Five columns, rows every 100 pixels from y = 42 - offset, 94 high; the list shows y 40..300.
    const struct {
        int count;
        int clientHeight;
        int offset;
        int first;
        int last;
        std::vector<int> order;
    } cases[] = {
        {23, 300, 0, 0, 14, Range(0, 22)},
        {23, 300, 100, 5, 19, Join({Range(5, 19), Range(20, 22), Range(4, 0, -1)})},
        {23, 300, 150, 5, 22, Join({Range(5, 22), Range(4, 0, -1)})},
        {23, 300, 250, 10, 22, Join({Range(10, 22), Range(9, 0, -1)})},
        {23, 40, 0, 0, -1, Range(0, 22)}, // nothing in view: plain order
        {0, 300, 0, 0, -1, {}},
    };
    for (const auto& c : cases) {
        TileLayout layout;
        layout.clientWidth = 520;
        layout.clientHeight = c.clientHeight;
        layout.labelLineHeight = 15;
        layout.count = c.count;
        layout.scrollOffset = c.offset;
        const TileRange band = VisibleTiles(layout);
        EXPECT_EQ(band.first, c.first) << "offset " << c.offset;
        EXPECT_EQ(band.last, c.last) << "offset " << c.offset;
        EXPECT_EQ(IconLoadOrder(layout), c.order) << "offset " << c.offset;
    }
}
