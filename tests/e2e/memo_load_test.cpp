// A long memo goes into its card in blocks after the card is shown. Meanwhile the file keeps all of
// the text, whatever ends the program; what the user does to the view stays; and once it is in, the
// memo is as a card opens: at its start, with no undo of the load, taking the user's keys into the file.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <string>

using namespace text_e2e;

namespace {
// Lines of words, some Japanese and some with a pair of surrogates, joined by CR LF: long enough
// that Wine's control takes several seconds to take it.
std::wstring LongMemo(int lines) {
    static const wchar_t* const words[] = {L"Apple", L"banana",       L"メモ",   L"会議",
                                           L"todo:", L"\xD83D\xDE00", L"cherry", L"2024-05-01"};
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 56);
    for (int i = 0; i < lines; ++i) {
        for (int w = 0; w < 8; ++w) {
            text += words[(i * 7 + w * 3) % 8];
            text += L' ';
        }
        text += std::to_wstring(i);
        if (i + 1 < lines) {
            text += L"\r\n";
        }
    }
    return text;
}

bool ReadOnly(HWND memo) {
    return (GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY) != 0;
}

LRESULT LengthOf(HWND memo) {
    return Send(memo, WM_GETTEXTLENGTH).value_or(-1);
}

// `text` (CR LF breaks) with `inserted` at the control's index `at`, where a CR LF counts as one.
std::wstring InsertedAt(const std::wstring& text, size_t at, const std::wstring& inserted) {
    size_t place = 0;
    for (size_t counted = 0; counted < at; ++counted) {
        place += text.compare(place, 2, L"\r\n") == 0 ? 2 : 1;
    }
    return text.substr(0, place) + inserted + text.substr(place);
}

constexpr int kLines = 60000;

// A session on one card of a long memo, found while its memo still takes the text in.
testing::AssertionResult StartWhileLoading(TextCardSession& s, const std::wstring& text) {
    if (testing::AssertionResult started = s.Start(text); !started) {
        return started;
    }
    if (!ReadOnly(s.card.memo)) {
        return testing::AssertionFailure() << "the memo was in before the test could look";
    }
    return testing::AssertionSuccess();
}
} // namespace

// The exit's save comes while the memo holds part of the text: the file keeps all of it.
TEST(MemoLoad, AnExitDuringTheLoadSavesTheWholeText) {
    const std::wstring text = LongMemo(kLines);
    TextCardSession s;
    ASSERT_TRUE(StartWhileLoading(s, text));
    const TextCard& c = s.card;
    const std::wstring path = s.sorvin.SettingsPath();
    const auto original = ReadFileBytes(path);
    // A move, so that the exit writes the file.
    const RECT r = WindowRectOf(c.card);
    SetWindowPos(c.card, nullptr, r.left + 40, r.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const LRESULT partial = LengthOf(c.memo);
    ASSERT_TRUE(ReadOnly(c.memo));
    ASSERT_GT(partial, 0);
    ASSERT_TRUE(s.sorvin.Exit(60s));
    EXPECT_FALSE(ReadFileBytes(path) == original) << "the exit did not write the file";
    const std::optional<std::wstring> saved = SavedText(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), text.size()) << "the memo held " << partial << " characters at the exit";
    EXPECT_TRUE(*saved == text);
}

// While the text goes in, the user's scrolling and selection stay; a key in the memo puts the rest
// in at once and goes where the user put the caret; undo takes back the key and not the load.
TEST(MemoLoad, TheViewStaysAndAKeyTakesAllOfTheTextIntoTheFile) {
    const std::wstring text = LongMemo(kLines);
    TextCardSession s;
    ASSERT_TRUE(StartWhileLoading(s, text));
    const TextCard& c = s.card;
    EXPECT_EQ(Send(c.memo, EM_GETFIRSTVISIBLELINE), std::optional<LRESULT>(0));
    EXPECT_EQ(SelectionOf(c.memo), (Selection{0, 0}));

    // A selection scrolls it into view, so the scroll comes after it; the line it came to counts.
    ASSERT_TRUE(Send(c.memo, EM_SETSEL, 3, 9));
    ASSERT_TRUE(Send(c.memo, EM_LINESCROLL, 0, 50));
    const std::optional<LRESULT> first = Send(c.memo, EM_GETFIRSTVISIBLELINE);
    ASSERT_TRUE(first.has_value());
    ASSERT_GT(*first, 0);
    // Many steps, so that a view put back a pixel off at each would show.
    const LRESULT before = LengthOf(c.memo);
    ASSERT_TRUE(WaitUntil([&] { return LengthOf(c.memo) > before + 1000000; }, 60s))
        << "the load made too few steps";
    ASSERT_TRUE(ReadOnly(c.memo));
    EXPECT_EQ(Send(c.memo, EM_GETFIRSTVISIBLELINE), first);
    EXPECT_EQ(SelectionOf(c.memo), (Selection{3, 9}));

    // The click puts the caret on the first screen, well within the loaded part.
    ASSERT_TRUE(FocusMemo(c));
    ASSERT_TRUE(WaitUntil([&] { return !(SelectionOf(c.memo) == Selection{3, 9}); }, 20s));
    const Selection caret = SelectionOf(c.memo);
    ASSERT_EQ(caret.start, caret.end);
    ASSERT_GT(caret.start, 0);
    TypeText(L"Q");
    const std::wstring typed = InsertedAt(text, static_cast<size_t>(caret.start), L"Q");
    const std::wstring path = s.sorvin.SettingsPath();
    ASSERT_TRUE(WaitUntil([&] { return SavedText(path) == std::optional<std::wstring>(typed); }, 60s))
        << "the key did not reach the file as typed";
    EXPECT_FALSE(ReadOnly(c.memo));
    EXPECT_EQ(Send(c.memo, EM_GETFIRSTVISIBLELINE), first);
    EXPECT_TRUE(MemoText(c.memo) == WithCrBreaks(typed));

    KeyPress('Z', true);
    ASSERT_TRUE(WaitUntil([&] { return SavedText(path) == std::optional<std::wstring>(text); }, 20s))
        << "undo did not give back the loaded text";
    EXPECT_TRUE(MemoText(c.memo) == WithCrBreaks(text));
    // Nothing older than the key is left to undo.
    EXPECT_EQ(Send(c.memo, EM_CANUNDO), std::optional<LRESULT>(0));
}
