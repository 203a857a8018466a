// The window list in a prefix whose system DPI is 144: its size, minimum and margins scale by 1.5.
#include "e2e.h"

#include "resource.h"

#include <gtest/gtest.h>

using namespace e2e;

// Opens the window list with --show-windows, then checks its size and centring in the work area,
// the size and margins of its close button, and the smallest size it lets itself be given.
TEST(WindowList144, SizeMinimumAndMarginsScale) {
    ASSERT_EQ(GetDpiForSystem(), 144u) << "this suite runs in the 144-DPI prefix";
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"--show-windows"));
    const HWND dialog = WaitForWindow(sorvin.Id(), L"#32770", L"Sorvin — ウィンドウ");
    ASSERT_NE(dialog, nullptr);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = WindowRectOf(dialog);
    EXPECT_EQ(r.right - r.left, 540);
    EXPECT_EQ(r.bottom - r.top, 480);
    // Half of what the dialog leaves free goes to each side: a work area from 0 to 1920 gives
    // (1920 - 540) / 2 = 690.
    EXPECT_EQ(r.left, (work.left + work.right - 540) / 2);
    EXPECT_EQ(r.top, (work.top + work.bottom - 480) / 2);

    RECT client{};
    GetClientRect(dialog, &client);
    RECT close = WindowRectOf(GetDlgItem(dialog, IDCANCEL));
    // The RECT is converted as two points from screen to client coordinates, so it can be compared
    // with the client rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&close), 2);
    EXPECT_EQ(close.right, client.right - 18);
    EXPECT_EQ(close.bottom, client.bottom - 18);
    EXPECT_EQ(close.right - close.left, 132);
    EXPECT_EQ(close.bottom - close.top, 42);

    SetWindowPos(dialog, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitUntil([&] {
        const RECT now = WindowRectOf(dialog);
        return now.right - now.left == 450 && now.bottom - now.top == 360;
    }));
}
