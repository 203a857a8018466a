#include "memo/LineListGeometry.h"
#include "memo/Wheel.h"

#include <gtest/gtest.h>

namespace {
// Ten rows of 20 px with 2 px of padding in a 100 px high list: content 204 px, largest scroll 104.
LineListMetrics TenRows() {
    LineListMetrics m;
    m.pad = 2;
    m.rowHeight = 20;
    m.count = 10;
    m.height = 100;
    return m;
}
} // namespace

TEST(LineListGeometry, ContentAndScrollRange) {
    const LineListMetrics m = TenRows();
    EXPECT_EQ(ListContentHeight(m), 204);
    EXPECT_EQ(ListMaxScroll(m), 104);
    EXPECT_EQ(ClampListScroll(m, -5), 0);
    EXPECT_EQ(ClampListScroll(m, 500), 104);
    LineListMetrics few = m;
    few.count = 3;
    EXPECT_EQ(ListMaxScroll(few), 0);
}

TEST(LineListGeometry, RowUnderAPoint) {
    const LineListMetrics m = TenRows();
    struct Case {
        int scrollY, y, row;
    } cases[] = {
        {0, 0, -1}, // inside the top padding
        {0, 1, -1},    {0, 2, 0},   {0, 21, 0},  {0, 22, 1},   {0, 99, 4},
        {30, 0, 1},    {30, 11, 1}, {30, 12, 2}, {104, 97, 9}, // the last row
        {104, 98, -1},                                         // the bottom padding
        {0, -3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListRowAt(m, c.scrollY, c.y), c.row) << "scroll " << c.scrollY << " y " << c.y;
    }
    LineListMetrics empty = m;
    empty.count = 0;
    EXPECT_EQ(ListRowAt(empty, 0, 10), -1);
    EXPECT_EQ(ListRowTop(m, 30, 2), 12);
    EXPECT_EQ(ListFirstVisibleRow(m, 0), 0);
    EXPECT_EQ(ListFirstVisibleRow(m, 45), 2);
}

TEST(LineListGeometry, PageOfRows) {
    LineListMetrics m = TenRows();
    EXPECT_EQ(ListPageRows(m), 4);
    m.height = 39;
    EXPECT_EQ(ListPageRows(m), 1);
    m.height = 5;
    EXPECT_EQ(ListPageRows(m), 1);
}

TEST(LineListGeometry, ScrollingTheSelectionIntoView) {
    const LineListMetrics m = TenRows();
    struct Case {
        int scrollY, row, expected;
    } cases[] = {
        {0, 0, 0},     {0, 3, 0},   // already visible
        {0, 4, 4},     {0, 9, 104}, // below: its bottom and the padding come into view
        {50, 1, 20},   {50, 0, 0},  // above: its top minus the padding
        {104, 9, 104}, {20, 5, 24}, {0, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollRowIntoView(m, c.scrollY, c.row), c.expected)
            << "scroll " << c.scrollY << " row " << c.row;
    }
}

TEST(LineListGeometry, MovementKeys) {
    const LineListMetrics m = TenRows();
    EXPECT_EQ(MoveListSelection(m, 0, ListMove::PageDown), 4);
    EXPECT_EQ(MoveListSelection(m, 8, ListMove::PageDown), 9);
    EXPECT_EQ(MoveListSelection(m, 2, ListMove::PageUp), 0);
    EXPECT_EQ(MoveListSelection(m, 3, ListMove::End), 9);
    EXPECT_EQ(MoveListSelection(m, 7, ListMove::Home), 0);
    EXPECT_EQ(MoveListSelection(m, 9, ListMove::Down), 9);
    EXPECT_EQ(MoveListSelection(m, -1, ListMove::Down), 0);
    EXPECT_EQ(MoveListSelection(m, 5, ListMove::Up), 4);
    LineListMetrics empty = m;
    empty.count = 0;
    for (ListMove move :
         {ListMove::PageUp, ListMove::PageDown, ListMove::Home, ListMove::End, ListMove::Down}) {
        EXPECT_EQ(MoveListSelection(empty, -1, move), -1);
    }
}

TEST(Wheel, MemoScrollsOneLinePerFortyUnits) {
    // The memo scrolls by the steps (toward the start for positive deltas) and keeps the remainder.
    struct Case {
        int delta, lines, remainder;
    } sequence[] = {
        {30, 0, 30}, {30, 1, 20}, {120, 3, 20}, {-20, 0, 0}, {-120, -3, 0}, {-39, 0, -39}, {-1, -1, 0},
    };
    int remainder = 0;
    for (const Case& c : sequence) {
        const WheelStep step = AccumulateWheel(remainder, c.delta);
        EXPECT_EQ(step.steps, c.lines) << c.delta;
        EXPECT_EQ(step.remainder, c.remainder) << c.delta;
        remainder = step.remainder;
    }
}

TEST(Wheel, LineListScrollsOneRowPerFortyUnits) {
    const LineListMetrics m = TenRows();
    struct Case {
        int delta, scrollY;
    } sequence[] = {
        {-120, 60},  // three rows toward the end
        {-30, 60},   // not yet a step
        {-30, 80},   // 60 units: one row, 20 kept
        {-120, 104}, // limited to the largest position
        {120, 64},   {30, 44}, {90, 4},
    };
    int remainder = 0;
    int scrollY = 0;
    for (const Case& c : sequence) {
        const WheelStep step = AccumulateWheel(remainder, c.delta);
        remainder = step.remainder;
        scrollY = ListScrollAfterWheel(m, scrollY, step.steps);
        EXPECT_EQ(scrollY, c.scrollY) << c.delta;
    }
}
