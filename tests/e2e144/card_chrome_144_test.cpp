// The title bar of a card in a prefix whose system DPI is 144: every length scales by 1.5.
#include "card_layout.h"
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
constexpr int kDpi = 144;
constexpr COLORREF kBase = RGB(51, 50, 88);
constexpr COLORREF kHover = RGB(92, 91, 121);
constexpr COLORREF kFilterRow = RGB(44, 43, 76);
constexpr COLORREF kFilterLine = RGB(78, 77, 110);
} // namespace

TEST(CardChrome144, HitTestAndButtonsScale) {
    ASSERT_EQ(GetDpiForSystem(), 144u) << "this suite runs in the 144-DPI prefix";
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    struct Case {
        int dx, dy; // from the top-left corner; negative dx from the right edge
        LRESULT expected;
    } cases[] = {
        {30, 7, HTTOP},
        {30, 8, HTCAPTION},
        {11, 300, HTLEFT},
        {12, 300, HTCLIENT},
        {200, 59, HTCAPTION},
        {200, 60, HTCLIENT},
        {-12, 300, HTRIGHT},
        {-13, 300, HTCLIENT},
        // Button 0 starts 6 + 5 x 54 px from the right edge; buttons span y 6 .. 54.
        {-277, 30, HTCAPTION},
        {-276, 30, HTCLIENT},
        {-100, 53, HTCLIENT},
        {-100, 54, HTCAPTION},
        {-13, 30, HTCLIENT},
        {-12, 30, HTRIGHT},
    };
    for (const Case& c : cases) {
        const int x = c.dx >= 0 ? r.left + c.dx : r.right + c.dx;
        EXPECT_EQ(NcHitTestAt(card, x, r.top + c.dy), c.expected) << c.dx << "," << c.dy;
    }

    // Hovering button 2 lights a 54 x 48 rounded rectangle.
    const RECT b2 = CardButtonRect(card, 2, kDpi);
    ASSERT_EQ(b2.right - b2.left, 54);
    ASSERT_EQ(b2.bottom - b2.top, 48);
    const POINT c = CenterOf(b2);
    MouseMoveTo(c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(b2.left + 8, b2.top + 24) == kHover; }));
    EXPECT_EQ(ScreenPixel(b2.right - 8, b2.bottom - 3), kHover);
    EXPECT_EQ(ScreenPixel(b2.left, b2.top), kBase); // rounded corner
    EXPECT_EQ(ScreenPixel(b2.left + 8, b2.top - 1), kBase);
    EXPECT_EQ(ScreenPixel(b2.left - 1, b2.top + 24), kBase);
    // Not checked: the row below and the column right of the button. Wine's RoundRect with a null pen
    // fills one pixel more there than Windows does.
}

TEST(CardChrome144, TheTitleBarIs60PixelsHighAboveTheFilterRow) {
    ASSERT_EQ(GetDpiForSystem(), 144u);
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND first = sorvin.Cards().front();
    // Add a text card: its filter row (42 px, darker, with a lighter bottom line) starts where the bar ends.
    ClickAt(CenterOf(CardButtonRect(first, 0, kDpi)));
    const HWND menu = WaitForMenu(sorvin.Id());
    ASSERT_NE(menu, nullptr);
    const RECT m = WindowRectOf(menu);
    MouseClick((m.left + m.right) / 2, m.top + (m.bottom - m.top) * 3 / 4);
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 2; }));
    HWND text = nullptr;
    for (HWND w : sorvin.Cards()) {
        if (w != first) {
            text = w;
        }
    }
    const RECT r = WindowRectOf(text);
    MouseMoveTo(r.right + 20, r.bottom + 20);
    const int x = r.left + 4;
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(x, r.top + 61) == kFilterRow; }));
    EXPECT_EQ(ScreenPixel(x, r.top + 59), kBase);
    EXPECT_EQ(ScreenPixel(x, r.top + 60), kFilterRow);
    EXPECT_EQ(ScreenPixel(x, r.top + 100), kFilterRow);
    EXPECT_EQ(ScreenPixel(x, r.top + 101), kFilterLine);
    EXPECT_EQ(ScreenPixel(x, r.top + 102), kBase);
}
