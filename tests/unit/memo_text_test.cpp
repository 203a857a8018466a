#include "memo/MemoText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
std::wstring CrLf(std::wstring_view text) {
    std::wstring out = L"left over";
    CrLfFromCr(text, out);
    return out;
}
} // namespace

TEST(CrLfFromCr, EveryCrGetsItsLf) {
    EXPECT_EQ(CrLf(L""), L"");
    EXPECT_EQ(CrLf(L"one"), L"one");
    EXPECT_EQ(CrLf(L"\r"), L"\r\n");
    EXPECT_EQ(CrLf(L"a\rb\r\rc\r"), L"a\r\nb\r\n\r\nc\r\n");
    EXPECT_EQ(CrLf(L"a\nb"), L"a\nb"); // an LF of its own is no paragraph end of the control
}

// Every edit of a small text, as the window of changed characters a memo keeps, spliced into the
// record of the text before it, gives the record of the text after it.
TEST(SpliceCrLf, GivesTheCrLfFormOfTheEditedText) {
    const std::wstring texts[] = {L"", L"a", L"\r", L"ab\rcd\r\ref\r", L"\r\rx\ry\r", L"日本\r語 \n x"};
    const std::wstring inserts[] = {L"", L"Q", L"\r", L"1\r2\r\r3"};
    int checked = 0;
    for (const std::wstring& before : texts) {
        for (size_t at = 0; at <= before.size(); ++at) {
            for (size_t removed = 0; at + removed <= before.size(); ++removed) {
                for (const std::wstring& inserted : inserts) {
                    const std::wstring after = before.substr(0, at) + inserted + before.substr(at + removed);
                    const size_t tail = before.size() - at - removed;
                    // The window may also start earlier and end later than the edit itself.
                    for (const size_t slack : {size_t{0}, size_t{1}}) {
                        const size_t from = at >= slack ? at - slack : at;
                        const size_t kept = tail >= slack ? tail - slack : tail;
                        std::wstring record = CrLf(before);
                        ASSERT_TRUE(
                            SpliceCrLf(record, from, kept,
                                       std::wstring_view(after).substr(from, after.size() - kept - from)));
                        EXPECT_EQ(record, CrLf(after)) << ::testing::PrintToString(before) << " at " << at;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 500);
}

TEST(SpliceCrLf, RefusesARecordOutOfStepWithTheMemo) {
    struct Case {
        std::wstring record;
        size_t from, tail;
    } cases[] = {
        {L"a\rb", 3, 0},   // a CR without its LF before the window
        {L"a\rb", 0, 2},   // ... and inside the tail
        {L"ab", 3, 0},     // the record is shorter than the window's start
        {L"ab", 0, 3},     // ... or than its tail
        {L"abcd", 3, 2},   // start and tail overlap
        {L"a\r\nb", 1, 3}, // ... also where a break counts one character
    };
    for (const Case& c : cases) {
        std::wstring record = c.record;
        EXPECT_FALSE(SpliceCrLf(record, c.from, c.tail, L"x")) << ::testing::PrintToString(c.record);
        EXPECT_EQ(record, c.record);
    }
}

TEST(ReadsBackUnchanged, OnlyCrLfBreaksAndPlainCharacters) {
    EXPECT_TRUE(ReadsBackUnchanged(L""));
    EXPECT_TRUE(ReadsBackUnchanged(L"a\tb\r\n\r\n日本 \U0001F600"));
    for (const std::wstring& text : {L"a\nb"s, L"a\rb"s, L"a\r"s, L"a\r\r\nb"s, L"a\0b"s, L"a\vb"s, L"a\fb"s,
                                     L"a\u2028b"s, L"a\u2029b"s, L"\uFFFC"s}) {
        EXPECT_FALSE(ReadsBackUnchanged(text)) << ::testing::PrintToString(text);
    }
}

// The line around every index of a text in the control's form, found in its CR LF form, is the line
// LineSpanAt finds in the text itself. The texts put breaks on every place of the eight-unit blocks
// the scan reads, and a pair across two blocks.
TEST(LineSpanAtInCrLf, FindsTheLineLineSpanAtFindsInTheControlsForm) {
    std::vector<std::wstring> texts = {L"",
                                       L"a",
                                       L"\r",
                                       L"\r\r",
                                       L"first\rsecond\r\rlast\r",
                                       L"a\nb\rc",
                                       L"日本\r語 \n x",
                                       std::wstring(40, L'w')};
    for (size_t gap = 1; gap <= 9; ++gap) {
        std::wstring text;
        for (int i = 0; i < 12; ++i) {
            text += std::wstring(gap, static_cast<wchar_t>(L'a' + i)) + L"\r";
        }
        texts.push_back(text);
        texts.push_back(std::wstring(gap, L'x') + L"\r\r" + std::wstring(30, L'y') + L"\n" +
                        std::wstring(7, L'z'));
    }
    int checked = 0;
    for (const std::wstring& text : texts) {
        const std::wstring crlf = CrLf(text);
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
        for (std::ptrdiff_t index = -2; index <= size + 2; ++index) {
            const TextSpan expected = LineSpanAt(text, index);
            const std::optional<TextSpan> span = LineSpanAtInCrLf(crlf, index);
            ASSERT_TRUE(span.has_value()) << ::testing::PrintToString(text) << " at " << index;
            EXPECT_EQ(span->start, expected.start) << ::testing::PrintToString(text) << " at " << index;
            EXPECT_EQ(span->end, expected.end) << ::testing::PrintToString(text) << " at " << index;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// A record that is no CR LF form before the line (it was loaded with other line ends) gives no line:
// its places would not be the control's indices.
TEST(LineSpanAtInCrLf, RefusesACrWithoutItsLfBeforeTheLine) {
    struct Case {
        std::wstring crlf;
        std::ptrdiff_t index;
    } cases[] = {
        {L"a\rb", 2},
        {L"a\rb", 9},
        {L"ab\r", 3},
        {L"abcdefg\rhijklmnopqrstuvwxyz", 20}, // the CR ends a block of eight
        {L"abc\rdefghijklmnopqrstuvwxyz", 20}, // ... or stands inside one
        {L"abcdefghijklmno\r", 16},            // ... the last block
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(LineSpanAtInCrLf(c.crlf, c.index).has_value()) << ::testing::PrintToString(c.crlf);
    }
    // Before such a CR, the text is what it says.
    const std::optional<TextSpan> before = LineSpanAtInCrLf(L"ab\r\ncd\ref", 3);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->start, 3u);
    EXPECT_EQ(before->end, 5u);
}

// One index asked about one long text in any order, and about the text after an edit with what lay
// before the edit kept, finds the lines LineSpanAt finds. Places between a CR and its LF fall on the
// index's every stride, so the points it keeps skip them.
TEST(CrLfIndex, KeepsFindingTheLinesOfItsTextAsItIsAskedAndEdited) {
    std::wstring text;
    for (int i = 0; text.size() < 900; ++i) {
        text += std::wstring(static_cast<size_t>(i % 11), static_cast<wchar_t>(L'a' + i % 26)) +
                (i % 5 == 0 ? L"\n" : L"\r");
    }
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
    std::vector<std::ptrdiff_t> order;
    for (std::ptrdiff_t k = 0; k <= size + 1; ++k) {
        order.push_back((k * 389) % (size + 2)); // far ahead and back again
    }
    const auto expectSame = [&](CrLfIndex& index, const std::wstring& memo, const char* when) {
        const std::wstring crlf = CrLf(memo);
        for (const std::ptrdiff_t at : order) {
            const TextSpan expected = LineSpanAt(memo, at);
            const std::optional<TextSpan> span = index.LineSpanAt(crlf, at);
            ASSERT_TRUE(span.has_value()) << when << " at " << at;
            ASSERT_EQ(span->start, expected.start) << when << " at " << at;
            ASSERT_EQ(span->end, expected.end) << when << " at " << at;
        }
    };
    for (const size_t stride : {size_t{8}, size_t{16}, size_t{40}}) {
        CrLfIndex index(stride);
        expectSame(index, text, "as loaded");
        expectSame(index, text, "asked again");
        // Lines inserted in the middle move every later line; the index keeps only what lies before.
        for (const size_t from : {text.size() / 2, size_t{3}, size_t{0}}) {
            std::wstring edited = text.substr(0, from) + L"x\r\ry\r" + text.substr(from);
            index.KeepBefore(from);
            expectSame(index, edited, "edited");
            index.KeepBefore(from);
            expectSame(index, text, "edited back");
        }
        index.Clear();
        expectSame(index, L"short\rtext", "cleared for another text");
    }
}

// The blocks of a load in pieces, put together, are the text; none parts a CR from a CR or LF after
// it, nor a surrogate pair, and each ends at a line end when one comes soon enough.
TEST(LoadBlockEnd, BlocksJoinToTheTextAndPartNoPair) {
    const std::wstring texts[] = {
        L"",
        L"a",
        L"abcdefgh",
        L"ab\r\ncd\r\nef\r\ngh",
        L"\r\r\r\r\r\n\r\n",
        L"abc\rdef\nghi\r\r\njk",
        L"x\xD83D\xDE00y\xD83D\xDE00\xD83D\xDE00z",
        std::wstring(40, L'q') + L"\r\n" + std::wstring(3, L'r'),
    };
    for (const std::wstring& text : texts) {
        for (size_t size = 1; size <= 9; ++size) {
            std::wstring joined;
            for (size_t start = 0; start < text.size();) {
                const size_t end = LoadBlockEnd(text, start, size);
                ASSERT_GT(end, start) << "size " << size;
                ASSERT_LE(end, text.size());
                if (end < text.size()) {
                    EXPECT_GE(end - start, size);
                    const wchar_t before = text[end - 1];
                    const wchar_t after = text[end];
                    EXPECT_FALSE(before == L'\r' && (after == L'\r' || after == L'\n')) << end;
                    EXPECT_FALSE(before >= 0xD800 && before <= 0xDBFF) << end;
                } else {
                    EXPECT_TRUE(text.size() - start <= size || end - start >= size);
                }
                joined += text.substr(start, end - start);
                start = end;
            }
            EXPECT_EQ(joined, text) << "size " << size;
        }
    }
    // A line that ends within one more block ends the block; one that ends further does not.
    const std::wstring lines = L"aaaa\r\nbbbbbbbbbbbb\r\ncc";
    EXPECT_EQ(LoadBlockEnd(lines, 0, 3), 6u);
    EXPECT_EQ(LoadBlockEnd(lines, 6, 3), 9u);
    EXPECT_EQ(LoadBlockEnd(lines, 6, 12), 20u);
    EXPECT_EQ(LoadBlockEnd(lines, 0, 100), lines.size());
}

namespace {
// The control's form of a CR LF text.
std::wstring CrForm(std::wstring_view crlf) {
    std::wstring out;
    for (const wchar_t c : crlf) {
        if (c != L'\n') {
            out += c;
        }
    }
    return out;
}
} // namespace

TEST(SpliceBetween, TurnsTheControlsFormOfOneTextIntoTheOthersAndMovesTheCaretWithIt) {
    struct Case {
        const wchar_t* before;
        const wchar_t* after;
        size_t caret;
        size_t movedTo;
    } cases[] = {
        {L"local memo", L"local memo\r\nand a line", 3, 3},
        {L"one\r\ntwo", L"zero\r\none\r\ntwo", 5, 10},
        {L"a\r\nb", L"a\r\r\nb", 0, 0}, // a lone CR in the new text: not for a splice
        {L"same", L"same", 2, 2},
        {L"abc\r\ndef", L"abc\r\n\r\ndef", 4, 4}, // at the insertion: before it
        {L"x\xD83D\xDE00y", L"x\xD83D\xDE01y", 3, 3},
        {L"caret inside the changed part", L"caret", 20, 5},
    };
    for (const Case& c : cases) {
        const std::optional<MemoSplice> splice = SpliceBetween(c.before, c.after);
        if (!ReadsBackUnchanged(c.after)) {
            EXPECT_FALSE(splice.has_value());
            continue;
        }
        ASSERT_TRUE(splice.has_value());
        std::wstring control = CrForm(c.before);
        control.replace(splice->from, splice->removed, splice->piece);
        EXPECT_EQ(control, CrForm(c.after));
        EXPECT_EQ(splice->Moved(c.caret), c.movedTo);
    }
}

TEST(SpliceBetween, RandomEditsOfCrLfTextsComeOutWholeAndPartNoPair) {
    const std::wstring alphabet[] = {L"a", L"b", L"\r\n", L"\xD83D\xDE00", L"\xD83D\xDE01", L" "};
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::mt19937 random(seed);
        std::wstring before;
        for (int i = 0; i < 12; ++i) {
            before += alphabet[random() % 6];
        }
        std::wstring after = before;
        for (int edits = static_cast<int>(random() % 3) + 1; edits > 0; --edits) {
            // Whole pieces are cut and put in, so the text stays a CR LF text.
            size_t at = 0;
            std::vector<size_t> starts{0};
            for (size_t i = 0; i < after.size(); ++i) {
                if (!(after[i] == L'\n' || (after[i] >= 0xDC00 && after[i] <= 0xDFFF))) {
                    starts.push_back(i);
                }
            }
            starts.push_back(after.size());
            at = starts[random() % starts.size()];
            if (random() % 2 == 0 && at < after.size()) {
                const size_t end = *std::upper_bound(starts.begin(), starts.end(), at);
                after.erase(at, end - at);
            } else {
                after.insert(at, alphabet[random() % 6]);
            }
        }
        const std::optional<MemoSplice> splice = SpliceBetween(before, after);
        ASSERT_TRUE(splice.has_value()) << "seed " << seed;
        std::wstring control = CrForm(before);
        ASSERT_LE(splice->from + splice->removed, control.size()) << "seed " << seed;
        control.replace(splice->from, splice->removed, splice->piece);
        EXPECT_EQ(control, CrForm(after)) << "seed " << seed;
        const std::wstring_view piece = splice->piece;
        EXPECT_FALSE(!piece.empty() && piece.front() >= 0xDC00 && piece.front() <= 0xDFFF) << "seed " << seed;
        EXPECT_FALSE(!piece.empty() && piece.back() >= 0xD800 && piece.back() <= 0xDBFF) << "seed " << seed;
    }
}
