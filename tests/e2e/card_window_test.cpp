// Card windows seen from outside the process: class, size limits, hiding and pinned z-order.
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

TEST(CardWindow, DefaultCardIsCentredAtItsDefaultSize) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const RECT r = WindowRectOf(sorvin.Cards().front());
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 600);
    // The work area leaves out the taskbar, and its origin need not be zero, so both edges enter
    // the sum: a work area from 0 to 1920 across gives a left edge of (0 + 1920 - 520) / 2 = 700.
    EXPECT_EQ(r.left, (work.left + work.right - 520) / 2);
    EXPECT_EQ(r.top, (work.top + work.bottom - 600) / 2);
}

TEST(CardWindow, MinimumTrackingSizeAt96Dpi) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    // A sizing request below the minimum lands exactly on the minimum tracking size.
    SetWindowPos(card, nullptr, 0, 0, 50, 40, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_TRUE(WaitUntil([&] {
        const RECT r = WindowRectOf(card);
        return r.right - r.left == 320 && r.bottom - r.top == 200;
    }));
}

TEST(CardWindow, CloseHidesTheCardAndNeverDeletesIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    PostMessageW(card, WM_CLOSE, 0, 0);
    // The close is only posted, so the checks below mean something only once the card has been
    // hidden; before that they would pass with the message still unhandled.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(card); }));
    EXPECT_TRUE(IsWindow(card));
    // The hidden card must still be counted here, so false has to let invisible windows through.
    EXPECT_EQ(sorvin.Windows(L"SorvinCardWindow", false).size(), 1u);
    EXPECT_TRUE(sorvin.process().Running());
}
