// The window list seen from outside: how it is opened, what it lists, and how it shows and
// deletes cards.
#include "e2e.h"

#include "resource.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
const std::wstring kWindowListTitle = L"Sorvin — ウィンドウ";

HWND WaitForWindowList(Sorvin& sorvin) {
    return WaitForWindow(sorvin.Id(), L"#32770", kWindowListTitle);
}

HWND OpenWindowList(Sorvin& sorvin) {
    if (sorvin.RunSecond(L"--show-windows") != 0) {
        return nullptr;
    }
    return WaitForWindowList(sorvin);
}

HWND ListOf(HWND dialog) {
    return GetDlgItem(dialog, IDC_WINDOWLIST_LIST);
}

void ClickButton(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
} // namespace

TEST(WindowList, FirstStartWithShowWindowsOpensItCentredAfterTheCards) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"--show-windows"));
    const HWND dialog = WaitForWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetForegroundWindow(), dialog);
    EXPECT_EQ(ListBoxTexts(ListOf(dialog)), std::vector<std::wstring>{L"New card"});
    EXPECT_EQ(ListBoxSelection(ListOf(dialog)), -1);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_LABEL)),
              L"一覧からウィンドウを選択します。ダブルクリックで表示、削除は選択後にボタン。");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_SHOW)), L"表示");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_DELETE)), L"ウィンドウを削除");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), L"閉じる");

    // 360 × 320 at 96 DPI, in the middle of the work area under the pointer.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = WindowRectOf(dialog);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 320);
    EXPECT_EQ(r.left, (work.left + work.right - 360) / 2);
    EXPECT_EQ(r.top, (work.top + work.bottom - 320) / 2);
    EXPECT_NE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
}

TEST(WindowList, SecondStartWithShowWindowsOpensIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    EXPECT_EQ(sorvin.RunSecond(L" --SHOW-WINDOWS "), 0);
    EXPECT_NE(WaitForWindowList(sorvin), nullptr);
}

TEST(WindowList, ActivationWithEveryCardHiddenOpensIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    PostMessageW(card, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(card); }));
    EXPECT_EQ(sorvin.RunSecond(L""), 0);
    const HWND dialog = WaitForWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ListBoxTexts(ListOf(dialog)), std::vector<std::wstring>{L"New card（非表示）"});
    EXPECT_FALSE(IsWindowVisible(card));
}

TEST(WindowList, EscapeAndTheCloseButtonCloseIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
    // The message loop lends the dialog its keyboard handling.
    KeyPress(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

    dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(WindowList, AMinimisedListIsRestoredWithoutRefilling) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    // A refill would replace this entry's data with its card again.
    constexpr LPARAM kMarker = 0x5A5A;
    ASSERT_TRUE(Send(list, LB_SETITEMDATA, 0, kMarker).has_value());
    ShowWindowAsync(dialog, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(dialog) != FALSE; }));

    EXPECT_EQ(OpenWindowList(sorvin), dialog);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(dialog) && IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
    EXPECT_EQ(Send(list, LB_GETITEMDATA, 0), kMarker);
    EXPECT_EQ(sorvin.Windows(L"#32770").size(), 1u);
}

TEST(WindowList, CannotShrinkBelowItsMinimumAndKeepsItsLayout) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    SetWindowPos(dialog, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    const bool clamped = WaitUntil([&] {
        const RECT r = WindowRectOf(dialog);
        return r.right - r.left == 300 && r.bottom - r.top == 240;
    });
    EXPECT_TRUE(clamped);

    SetWindowPos(dialog, nullptr, 0, 0, 500, 450, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // The controls follow the client area: close button 12 pixels from the bottom right corner,
    // the list below the label and above the buttons.
    const auto clientRectOf = [&](int id) {
        RECT r = WindowRectOf(GetDlgItem(dialog, id));
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    EXPECT_TRUE(WaitUntil([&] {
        RECT client{};
        GetClientRect(dialog, &client);
        const RECT close = clientRectOf(IDCANCEL);
        return close.right == client.right - 12 && close.bottom == client.bottom - 12;
    }));
    const RECT label = clientRectOf(IDC_WINDOWLIST_LABEL);
    const RECT list = clientRectOf(IDC_WINDOWLIST_LIST);
    const RECT show = clientRectOf(IDC_WINDOWLIST_SHOW);
    const RECT remove = clientRectOf(IDC_WINDOWLIST_DELETE);
    const RECT close = clientRectOf(IDCANCEL);
    EXPECT_EQ(list.top, label.bottom + 4);
    EXPECT_EQ(list.bottom, show.top - 8);
    EXPECT_EQ(remove.right, close.right);
    EXPECT_EQ(remove.bottom, close.top - 12);
    EXPECT_EQ(show.right, remove.left - 8);
}
