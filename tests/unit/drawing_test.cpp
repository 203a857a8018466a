/*
 * Tests the drawing helpers at three levels: plain arithmetic for blending and scroll thumbs, the
 * cached fonts for each DPI, and real GDI output read back pixel by pixel from a bitmap in memory.
 * The thumb's position and the drag calculation must agree on the thumb's length, because that
 * length decides how much free travel the track has.
 */
#include "draw/Drawing.h"
#include "draw/FontSet.h"

#include <gtest/gtest.h>

TEST(BlendColor, RoundsEachChannelTowardTheTarget) {
    // The weight runs from 0 to 255, so 51 is a fifth of the way. Red goes from 51 by 204 / 5 =
    // 40.8 to 91.8, rounded to 92; blue reaches 121.4 and becomes 121.
    EXPECT_EQ(BlendColor(RGB(51, 50, 88), RGB(255, 255, 255), 51), RGB(92, 91, 121));
    EXPECT_EQ(BlendColor(RGB(51, 50, 88), RGB(0, 0, 0), 34), RGB(44, 43, 76));
    EXPECT_EQ(BlendColor(RGB(10, 20, 30), RGB(200, 100, 0), 0), RGB(10, 20, 30));
    EXPECT_EQ(BlendColor(RGB(10, 20, 30), RGB(200, 100, 0), 255), RGB(200, 100, 0));
    // Steps of 17 land exactly on 255. Blending a colour with itself must not drift by one through
    // rounding at any of these weights.
    for (int t = 0; t <= 255; t += 17) {
        EXPECT_EQ(BlendColor(RGB(64, 32, 48), RGB(64, 32, 48), t), RGB(64, 32, 48));
    }
}

namespace {
// A track 100 px long from 50 to 150, so pixel results can be read as percentages.
ScrollGeometry Track100(double total, double page, double position) {
    ScrollGeometry g;
    g.track = RECT{10, 50, 20, 150};
    g.total = total;
    g.page = page;
    g.position = position;
    return g;
}
} // namespace

TEST(ScrollThumb, LengthAndTravel) {
    // A page of 50 in 1000 would give a 5-px thumb, so the 24-px minimum applies and the lowest
    // top is 126. Positions outside the range are held at its ends. For 200 and 100 the thumb is
    // 50 px with 50 px of travel; position 50 is half of the range of 100, so the top is 50 + 25.
    struct Case {
        double total, page, position;
        LONG top, bottom;
    } cases[] = {
        {10, 40, 0, 50, 150},      // not live: still a full-length thumb
        {1000, 50, 950, 126, 150}, // minimum length, at the bottom
        {1000, 50, 2000, 126, 150}, {1000, 50, -5, 50, 74},
        {200, 100, 50, 75, 125}, // proportional half, half way
        {0, 0, 0, 50, 150},
    };
    for (const Case& c : cases) {
        const RECT r = ThumbRect(Track100(c.total, c.page, c.position), 96);
        EXPECT_EQ(r.top, c.top) << c.total << "/" << c.page << "@" << c.position;
        EXPECT_EQ(r.bottom, c.bottom) << c.total << "/" << c.page << "@" << c.position;
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.right, 20);
    }
    // The minimum scales with the DPI: 36 px at 144.
    const RECT hi = ThumbRect(Track100(1000, 50, 0), 144);
    EXPECT_EQ(hi.bottom - hi.top, 36);
    EXPECT_FALSE(IsScrollLive(Track100(10, 40, 0)));
    EXPECT_TRUE(IsScrollLive(Track100(1000, 50, 0)));
    ScrollGeometry flat = Track100(1000, 50, 0);
    // A track of only 8 px is not live even though the content is longer than the page.
    flat.track.bottom = flat.track.top + 8;
    EXPECT_FALSE(IsScrollLive(flat));
}

TEST(ScrollThumb, DragDeltaMapsFreeTravelToTheScrollRange) {
    // 100-px track, 24-px thumb: 76 px of travel for 950 units.
    EXPECT_DOUBLE_EQ(ThumbDragDelta(Track100(1000, 50, 0), 76, 96), 950.0);
    EXPECT_DOUBLE_EQ(ThumbDragDelta(Track100(1000, 50, 0), -38, 96), -475.0);
    // A thumb that fills the track has no travel.
    EXPECT_EQ(ThumbDragDelta(Track100(10, 40, 0), 30, 96), 0.0);
    EXPECT_EQ(ThumbDragDelta(Track100(100, 100, 0), 30, 96), 0.0);
}

TEST(FontSet, CachedPerDpiWithScaledHeights) {
    const FontSet& a = FontSetForDpi(96);
    const FontSet& b = FontSetForDpi(96);
    // The same address at each call means that no new GDI fonts are made for a DPI already in use.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.titleFont, b.titleFont);
    // The set for 96 DPI is used again further down, so adding this one must not move or release
    // it.
    const FontSet& hi = FontSetForDpi(144);
    EXPECT_NE(hi.titleFont, a.titleFont);
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(hi.titleFont, sizeof(font), &font), static_cast<int>(sizeof(font)));
    // A negative height asks GDI for the height of the characters rather than of the line cell.
    EXPECT_EQ(font.lfHeight, -20);
    EXPECT_STREQ(font.lfFaceName, L"Yu Gothic UI");
    EXPECT_GT(a.labelLineHeight, 0);
}

// Rectangles follow the GDI rule that the right and bottom edges are outside: a fill to 30 paints
// pixel 29 and leaves 30 alone.
TEST(Drawing, FillsCoverExactlyTheRectangle) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that could not store the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRectOpaque(dc, RECT{0, 0, 40, 40}, RGB(0, 0, 0));
    FillRoundRect(dc, RECT{10, 10, 30, 30}, 0, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 29, 29), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 30, 30), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 10), RGB(0, 0, 0));
    // The 1-px outline lies within the rectangle: columns 0 and 39 are painted, column 1 is not.
    StrokeRoundRect(dc, RECT{0, 0, 40, 40}, 0, 1, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 20), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 39, 20), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 1, 20), RGB(0, 0, 0));
    EXPECT_TRUE(PointInRect(RECT{0, 0, 10, 10}, 0, 9));
    EXPECT_FALSE(PointInRect(RECT{0, 0, 10, 10}, 10, 5));
    // The bitmap has to be selected out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}
