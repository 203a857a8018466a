// A text card driven from outside with real input: the memo, its saving, its keys and menu, and
// the filter that turns it into a list of lines.
#include "text_card_e2e.h"

#include "draw/Drawing.h"

#include <gtest/gtest.h>

using namespace text_e2e;

namespace {

bool TextBecomes(HWND memo, const std::wstring& expected) {
    return WaitUntil([&] { return MemoText(memo) == expected; }, 5s);
}
} // namespace

TEST(TextCard, TypedTextIsSavedOnceAfterTypingStopsAndShowsAgainAfterRestart) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L""));
    ASSERT_TRUE(FocusMemo(s.card));
    const std::wstring path = s.sorvin.SettingsPath();
    // Nothing else may be on its way to the file when typing starts.
    FileStamp before = QuietStamp(path);

    TypeText(L"one");
    KeyPress(VK_RETURN);
    TypeText(L"two");
    ASSERT_TRUE(TextBecomes(s.card.memo, L"one\rtwo"));
    const auto typed = std::chrono::steady_clock::now();

    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(path) == before); }, 5s, 5ms));
    const auto written = std::chrono::steady_clock::now();
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(written - typed).count();
    // 500 ms until the memo reaches the record, 400 ms until the file is written; a busy machine
    // only adds to that, so the upper bound leaves room for a stall.
    EXPECT_GE(delay, 750);
    EXPECT_LE(delay, 3000);
    EXPECT_EQ(SavedText(path), std::optional<std::wstring>(L"one\r\ntwo"));

    const FileStamp saved = StampOf(path);
    Sleep(1500);
    EXPECT_TRUE(StampOf(path) == saved) << "the burst of typing was written more than once";

    ASSERT_TRUE(s.sorvin.Exit());
    Sorvin again(s.temp.path());
    ASSERT_TRUE(again.Start());
    const TextCard card = FindTextCard(again);
    ASSERT_NE(card.memo, nullptr);
    EXPECT_EQ(MemoText(card.memo), L"one\rtwo");
    EXPECT_EQ(SavedText(path), std::optional<std::wstring>(L"one\r\ntwo"));
}

TEST(TextCard, FormattingShortcutsDoNothingWhileEditingShortcutsWork) {
    TextCardSession s;
    const std::wstring text = L"alpha beta gamma";
    ASSERT_TRUE(s.Start(text));
    ASSERT_TRUE(FocusMemo(s.card));
    HWND memo = s.card.memo;
    KeyPress(VK_END, true);
    ASSERT_TRUE(WaitUntil([&] { return SelectionOf(memo) == Selection{16, 16}; }));

    // Bold, centre, line spacing and left alignment: no character, no movement, no change.
    for (WORD key : {WORD('B'), WORD('E'), WORD('1'), WORD('L')}) {
        KeyPress(key, true);
    }
    KeyPress(VK_LEFT, true); // the marker: once the caret moved, the keys before it were handled
    ASSERT_TRUE(WaitUntil([&] {
        return SelectionOf(memo) == Selection{11, 11};
    })) << "Ctrl+Left moves to the start of the last word";
    EXPECT_EQ(MemoText(memo), text);
    KeyPress(VK_LEFT, true);
    EXPECT_TRUE(WaitUntil([&] { return SelectionOf(memo) == Selection{6, 6}; }));
    KeyPress(VK_RIGHT, true);
    EXPECT_TRUE(WaitUntil([&] { return SelectionOf(memo) == Selection{11, 11}; }));

    ASSERT_TRUE(SetClipboard(L"nothing yet"));
    KeyPress('A', true);
    EXPECT_TRUE(WaitUntil([&] {
        const Selection all = SelectionOf(memo);
        return all.start == 0 && all.end >= 16;
    }));
    // The rich edit's own copy gives up when the clipboard is open elsewhere, and this test's reading of
    // it is such a moment: the key is pressed again if nothing came.
    bool copied = false;
    for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
        KeyPress('C', true);
        copied = WaitUntil([&] { return ClipboardText() == std::optional<std::wstring>(text); }, 3s, 50ms);
    }
    EXPECT_TRUE(copied);
    KeyPress('X', true);
    EXPECT_TRUE(TextBecomes(memo, L""));
    KeyPress('Z', true);
    EXPECT_TRUE(TextBecomes(memo, text));
    KeyPress('Y', true);
    EXPECT_TRUE(TextBecomes(memo, L""));
    KeyPress('V', true);
    EXPECT_TRUE(TextBecomes(memo, text));
}

TEST(TextCard, PastingFormattedTextInsertsItsPlainText) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L""));
    ASSERT_TRUE(FocusMemo(s.card));
    // The formatted forms say something else than the plain one, so the pasted text tells which was used.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Bold} rich words\\par}";
    const std::string html = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000000081\r\n"
                             "EndFragment:000000107\r\n<b>Bold</b> html words";
    ASSERT_TRUE(SetClipboard(L"plain words", {{L"Rich Text Format", rtf}, {L"HTML Format", html}}));
    KeyPress('V', true);
    EXPECT_TRUE(TextBecomes(s.card.memo, L"plain words"))
        << "memo holds: " << ::testing::PrintToString(MemoText(s.card.memo));
}

TEST(TextCard, FilterListsMatchingLinesAndCopiesThem) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"Apple\r\nbanana\r\n\r\nPINEAPPLE"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    EXPECT_TRUE(IsWindowVisible(c.memo));
    EXPECT_FALSE(IsWindowVisible(c.list));

    KeyPress('F', true);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.filter; }));
    EXPECT_EQ(SelectionOf(c.filter), (Selection{0, 0}));

    TypeText(L"APP");
    // The list shows from the first letter on; wait for the rest of the word.
    ASSERT_TRUE(WaitUntil([&] { return WindowText(c.filter) == L"APP"; }));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && !IsWindowVisible(c.memo); }));
    EXPECT_EQ(FocusOf(c.card), c.filter) << "typing leaves the focus in the filter box";
    // The first match is selected: its row is lighter than the list's background.
    const RECT list = WindowRectOf(c.list);
    const COLORREF base = RGB(51, 50, 88);
    EXPECT_TRUE(WaitUntil([&] {
        return ScreenPixel(list.left + 4, list.top + 6) == BlendColor(base, RGB(255, 255, 255), 68) &&
               ScreenPixel(list.left + 4, list.bottom - 20) == base;
    })) << std::hex
        << ScreenPixel(list.left + 4, list.top + 6);
    SaveScreenshot(s.temp.File(L"filter.bmp"), &list);

    ASSERT_TRUE(SetClipboard(L"nothing yet"));
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"Apple"); }))
        << "Enter copies the first match";

    KeyPress(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.list; }));
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"PINEAPPLE"); }));
    KeyPress(VK_UP);
    KeyPress(VK_UP);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.filter; })) << "Up on the first row";

    // Ctrl+A selects the filter text, and a new filter replaces it.
    KeyPress('A', true);
    EXPECT_TRUE(WaitUntil([&] { return SelectionOf(c.filter) == Selection{0, 3}; }));
    TypeText(L"kiwi");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(c.filter) == L"kiwi"; }));
    KeyPress(VK_DOWN);
    Sleep(200);
    EXPECT_EQ(FocusOf(c.card), c.filter) << "no match: Down stays in the filter box";
    EXPECT_TRUE(IsWindowVisible(c.list));
    EXPECT_FALSE(IsWindowVisible(c.memo));
}

TEST(TextCard, EscapeEmptiesTheFilterAndReturnsToTheMemoWhereItWas) {
    std::wstring text;
    for (int i = 1; i <= 200; ++i) {
        text += L"line " + std::to_wstring(i) + L"\r\n";
    }
    TextCardSession s;
    ASSERT_TRUE(s.Start(text));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    ASSERT_TRUE(Send(c.memo, EM_LINESCROLL, 0, 50).has_value());
    const auto first = Send(c.memo, EM_GETFIRSTVISIBLELINE);
    ASSERT_TRUE(first.has_value());
    ASSERT_GT(*first, 0);

    // Escape in the filter box.
    KeyPress('F', true);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.filter; }));
    TypeText(L"line 1");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && !IsWindowVisible(c.memo); }));
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.memo; }));
    EXPECT_EQ(WindowText(c.filter), L"");
    EXPECT_TRUE(IsWindowVisible(c.memo));
    EXPECT_FALSE(IsWindowVisible(c.list));
    EXPECT_EQ(Send(c.memo, EM_GETFIRSTVISIBLELINE), first);

    // Escape in the list.
    KeyPress('F', true);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.filter; }));
    TypeText(L"9");
    KeyPress(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.list; }));
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.memo; }));
    EXPECT_EQ(WindowText(c.filter), L"");
    EXPECT_TRUE(IsWindowVisible(c.memo));
    EXPECT_FALSE(IsWindowVisible(c.list));
    EXPECT_EQ(Send(c.memo, EM_GETFIRSTVISIBLELINE), first);
}

TEST(TextCard, DoubleClickSelectsTheLineWithoutItsBreak) {
    TextCardSession s;
    // Lines start at 0, 11, 23 and 24.
    ASSERT_TRUE(s.Start(L"first line\r\nsecond line\r\n\r\nlast"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const auto second = MemoCharPoint(c.memo, 15);
    const auto third = MemoCharPoint(c.memo, 23);
    const auto fourth = MemoCharPoint(c.memo, 24);
    ASSERT_TRUE(second && third && fourth);
    const int lineHeight = fourth->y - third->y;
    ASSERT_GT(lineHeight, 4);

    MouseDoubleClick(second->x + 2, second->y + lineHeight / 2);
    EXPECT_TRUE(WaitUntil([&] {
        return SelectionOf(c.memo) == Selection{11, 22};
    })) << SelectionOf(c.memo).start
        << ".." << SelectionOf(c.memo).end;
    Sleep(600); // past the double-click time, so the next click starts a new pair
    MouseDoubleClick(third->x + 20, third->y + lineHeight / 2);
    EXPECT_TRUE(WaitUntil([&] {
        return SelectionOf(c.memo) == Selection{23, 23};
    })) << "an empty line selects nothing";
}

TEST(TextCard, MemoMenuGreysWhatCannotBeDoneAndCopiesTheWholeText) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"loaded\r\ntext"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    EXPECT_EQ(Send(c.memo, EM_CANUNDO), std::optional<LRESULT>(0));
    ASSERT_TRUE(SetClipboard(std::nullopt));

    const POINT at = CentreOf(c.memo);
    KeyPress(VK_HOME, true);
    ASSERT_TRUE(WaitUntil([&] { return SelectionOf(c.memo) == Selection{0, 0}; }));
    MouseClick(at.x, at.y, true);
    HWND menu = OpenMenu(s.sorvin);
    ASSERT_NE(menu, nullptr);
    MouseMoveTo(5, 5); // off the menu, so no item is highlighted
    // 全文をコピー, then 元に戻す (right after opening), 切り取り, コピー (no selection) and 貼り付け
    // (empty clipboard) greyed, then すべて選択.
    const std::vector<bool> fresh{true, false, false, false, false, true};
    ASSERT_TRUE(WaitUntil([&] { return MenuItemStates(menu) == fresh; }, 5s))
        << ::testing::PrintToString(MenuItemStates(menu));
    // 全文をコピー copies the whole memo with CR LF although nothing is selected.
    const POINT copyAll = MenuRows(menu).front().centre;
    MouseClick(copyAll.x, copyAll.y);
    ASSERT_TRUE(WaitUntil([&] { return s.sorvin.Windows(L"#32768").empty(); }, 5s));
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"loaded\r\ntext"); }));

    // After an edit, with a selection and text on the clipboard, every item is available.
    ASSERT_TRUE(FocusMemo(c));
    TypeText(L"x");
    KeyPress('A', true);
    ASSERT_TRUE(WaitUntil([&] { return SelectionOf(c.memo).end > 0 && SelectionOf(c.memo).start == 0; }));
    ASSERT_TRUE(SetClipboard(L"clip"));
    MouseClick(at.x, at.y, true);
    menu = OpenMenu(s.sorvin);
    ASSERT_NE(menu, nullptr);
    MouseMoveTo(5, 5);
    const std::vector<bool> edited(6, true);
    EXPECT_TRUE(WaitUntil([&] { return MenuItemStates(menu) == edited; }, 5s))
        << ::testing::PrintToString(MenuItemStates(menu));
    KeyPress(VK_ESCAPE);
}

TEST(TextCard, ListRowsAreCopiedByDoubleClickAndByTheirMenu) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"Apple\r\nbanana\r\n\r\nPINEAPPLE"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    KeyPress('F', true);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.filter; }));
    TypeText(L"app");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && WindowText(c.filter) == L"app"; }));

    // The selected first row shows where the rows are: its highlight ends where the second row starts.
    const RECT list = WindowRectOf(c.list);
    const COLORREF selected = BlendColor(RGB(51, 50, 88), RGB(255, 255, 255), 68);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(list.left + 4, list.top + 4) == selected; }));
    int rowBottom = list.top + 4;
    while (rowBottom < list.bottom && ScreenPixel(list.left + 4, rowBottom) == selected) {
        ++rowBottom;
    }
    const int rowHeight = rowBottom - (list.top + 2);
    ASSERT_GT(rowHeight, 8);

    ASSERT_TRUE(SetClipboard(L"nothing yet"));
    MouseDoubleClick(list.left + 40, rowBottom + rowHeight / 2);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"PINEAPPLE"); }));
    EXPECT_EQ(FocusOf(c.card), c.list);

    Sleep(600); // past the double-click time
    MouseClick(list.left + 40, list.top + 2 + rowHeight / 2, true);
    HWND menu = OpenMenu(s.sorvin);
    ASSERT_NE(menu, nullptr);
    MouseMoveTo(5, 5);
    ASSERT_TRUE(WaitUntil([&] { return MenuItemStates(menu) == std::vector<bool>{true}; }, 5s));
    const POINT copyLine = MenuRows(menu).front().centre;
    MouseClick(copyLine.x, copyLine.y);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"Apple"); }));
}

TEST(TextCard, HidingTheCardSavesAPendingEdit) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L""));
    ASSERT_TRUE(FocusMemo(s.card));
    const std::wstring path = s.sorvin.SettingsPath();
    const FileStamp before = StampOf(path);
    TypeText(L"kept");
    ASSERT_TRUE(TextBecomes(s.card.memo, L"kept"));
    // Under Wine without a window manager, hiding a window stalls for about two seconds, so the memo
    // timer has long expired when the card is gone; only the saved text can be checked here.
    PostMessageW(s.card.card, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(path) == before); }, 10s, 5ms));
    EXPECT_EQ(SavedText(path), std::optional<std::wstring>(L"kept"));
    EXPECT_FALSE(IsWindowVisible(s.card.card));
}

TEST(TextCard, ExitRightAfterTypingKeepsTheEdit) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"first\r\n"));
    ASSERT_TRUE(FocusMemo(s.card));
    KeyPress(VK_END, true);
    TypeText(L"second");
    ASSERT_TRUE(TextBecomes(s.card.memo, L"first\rsecond"));
    ASSERT_TRUE(s.sorvin.Exit());
    EXPECT_EQ(SavedText(s.sorvin.SettingsPath()), std::optional<std::wstring>(L"first\r\nsecond"));
}

// The record's copy of the memo is read into the buffer of the copy before it, so a memo that got
// shorter must be stored without any of the old text behind it.
TEST(TextCard, ShortenedMemoIsSavedWithoutTheOldTail) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"first \xD83D\xDE00 line\r\nsecond line"));
    ASSERT_TRUE(FocusMemo(s.card));
    KeyPress(VK_END, true);
    for (int i = 0; i < 5; ++i) {
        KeyPress(VK_BACK);
    }
    ASSERT_TRUE(TextBecomes(s.card.memo, L"first \xD83D\xDE00 line\rsecond"));
    const std::wstring path = s.sorvin.SettingsPath();
    EXPECT_TRUE(WaitUntil(
        [&] { return SavedText(path) == std::optional<std::wstring>(L"first \xD83D\xDE00 line\r\nsecond"); },
        5s));
}

TEST(TextCard, MemoThumbDragsAndPages) {
    std::wstring text;
    for (int i = 1; i <= 300; ++i) {
        text += L"row " + std::to_wstring(i) + L"\r\n";
    }
    TextCardSession s;
    ASSERT_TRUE(s.Start(text));
    const TextCard& c = s.card;
    RECT client{};
    GetClientRect(c.card, &client);
    POINT origin{0, 0};
    ClientToScreen(c.card, &origin);
    // The strip is the 12 pixels at the right edge below the filter row, the outer 8 of them the resize
    // edge; the thumb starts at the top of the track.
    const int x = origin.x + client.right - 10;
    const int trackTop = origin.y + 70;
    const auto firstLine = [&] { return Send(c.memo, EM_GETFIRSTVISIBLELINE).value_or(-1); };
    ASSERT_EQ(firstLine(), 0) << "a card opens at the start of its memo";

    MouseMoveTo(x, trackTop + 5);
    MouseDown(x, trackTop + 5);
    for (int dy = 10; dy <= 100; dy += 10) {
        MouseMoveTo(x, trackTop + 5 + dy);
    }
    MouseUp(x, trackTop + 105);
    // The drag has begun once the memo moved, and has ended once the card gave the capture back: on a
    // busy machine the rest of the moves may still be on their way when the first line passes 10.
    ASSERT_TRUE(WaitUntil([&] { return firstLine() > 10 && CaptureOf(c.card) == nullptr; })) << firstLine();
    const LRESULT dragged = firstLine();

    MouseClick(x, origin.y + client.bottom - 10);
    ASSERT_TRUE(WaitUntil([&] { return firstLine() > dragged; })) << "a press below the thumb pages down";
    const LRESULT paged = firstLine();
    MouseClick(x, trackTop + 1);
    EXPECT_TRUE(WaitUntil([&] { return firstLine() < paged; })) << "a press above the thumb pages up";
}
