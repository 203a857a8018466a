// Renaming a card in place through real input: a double click on the title bar opens the box.
#include "card_layout.h"
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
struct RenameCase {
    const wchar_t* typed;
    const wchar_t* caption;
};
} // namespace

TEST(CardRename, CommitsTrimmedTextAndFallsBackToTheDefaultTitle) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    EXPECT_EQ(WindowText(card), L"Sorvin - New card");
    const RenameCase cases[] = {
        {L"  Plans  ", L"Sorvin - Plans"},
        {L"A & B", L"Sorvin - A & B"},
        {L"   ", L"Sorvin - New card"},
        {L"日本語のメモ", L"Sorvin - 日本語のメモ"},
    };
    for (const RenameCase& c : cases) {
        const HWND box = OpenRenameBox(card);
        ASSERT_NE(box, nullptr) << "no rename box";
        // While the box is open the title bar is client area: the card cannot be dragged by it.
        const POINT gap = CardTitleGap(card);
        EXPECT_EQ(NcHitTestAt(card, gap.x, gap.y), HTCLIENT);
        TypeText(c.typed); // the whole old title is selected, so typing replaces it
        KeyPress(VK_RETURN);
        ASSERT_TRUE(RenameBoxClosed(card));
        EXPECT_EQ(WindowText(card), c.caption) << c.typed;
        EXPECT_EQ(NcHitTestAt(card, gap.x, gap.y), HTCAPTION);
    }
}

TEST(CardRename, EscapeRestoresThePreviousTitle) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    HWND box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    TypeText(L"Kept");
    KeyPress(VK_RETURN);
    ASSERT_TRUE(RenameBoxClosed(card));
    box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    TypeText(L"Thrown away");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(box) == L"Thrown away"; }));
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(RenameBoxClosed(card));
    EXPECT_EQ(WindowText(card), L"Sorvin - Kept");
}

TEST(CardRename, ClickingElsewhereCommits) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const HWND box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    TypeText(L"Elsewhere");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(box) == L"Elsewhere"; }));
    // Another window takes the focus: the box loses it and commits.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                       nullptr, nullptr, nullptr);
    MouseClick(100, 100);
    PumpMessagesFor(50ms);
    EXPECT_TRUE(RenameBoxClosed(card));
    EXPECT_EQ(WindowText(card), L"Sorvin - Elsewhere");
    DestroyWindow(other);
}
