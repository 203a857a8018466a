// Where the search window opens on a monitor and how its parts stand, on numbers.
#include "search/SearchLayout.h"

#include <gtest/gtest.h>

TEST(SearchLayout, OpensCentredAFifthDownAndNeverLargerThanTheWorkArea) {
    struct Case {
        RECT work;
        int dpi;
        RECT expected;
    } cases[] = {
        {{0, 0, 1600, 1000}, 96, {500, 112, 1100, 552}},
        {{0, 0, 1600, 1000}, 144, {350, 68, 1250, 728}},
        // A monitor left of the primary one, with a taskbar on top.
        {{-1920, 40, 0, 1080}, 96, {-1260, 160, -660, 600}},
        // Smaller than the window: it takes the whole work area.
        {{100, 50, 500, 350}, 96, {100, 50, 500, 350}},
    };
    for (const Case& c : cases) {
        const RECT r = SearchWindowRect(c.work, c.dpi);
        EXPECT_EQ(r.left, c.expected.left) << c.dpi;
        EXPECT_EQ(r.top, c.expected.top) << c.dpi;
        EXPECT_EQ(r.right, c.expected.right) << c.dpi;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.dpi;
    }
}

TEST(SearchLayout, TheBoxTopTheFooterBottomAndTheListBetweenAtAnySize) {
    for (const int dpi : {96, 120, 144, 192}) {
        for (const SIZE size : {SIZE{1200, 880}, SIZE{600, 440}, SIZE{320, 200}, SIZE{40, 30}}) {
            const int line = MulDiv(16, dpi, 96);
            const SearchLayout l = LayoutSearchWindow(size.cx, size.cy, dpi, line);
            EXPECT_LE(l.box.top, l.edit.top);
            EXPECT_GE(l.edit.bottom - l.edit.top, line) << "the edit holds a line";
            EXPECT_LE(l.edit.bottom, l.box.bottom);
            EXPECT_GE(l.list.top, l.box.bottom);
            EXPECT_LE(l.list.top, l.list.bottom);
            EXPECT_LE(l.list.bottom, l.footer.top);
            EXPECT_GE(l.edit.right, l.edit.left);
            if (size.cy >= SearchWindowMinimum(dpi).cy) {
                EXPECT_EQ(l.footer.bottom, size.cy);
                EXPECT_GT(l.list.bottom - l.list.top, 3 * line) << "room for rows at " << dpi;
            }
        }
    }
    const SIZE minimum = SearchWindowMinimum(144);
    EXPECT_EQ(minimum.cx, 480);
    EXPECT_EQ(minimum.cy, 300);
}
