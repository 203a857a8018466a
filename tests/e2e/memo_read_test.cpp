// The memo's text is read once for the filter and the save that follow an edit, and only around the
// point for a double click: what the list shows, what is selected and what the file holds stay those
// of the whole memo.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

using namespace text_e2e;

// The record is loaded with bare LF and CR line ends; the memo reads them back as CR LF. A filter
// right after an edit lists the edited line, and the file gets the edit once, in the memo's form.
TEST(MemoRead, FilterRightAfterAnEditListsTheEditAndTheFileGetsItOnce) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"Apple\nbanana\rcherry"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const std::wstring path = s.sorvin.SettingsPath();
    const FileStamp before = QuietStamp(path);

    KeyPress(VK_HOME, true);
    KeyPress(VK_END);
    TypeText(L" pie");
    KeyPress('F', true);
    TypeText(L"PIE");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && !IsWindowVisible(c.memo); }));
    ASSERT_TRUE(WaitUntil([&] { return WindowText(c.filter) == L"PIE"; }));
    ASSERT_TRUE(SetClipboard(L"nothing yet"));
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"Apple pie"); }));

    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(path) == before); }, 5s, 5ms));
    EXPECT_EQ(SavedText(path), std::optional<std::wstring>(L"Apple pie\r\nbanana\r\ncherry"));
    const FileStamp saved = StampOf(path);
    Sleep(1500);
    EXPECT_TRUE(StampOf(path) == saved) << "the edit was written more than once";

    // Typing on after the filter is gone reaches the file as well.
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.memo; }));
    KeyPress(VK_HOME, true);
    KeyPress(VK_END);
    TypeText(L"!");
    ASSERT_TRUE(WaitUntil(
        [&] { return SavedText(path) == std::optional<std::wstring>(L"Apple pie!\r\nbanana\r\ncherry"); },
        5s));
}

// Filtering reads a memo that was not edited; the record keeps the line ends it was loaded with.
TEST(MemoRead, FilterOfAnUneditedMemoLeavesItsStoredTextAlone) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"Apple\nbanana\rcherry"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const std::wstring path = s.sorvin.SettingsPath();
    KeyPress('F', true);
    TypeText(L"an");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && !IsWindowVisible(c.memo); }));
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.memo; }));

    // A move is saved with the whole record.
    const FileStamp before = QuietStamp(path);
    const RECT r = WindowRectOf(c.card);
    SetWindowPos(c.card, nullptr, r.left + 30, r.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(path) == before); }, 5s, 5ms));
    EXPECT_EQ(SavedText(path), std::optional<std::wstring>(L"Apple\nbanana\rcherry"));
}

// A double click reads only the text near the point; on a line longer than what it reads at first,
// between other long lines, it still selects exactly that line.
TEST(MemoRead, DoubleClickOnALongWrappedLineSelectsAllOfIt) {
    std::wstring text;
    std::vector<size_t> starts;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(text.size());
        for (int w = 0; w < 150; ++w) {
            text += L"w" + std::to_wstring(i) + L"x" + std::to_wstring(w) + L" ";
        }
        text += L"end";
        if (i < 2) {
            text += L"\r\n";
        }
    }
    TextCardSession s;
    ASSERT_TRUE(s.Start(text));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const std::wstring memo = MemoText(c.memo);
    // The memo's own indices: CR alone ends a line.
    const size_t secondStart = memo.find(L"w1x0 ");
    const size_t secondEnd = memo.find(L'\r', secondStart);
    ASSERT_NE(secondEnd, std::wstring::npos);
    ASSERT_GT(secondEnd - secondStart, 600u);
    // A point on a later row of the wrapped line, well into it.
    const auto point = MemoCharPoint(c.memo, static_cast<int>(secondStart + 500));
    const auto next = MemoCharPoint(c.memo, static_cast<int>(secondEnd + 1));
    ASSERT_TRUE(point && next);
    ASSERT_LT(point->y, next->y);
    MouseDoubleClick(point->x + 1, point->y + 3);
    EXPECT_TRUE(WaitUntil([&] {
        return SelectionOf(c.memo) == Selection{static_cast<int>(secondStart), static_cast<int>(secondEnd)};
    })) << SelectionOf(c.memo).start
        << ".." << SelectionOf(c.memo).end;
}

// Timer 1 reads only what changed since the record last matched the memo: edits far apart, an undo
// that no caret edit accounts for and a Backspace that joins two lines must all reach the file.
TEST(MemoRead, EditsFarApartAnUndoAndAJoinOfLinesAllReachTheFile) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"first\r\nsecond\r\nthird"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const std::wstring path = s.sorvin.SettingsPath();
    const auto savedIs = [&](const std::wstring& text) {
        return WaitUntil([&] { return SavedText(path) == std::optional<std::wstring>(text); }, 5s);
    };
    const auto memoAsSaved = [&] {
        std::wstring out;
        for (const wchar_t ch : MemoText(c.memo)) {
            out += ch;
            if (ch == L'\r') {
                out += L'\n';
            }
        }
        return out;
    };

    KeyPress(VK_HOME, true);
    KeyPress(VK_END);
    TypeText(L"1");
    KeyPress(VK_END, true);
    TypeText(L"3");
    EXPECT_TRUE(savedIs(L"first1\r\nsecond\r\nthird3"));

    KeyPress('Z', true);
    ASSERT_TRUE(WaitUntil([&] { return MemoText(c.memo) != L"first1\rsecond\rthird3"; }));
    EXPECT_TRUE(savedIs(memoAsSaved())) << "the undo";

    KeyPress(VK_HOME, true);
    KeyPress(VK_DOWN);
    KeyPress(VK_HOME);
    KeyPress(VK_BACK);
    KeyPress(VK_END);
    KeyPress(VK_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return MemoText(c.memo).find(L'\r') == std::wstring::npos; }))
        << "both line breaks are gone";
    EXPECT_TRUE(savedIs(memoAsSaved())) << "the joined lines";
}

// A double click finds its line in whatever copy of the memo is current: the record's, the filter's
// read, or the memo itself right after an edit that neither holds yet. A copy taken before the edit
// would select the line's old place. The memo is loaded once with CR LF and once with other line ends,
// which the record keeps and which are then no copy of the memo at all.
TEST(MemoRead, DoubleClickSelectsTheLineWhereTheMemoNowHasIt) {
    for (const std::wstring loaded :
         {L"alpha one\r\nbeta two\r\ngamma three", L"alpha one\nbeta two\rgamma three"}) {
        SCOPED_TRACE(::testing::PrintToString(loaded));
        TextCardSession s;
        ASSERT_TRUE(s.Start(loaded));
        const TextCard& c = s.card;
        ASSERT_TRUE(FocusMemo(c));
        const std::wstring path = s.sorvin.SettingsPath();
        const auto clickSelects = [&](int at, Selection line) {
            const auto point = MemoCharPoint(c.memo, at);
            if (!point) {
                return false;
            }
            MouseDoubleClick(point->x + 1, point->y + 3);
            return WaitUntil([&] { return SelectionOf(c.memo) == line; });
        };
        // The memo's own indices: alpha one 0-9, beta two 10-18, gamma three 19-30.
        EXPECT_TRUE(clickSelects(12, Selection{10, 18})) << "as loaded";

        KeyPress('F', true);
        TypeText(L"a");
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(c.list) && !IsWindowVisible(c.memo); }));
        KeyPress(VK_ESCAPE);
        ASSERT_TRUE(WaitUntil([&] { return FocusOf(c.card) == c.memo && IsWindowVisible(c.memo); }));
        EXPECT_TRUE(clickSelects(21, Selection{19, 30})) << "after the filter";

        // A new first line moves the others by four.
        KeyPress(VK_HOME, true);
        TypeText(L"new");
        KeyPress(VK_RETURN);
        ASSERT_TRUE(WaitUntil([&] { return MemoText(c.memo) == L"new\ralpha one\rbeta two\rgamma three"; }));
        EXPECT_TRUE(clickSelects(16, Selection{14, 22})) << "right after the edit";

        ASSERT_TRUE(WaitUntil(
            [&] {
                return SavedText(path) ==
                       std::optional<std::wstring>(L"new\r\nalpha one\r\nbeta two\r\ngamma three");
            },
            5s));
        EXPECT_TRUE(clickSelects(6, Selection{4, 13})) << "once the record has the edit";
    }
}
