// Card windows in a prefix whose system DPI is 144.
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

// Starts the program on a fresh temporary folder, measures its first card, then asks for a 100 x
// 100 window and expects the card to stop at its minimum size.
TEST(CardWindow144, DefaultCardAndMinimumSizeScaleWithTheDpi) {
    ASSERT_EQ(GetDpiForSystem(), 144u) << "this suite runs in the 144-DPI prefix";
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    // 780 x 900 is 520 x 600 at 96 DPI times 144 / 96 = 1.5.
    EXPECT_EQ(r.right - r.left, 780);
    EXPECT_EQ(r.bottom - r.top, 900);
    SetWindowPos(card, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_TRUE(WaitUntil([&] {
        const RECT now = WindowRectOf(card);
        return now.right - now.left == 480 && now.bottom - now.top == 300;
    })) << "minimum tracking size at 144 DPI is 480 x 300";
}
