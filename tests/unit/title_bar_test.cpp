/*
 * Checks where the parts of a card's title bar lie and what a point on the card hits, purely from
 * width, height, DPI and a few flags, with no window created. The rectangles come first, and the
 * point tests then probe the same edges from both sides. Most numbers belong to a card 520 px wide
 * at 96 DPI or to the same card at 144 DPI, 780 px wide. Right and bottom edges lie outside a
 * rectangle, as usual for a RECT.
 */
#include "face/TitleBar.h"

#include <gtest/gtest.h>

namespace {
// Width over height, so a logo's width is its height times this. The tests pass 0 for a card
// without a logo.
constexpr double kLogoAspect = 110.0 / 204.0; // the delivered artwork

// A failure is reported at a line in this helper, so the text in what is needed to tell which
// rectangle was wrong.
void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom, const char* what) {
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right, right) << what;
    EXPECT_EQ(r.bottom, bottom) << what;
}
} // namespace

TEST(TitleBar, GeometryAt96Dpi) {
    EXPECT_EQ(TitleBarHeight(96), 40);
    // Button 4 ends 4 px from the right edge; each button is 36 x 32, centred in the bar.
    ExpectRect(TitleButtonRectFor(520, 96, 4), 480, 4, 516, 36, "button 4");
    // Five buttons of 36 px and the 4 px margin: 520 - (4 + 5 * 36) = 336.
    ExpectRect(TitleButtonRectFor(520, 96, 0), 336, 4, 372, 36, "button 0");
    // An 18 px high logo keeps the artwork's aspect: trunc(18 * 0.539 + 0.5) = 10 wide.
    ExpectRect(LogoRectFor(96, kLogoAspect), 12, 11, 22, 29, "logo");
    // The title keeps 8 px from its neighbours: it starts at 22 + 8 = 30 after the logo and ends
    // at 336 - 8 = 328 before button 0.
    ExpectRect(TitleTextRectFor(520, 96, kLogoAspect), 30, 0, 328, 40, "title");
    ExpectRect(FilterRowRectFor(520, 96), 0, 40, 520, 68, "filter row");
    ExpectRect(SearchGlyphRectFor(520, 96), 8, 40, 28, 68, "search glyph");
}

TEST(TitleBar, GeometryAt144Dpi) {
    EXPECT_EQ(TitleBarHeight(144), 60);
    const RECT b = TitleButtonRectFor(780, 144, 2);
    EXPECT_EQ(b.right - b.left, 54);
    EXPECT_EQ(b.bottom - b.top, 48);
    // Each constant is scaled on its own: 780 - (6 + 3 * 54).
    ExpectRect(b, 612, 6, 666, 54, "button 2");
    ExpectRect(TitleButtonRectFor(780, 144, 4), 720, 6, 774, 54, "button 4");
    // The logo is 27 px high, and trunc(27 * 0.539 + 0.5) = 15 wide. Centring it leaves (60 - 27)
    // / 2 = 16.5, which is cut to 16.
    ExpectRect(LogoRectFor(144, kLogoAspect), 18, 16, 33, 43, "logo");
    // The 8 px gaps become 12: 33 + 12 = 45 on the left, and button 0 at 504 - 12 = 492 on the
    // right.
    ExpectRect(TitleTextRectFor(780, 144, kLogoAspect), 45, 0, 492, 60, "title");
    ExpectRect(FilterRowRectFor(780, 144), 0, 60, 780, 102, "filter row");
}

// An aspect of 0 gives an empty rectangle at the left margin. The gap after the logo is dropped
// too, otherwise the title would start at 20 instead of 12.
TEST(TitleBar, WithoutLogoTheTitleStartsAt12) {
    ExpectRect(LogoRectFor(96, 0), 12, 0, 12, 0, "empty logo");
    EXPECT_EQ(TitleTextRectFor(520, 96, 0).left, 12);
    EXPECT_EQ(TitleTextRectFor(780, 144, 0).left, 18);
}

// Buttons touch without a gap, so x = 371 is the last column of button 0 and x = 372 the first of
// button 1. Points beside, above or below the row give -1.
TEST(TitleBar, ButtonUnderPoint) {
    struct Case {
        int x, y;
        UINT dpi;
        int expected;
    } cases[] = {
        {336, 4, 96, 0},
        {371, 35, 96, 0},
        {372, 20, 96, 1},
        {515, 20, 96, 4},
        {516, 20, 96, -1},
        {335, 20, 96, -1},
        {400, 3, 96, -1},
        {400, 36, 96, -1},
        {400, 40, 96, -1},
        // 144 DPI on a 780 px card: button 0 spans 504..558 and 6..54.
        {504, 6, 144, 0},
        {503, 6, 144, -1},
        {557, 53, 144, 0},
        {557, 54, 144, -1},
        {773, 30, 144, 4},
    };
    for (const Case& c : cases) {
        const int width = c.dpi == 96 ? 520 : 780;
        EXPECT_EQ(TitleButtonAt(width, c.dpi, c.x, c.y), c.expected) << c.x << "," << c.y << " @" << c.dpi;
    }
}

// The rules apply in order: pinned wins over everything, then the resize edges, then renaming,
// then the buttons and the caption. For example (515, 20) lies inside button 4, which spans
// 480..516, but the right edge starts at 520 - 8 = 512 and takes it.
TEST(TitleBar, HitTestTable) {
    struct Case {
        int x, y;
        bool pinned, renaming;
        int expected;
    } cases[] = {
        // Corners: the top ones are 8 wide and 5 high, the bottom ones 8 x 8.
        {0, 0, false, false, HTTOPLEFT},
        {7, 4, false, false, HTTOPLEFT},
        {8, 4, false, false, HTTOP},
        {7, 5, false, false, HTLEFT},
        {512, 4, false, false, HTTOPRIGHT},
        {511, 4, false, false, HTTOP},
        {0, 592, false, false, HTBOTTOMLEFT},
        {7, 599, false, false, HTBOTTOMLEFT},
        {8, 592, false, false, HTBOTTOM},
        {519, 599, false, false, HTBOTTOMRIGHT},
        {512, 592, false, false, HTBOTTOMRIGHT},
        // Edges: the top is 5 px thick, the others 8.
        {20, 4, false, false, HTTOP},
        {20, 6, false, false, HTCAPTION},
        {20, 5, false, false, HTCAPTION},
        {519, 300, false, false, HTRIGHT},
        {511, 300, false, false, HTCLIENT},
        {300, 591, false, false, HTCLIENT},
        {300, 592, false, false, HTBOTTOM},
        // Title bar: caption except over the buttons; the resize edge beats button 4.
        {200, 20, false, false, HTCAPTION},
        {336, 20, false, false, HTCLIENT},
        {515, 20, false, false, HTRIGHT},
        {200, 39, false, false, HTCAPTION},
        {200, 40, false, false, HTCLIENT},
        // While renaming the title bar is client area; the edges still resize.
        {200, 20, false, true, HTCLIENT},
        {20, 2, false, true, HTTOP},
        // Pinned: client area everywhere, even at the very edge.
        {0, 0, true, false, HTCLIENT},
        {519, 599, true, false, HTCLIENT},
        {200, 20, true, false, HTCLIENT},
        {0, 300, true, false, HTCLIENT},
    };
    for (const Case& c : cases) {
        // A fresh query for each case keeps flags from carrying over to the next one.
        CardHitQuery q;
        q.x = c.x;
        q.y = c.y;
        q.width = 520;
        q.height = 600;
        q.dpi = 96;
        q.pinned = c.pinned;
        q.renaming = c.renaming;
        EXPECT_EQ(CardHitTest(q), c.expected)
            << c.x << "," << c.y << (c.pinned ? " pinned" : "") << (c.renaming ? " renaming" : "");
    }
}

TEST(TitleBar, HitTestScalesTheEdgesAt144Dpi) {
    CardHitQuery q;
    q.width = 780;
    q.height = 900;
    q.dpi = 144;
    // Changes only the point in the shared query; the flags keep their defaults, which must mean
    // neither pinned nor renaming for these results.
    const auto at = [&q](int x, int y) {
        q.x = x;
        q.y = y;
        return CardHitTest(q);
    };
    // The points are picked to fail if an edge stayed unscaled: y = 6 would already be caption
    // with a 5 px edge, and x = 11 below would be client area with an 8 px one.
    EXPECT_EQ(at(30, 6), HTTOP); // 5 -> 8 px
    EXPECT_EQ(at(30, 8), HTCAPTION);
    EXPECT_EQ(at(11, 300), HTLEFT); // 8 -> 12 px
    EXPECT_EQ(at(12, 300), HTCLIENT);
    EXPECT_EQ(at(30, 59), HTCAPTION);
    EXPECT_EQ(at(30, 60), HTCLIENT);
}

// The pin glyph follows the first flag and the capture glyph the second.
TEST(TitleBar, GlyphsFollowTheToggles) {
    EXPECT_EQ(static_cast<wchar_t>(TitleButtonGlyph(kPinButton, false, false)), L'\xE718');
    EXPECT_EQ(static_cast<wchar_t>(TitleButtonGlyph(kPinButton, true, false)), L'\xE77A');
    EXPECT_EQ(static_cast<wchar_t>(TitleButtonGlyph(kCaptureButton, false, false)), L'\xE7B3');
    EXPECT_EQ(static_cast<wchar_t>(TitleButtonGlyph(kCaptureButton, false, true)), L'\xED1A');
}
