#include "card/Placement.h"

#include <gtest/gtest.h>

namespace {
MonitorData Monitor(RECT bounds, RECT work, UINT dpi, bool primary) {
    MonitorData m;
    m.bounds = bounds;
    m.work = work;
    m.dpi = dpi;
    m.primary = primary;
    return m;
}

const std::vector<MonitorData> kSingle = {Monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true)};

CardRecord At(double left, double top, double width = 520, double height = 600) {
    CardRecord r;
    r.hasPosition = true;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    return r;
}

void ExpectRect(const RECT& actual, LONG x, LONG y, LONG w, LONG h) {
    EXPECT_EQ(actual.left, x);
    EXPECT_EQ(actual.top, y);
    EXPECT_EQ(actual.right - actual.left, w);
    EXPECT_EQ(actual.bottom - actual.top, h);
}
} // namespace

TEST(Placement, WithoutPositionCentresInThePrimaryWorkArea) {
    CardRecord r;
    ExpectRect(PlaceCardWindow(r, 96, kSingle), (1920 - 520) / 2, (1040 - 600) / 2, 520, 600);
    // The system DPI scales the size; the primary is not necessarily the first monitor.
    const std::vector<MonitorData> two = {Monitor({-1600, 0, 0, 900}, {-1600, 0, 0, 860}, 96, false),
                                          Monitor({0, 0, 3000, 2000}, {0, 40, 3000, 2000}, 144, true)};
    ExpectRect(PlaceCardWindow(r, 144, two), (3000 - 780) / 2, (40 + 2000 - 900) / 2, 780, 900);
    // Larger than the work area: its top left, never above or left of it, and the size is kept.
    r.width = 16384;
    r.height = 700;
    ExpectRect(PlaceCardWindow(r, 96, kSingle), 0, (1040 - 700) / 2, 16384, 700);
    r.width = 800;
    r.height = 16384;
    ExpectRect(PlaceCardWindow(r, 144, two), (3000 - 1200) / 2, 40, 1200, 24576);
}

TEST(Placement, UnreachableCardsArePulledInKeepingTheirSize) {
    ExpectRect(PlaceCardWindow(At(-2000, 100), 96, kSingle), 0, 100, 520, 600);
    // Right edge 30 px inside the left edge of the work area (margin 40): moved.
    ExpectRect(PlaceCardWindow(At(-490, 100), 96, kSingle), 0, 100, 520, 600);
    // Right edge 50 px inside: reachable, stays overhanging.
    ExpectRect(PlaceCardWindow(At(-470, 100), 96, kSingle), -470, 100, 520, 600);
    // Off the bottom and right: clamped to the far edges.
    ExpectRect(PlaceCardWindow(At(1900, 1020), 96, kSingle), 1920 - 520, 1040 - 600, 520, 600);
    // Above the top by more than the margin.
    ExpectRect(PlaceCardWindow(At(100, -45), 96, kSingle), 100, 0, 520, 600);
    ExpectRect(PlaceCardWindow(At(100, -35), 96, kSingle), 100, -35, 520, 600);
}

TEST(Placement, ClampingNeverShrinksAWideCard) {
    const std::vector<MonitorData> narrow = {Monitor({0, 0, 150, 400}, {0, 0, 150, 400}, 96, true)};
    // max(work.left, work.right - w) keeps the left edge in view instead of shrinking.
    ExpectRect(PlaceCardWindow(At(500, 10, 200, 300), 96, narrow), 0, 10, 200, 300);
}

TEST(Placement, StoredGeometryIsScaledByTheMonitorDpi) {
    const std::vector<MonitorData> hidpi = {Monitor({0, 0, 2880, 1620}, {0, 0, 2880, 1560}, 144, true)};
    ExpectRect(PlaceCardWindow(At(100, 80, 520, 600), 144, hidpi), 150, 120, 780, 900);
    // Truncation toward zero, in double precision.
    ExpectRect(PlaceCardWindow(At(100.9, 80.5, 333.3, 444.4), 144, hidpi), 151, 120, 499, 666);
}

TEST(Placement, NearestMonitorRules) {
    const std::vector<MonitorData> two = {Monitor({0, 0, 1000, 800}, {0, 0, 1000, 760}, 96, true),
                                          Monitor({1000, 0, 2000, 800}, {1000, 0, 2000, 800}, 144, false)};
    EXPECT_EQ(MonitorNearestPoint(two, POINT{1500, 10}), 1);
    EXPECT_EQ(MonitorNearestPoint(two, POINT{-50, 10}), 0);
    EXPECT_EQ(MonitorNearestRect(two, RECT{900, 0, 1200, 100}), 1);
    EXPECT_EQ(MonitorNearestRect(two, RECT{3000, 0, 3100, 100}), 1);
    // A card on the second monitor takes that monitor's DPI and work area.
    ExpectRect(PlaceCardWindow(At(1100, 10, 320, 200), 96, two), 1100 * 144 / 96, 10 * 144 / 96, 480, 300);
}

TEST(Placement, StoringGeometryKeepsTinySizesOutButAlwaysMoves) {
    CardRecord r;
    StoreWindowRect(r, RECT{150, 300, 150 + 780, 300 + 900}, 144);
    EXPECT_TRUE(r.hasPosition);
    EXPECT_DOUBLE_EQ(r.left, 100);
    EXPECT_DOUBLE_EQ(r.top, 200);
    EXPECT_DOUBLE_EQ(r.width, 520);
    EXPECT_DOUBLE_EQ(r.height, 600);
    // 100 x 80 in 96-DPI units (150 x 120 at 144) are not card sizes; the position still follows.
    StoreWindowRect(r, RECT{-15, 3, -15 + 150, 3 + 120}, 144);
    EXPECT_DOUBLE_EQ(r.left, -10);
    EXPECT_DOUBLE_EQ(r.top, 2);
    EXPECT_DOUBLE_EQ(r.width, 520);
    EXPECT_DOUBLE_EQ(r.height, 600);
    StoreWindowRect(r, RECT{0, 0, 101, 81}, 96);
    EXPECT_DOUBLE_EQ(r.width, 101);
    EXPECT_DOUBLE_EQ(r.height, 81);
    // Nothing is rounded, and a DPI of 0 counts as unscaled.
    StoreWindowRect(r, RECT{1, 1, 1 + 333, 1 + 333}, 0);
    EXPECT_DOUBLE_EQ(r.width, 333);
    StoreWindowRect(r, RECT{0, 0, 500, 500}, 120);
    EXPECT_DOUBLE_EQ(r.width, 400);
    StoreWindowRect(r, RECT{1, 0, 501, 500}, 144);
    EXPECT_DOUBLE_EQ(r.left, 96.0 / 144);
}
