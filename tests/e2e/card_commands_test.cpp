// The title-bar commands driven by real input: the add and close menus.
#include "card_layout.h"
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
// Clicks the button and waits for its popup menu.
HWND OpenButtonMenu(const Sorvin& sorvin, HWND card, int button) {
    ClickAt(CenterOf(CardButtonRect(card, button)));
    // Real input is handled in the program's own process after the click returns, so the menu is
    // waited for. The tests check the result against null before they use it.
    return WaitForMenu(sorvin.Id());
}

// Clicks the n-th of the menu's two items (1-based); they share its height evenly.
void ChooseMenuItem(HWND menu, int n) {
    const RECT m = WindowRectOf(menu);
    // Aims at the middle of the item's half. In a menu 60 px high, item 1 is clicked 60 * 1 / 4 =
    // 15 px from the top and item 2 at 60 * 3 / 4 = 45 px. A menu with another number of items
    // needs another formula.
    MouseClick((m.left + m.right) / 2, m.top + (m.bottom - m.top) * (2 * n - 1) / 4);
}

bool MenuClosed(const Sorvin& sorvin) {
    return WaitUntil([&] { return MenusOf(sorvin.Id()).empty(); });
}

// Gives the first card that is not the known one, or null. The answer is only unambiguous while
// exactly two cards are listed.
HWND OtherCard(const Sorvin& sorvin, HWND known) {
    for (HWND w : sorvin.Cards()) {
        if (w != known) {
            return w;
        }
    }
    return nullptr;
}
} // namespace

TEST(CardCommands, TheMenusOpenUnderTheirButton) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    for (int button : {0, 4}) {
        const HWND menu = OpenButtonMenu(sorvin, card, button);
        ASSERT_NE(menu, nullptr) << "button " << button;
        const RECT b = CardButtonRect(card, button);
        const RECT m = WindowRectOf(menu);
        // The menu's top-left corner must meet the button's bottom-left corner exactly, so the
        // card has to stand where the menu fits below the button without being shifted by the
        // system.
        EXPECT_EQ(m.left, b.left) << "button " << button;
        EXPECT_EQ(m.top, b.bottom) << "button " << button;
        // The menu has to be gone before the next round, whose click is meant for the other button
        // and not for an open menu.
        KeyPress(VK_ESCAPE);
        ASSERT_TRUE(MenuClosed(sorvin));
    }
    // Dismissed menus change nothing.
    EXPECT_EQ(sorvin.Windows(L"SorvinCardWindow", false).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(card));
}

TEST(CardCommands, AddCardOpensBesideItsSource) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND source = sorvin.Cards().front();
    // A known rectangle for the source, from which the positions expected below are worked out.
    ASSERT_TRUE(SetWindowPos(source, nullptr, 100, 80, 600, 500, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(WaitUntil([&] { return WindowRectOf(source).left == 100; }));
    const HWND addMenu = OpenButtonMenu(sorvin, source, 0);
    ASSERT_NE(addMenu, nullptr);
    ChooseMenuItem(addMenu, 2); // "テキストメモ用カードを追加"
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 2; }));
    const HWND added = OtherCard(sorvin, source);
    const RECT r = WindowRectOf(added);
    // Each card opens 28 px right of and below its source: 100 + 28 = 128 and 80 + 28 = 108. The
    // size is taken over unchanged.
    EXPECT_EQ(r.left, 128);
    EXPECT_EQ(r.top, 108);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 500);
    EXPECT_EQ(WindowText(added), L"Sorvin - New card");
    // The new card comes to the front, active.
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == added; }));
    // A text card has the filter row under its title bar (a rich-edit memo among its children).
    EXPECT_NE(FindWindowExW(added, nullptr, L"RichEdit50W", nullptr), nullptr);

    // A shortcut card added from the new one lands another 28 px further.
    const HWND nextAddMenu = OpenButtonMenu(sorvin, added, 0);
    ASSERT_NE(nextAddMenu, nullptr);
    ChooseMenuItem(nextAddMenu, 1); // "ショートカット用カードを追加"
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 3; }));
    // With three cards OtherCard could return either of two, so the newest is looked up by its
    // place: 128 + 28 = 156 and 108 + 28 = 136.
    bool found = false;
    for (HWND w : sorvin.Cards()) {
        const RECT c = WindowRectOf(w);
        if (c.left == 156 && c.top == 136) {
            found = true;
            // The missing rich-edit child is what tells a shortcut card from a text card here.
            EXPECT_EQ(FindWindowExW(w, nullptr, L"RichEdit50W", nullptr), nullptr);
        }
    }
    EXPECT_TRUE(found);
}

TEST(CardCommands, HideKeepsTheCardAndDeleteAsksNothing) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND first = sorvin.Cards().front();
    const HWND addMenu = OpenButtonMenu(sorvin, first, 0);
    ASSERT_NE(addMenu, nullptr);
    ChooseMenuItem(addMenu, 1);
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 2; }));
    const HWND second = OtherCard(sorvin, first);

    const HWND hideMenu = OpenButtonMenu(sorvin, second, 4);
    ASSERT_NE(hideMenu, nullptr);
    ChooseMenuItem(hideMenu, 1); // "隠す（トレイに残す）"
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(second); }));
    // Hiding must keep the window itself, not just the record. Passing false below counts windows
    // that are not visible too, so both cards are still found.
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(sorvin.Windows(L"SorvinCardWindow", false).size(), 2u);

    const HWND deleteMenu = OpenButtonMenu(sorvin, first, 4);
    ASSERT_NE(deleteMenu, nullptr);
    ChooseMenuItem(deleteMenu, 2); // "完全に削除"
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(first); }));
    // A question asked before deleting would already have failed the wait above, since nothing
    // here answers one.
    EXPECT_TRUE(DialogsOf(sorvin.Id()).empty()) << "deleting from the card's own menu asks nothing";
    EXPECT_EQ(sorvin.Windows(L"SorvinCardWindow", false).size(), 1u);
    // Only the hidden card is left now, so the program must not end with its last visible card.
    EXPECT_TRUE(sorvin.process().Running());
}
