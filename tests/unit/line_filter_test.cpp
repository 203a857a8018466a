#include "memo/LineFilter.h"
#include "memo/MemoLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace std::string_literals;
using Lines = std::vector<std::wstring>;

TEST(SplitLines, EveryKindOfBreakEndsALine) {
    struct Case {
        const wchar_t* text;
        Lines lines;
    } cases[] = {
        {L"", {L""}},
        {L"one", {L"one"}},
        {L"a\r\nb", {L"a", L"b"}},
        {L"a\rb", {L"a", L"b"}},
        {L"a\nb", {L"a", L"b"}},
        {L"a\n", {L"a", L""}},
        {L"a\r\n", {L"a", L""}},
        {L"a\r", {L"a", L""}},
        {L"\n\r", {L"", L"", L""}},       // LF then CR are two breaks
        {L"a\r\r\nb", {L"a", L"", L"b"}}, // CR, then CR LF
        {L"a\r\n\r\nb", {L"a", L"", L"b"}},
        {L"x\ty\r\n z ", {L"x\ty", L" z "}},
    };
    for (const Case& c : cases) {
        Lines lines{L"stale"};
        SplitLines(c.text, lines);
        EXPECT_EQ(lines, c.lines) << "text: " << ::testing::PrintToString(std::wstring(c.text));
    }
}

// Breaks are looked for several units at a time, so lines of every length around those blocks are
// joined with every kind of break and must split back into themselves.
TEST(SplitLines, GivesBackTheLinesOfAnyLengthItWasJoinedFrom) {
    const wchar_t* breaks[] = {L"\r\n", L"\n", L"\r"}; // in this order no break runs into the next
    for (size_t shift = 0; shift < 3; ++shift) {
        Lines expected;
        std::wstring text;
        for (size_t length = 0; length <= 40; ++length) {
            std::wstring line;
            for (size_t i = 0; i < length; ++i) {
                line += L"a\u3042\x0D0A\x0A0D\t"[(i + length) % 5];
            }
            if (!expected.empty()) {
                text += breaks[(expected.size() + shift) % 3];
            }
            text += line;
            expected.push_back(line);
            if (length % 7 == 0) {
                text += breaks[(expected.size() + shift) % 3];
                expected.emplace_back();
            }
        }
        Lines lines;
        SplitLines(text, lines);
        EXPECT_EQ(lines, expected) << "shift " << shift;
    }
}

TEST(ToLowerInvariant, FoldsLetterCaseOnly) {
    EXPECT_EQ(ToLowerInvariant(L""), L"");
    EXPECT_EQ(ToLowerInvariant(L"PineApple 42!"), L"pineapple 42!");
    EXPECT_EQ(ToLowerInvariant(L"ÄÖÜ ΣΑΣ"), L"äöü σασ");
    // Width is not folded: a full-width letter keeps its width.
    EXPECT_EQ(ToLowerInvariant(L"\uFF21\uFF22"), L"\uFF41\uFF42");
    EXPECT_EQ(ToLowerInvariant(L"日本語\r\n"), L"日本語\r\n");
}

namespace {
// The memo `lines` joined by CR, as the control holds them, split and folded.
SplitText SplitOf(const Lines& lines) {
    SplitText split;
    for (size_t i = 0; i < lines.size(); ++i) {
        split.text += (i == 0 ? L"" : L"\r") + lines[i];
    }
    SplitAndFoldLines(split);
    return split;
}

Lines Filter(const Lines& lines, const std::wstring& filter) {
    const SplitText split = SplitOf(lines);
    std::vector<std::wstring_view> matches{L"left over", L"from before", L"the last rebuild"};
    FilterLines(split, ToLowerInvariant(filter), matches);
    for (std::wstring_view match : matches) {
        // Every match is a view of the memo's own text, not of a copy.
        EXPECT_GE(match.data(), split.text.data());
        EXPECT_LE(match.data() + match.size(), split.text.data() + split.text.size());
    }
    return Lines(matches.begin(), matches.end());
}
} // namespace

TEST(FilterLines, MatchesIgnoreLetterCaseAndKeepTextOrder) {
    const Lines memo{L"Apple", L"banana", L"", L"PINEAPPLE"};
    struct Case {
        const wchar_t* filter;
        Lines expected;
    } cases[] = {
        {L"APP", {L"Apple", L"PINEAPPLE"}},
        {L"app", {L"Apple", L"PINEAPPLE"}},
        {L"an", {L"banana"}},
        {L"a", {L"Apple", L"banana", L"PINEAPPLE"}},
        {L" ", {}},              // the empty line is never listed
        {L"apple ", {}},         // the filter is not trimmed
        {L"pineapplejuice", {}}, // longer than every line
        {L"kiwi", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filter(memo, c.filter), c.expected) << ::testing::PrintToString(std::wstring(c.filter));
    }
}

TEST(FilterLines, SpacesAndWidthsAreOrdinaryCharacters) {
    const Lines memo{L"a b", L"", L"ab", L"   ", L"\uFF21\uFF22\uFF23", L"ABC"};
    EXPECT_EQ(Filter(memo, L" "), (Lines{L"a b", L"   "}));
    // A full-width letter does not match its ASCII form, in either direction.
    EXPECT_EQ(Filter(memo, L"\uFF41"), (Lines{L"\uFF21\uFF22\uFF23"}));
    EXPECT_EQ(Filter(memo, L"\uFF21\uFF22"), (Lines{L"\uFF21\uFF22\uFF23"}));
    EXPECT_EQ(Filter(memo, L"c"), (Lines{L"ABC"}));
}

// The search reads several positions at a time, so a match is looked for at every position of lines
// of every length around those blocks, next to near misses: a unit of the filter replaced, or an end
// unit changed in one of its two bytes only. The lines are taken as already folded.
TEST(FilterLines, FindsTheFilterWhereverItStandsInLinesOfAnyLength) {
    const std::wstring units = L"a\u3042\uFF41\xD83D"
                               L"\xDE00"
                               L"b";               // ASCII, kana, full width, a pair
    const std::wstring fillers = L"\u0161\u6100x"; // a byte in common with 'a'
    for (size_t m = 1; m <= 12; ++m) {
        std::wstring filter;
        for (size_t i = 0; i < m; ++i) {
            filter += units[(i * 5 + m) % units.size()];
        }
        std::vector<std::wstring> inserts{filter, filter, filter, filter};
        inserts[1][m / 2] = L'#';
        inserts[2].front() = static_cast<wchar_t>(filter.front() ^ 0x0100);
        inserts[3].back() = static_cast<wchar_t>(filter.back() ^ 0x0001);
        Lines lines;
        for (size_t length = m; length <= 40; ++length) {
            std::wstring filled;
            for (size_t i = 0; i < length; ++i) {
                filled += fillers[(i + length) % fillers.size()];
            }
            for (size_t at = 0; at + m <= length; ++at) {
                for (const std::wstring& insert : inserts) {
                    lines.push_back(filled);
                    lines.back().replace(at, m, insert);
                }
            }
        }
        lines.push_back(filter.substr(1));
        lines.emplace_back();
        SplitText split;
        std::vector<size_t> expected; // where the matching lines start in the text
        for (const std::wstring& line : lines) {
            if (!line.empty() && line.find(filter) != std::wstring::npos) {
                expected.push_back(split.text.size());
            }
            split.lines.push_back(TextSpan{split.text.size(), split.text.size() + line.size()});
            split.text += line + L"\n";
        }
        split.folded = split.text;
        std::vector<std::wstring_view> matches;
        FilterLines(split, filter, matches);
        ASSERT_EQ(matches.size(), expected.size()) << "filter length " << m;
        for (size_t i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].data(), split.text.data() + expected[i])
                << "filter length " << m << ", match " << i;
        }
    }
}

TEST(LineSpanAt, CoversTheLineWithoutItsBreak) {
    const std::wstring text = L"first\rsecond\r\rlast";
    struct Case {
        std::ptrdiff_t index;
        size_t start, end;
    } cases[] = {
        {0, 0, 5},    {3, 0, 5},    {5, 0, 5},    // on the break: the line before it
        {6, 6, 12},   {9, 6, 12},   {13, 13, 13}, // the empty line selects nothing
        {14, 14, 18}, {18, 14, 18}, {99, 14, 18}, {-4, 0, 5},
    };
    for (const Case& c : cases) {
        const TextSpan span = LineSpanAt(text, c.index);
        EXPECT_EQ(span.start, c.start) << c.index;
        EXPECT_EQ(span.end, c.end) << c.index;
    }
    const TextSpan empty = LineSpanAt(L"", 3);
    EXPECT_EQ(empty.start, 0u);
    EXPECT_EQ(empty.end, 0u);
}

TEST(SplitAndFoldLines, GivesWhatSplitThenFoldGive) {
    const std::wstring longLine(700, L'Q');
    const std::wstring texts[] = {
        L"",
        L"One",
        L"Apple\r\nBANANA\rCherry\nDate\r\n",
        L"\n\r\r\n\r\r\nX",
        L"ÄÖÜ ΣΑΣ\r\n\uFF21\uFF22\r日本語 Mixed",
        L"\U0001D400\U00010400 Deseret \U00010400\r\n\u0130stanbul",
        L"tab\tand\0nul"s,
        longLine + L"\r\n" + longLine + L"x\r",
    };
    for (const std::wstring& text : texts) {
        Lines expectedLines;
        Lines expectedFolded;
        SplitLines(text, expectedLines);
        FoldLines(expectedLines, expectedFolded);
        SplitText split;
        split.text = L"stale";
        SplitAndFoldLines(split);
        split.text = text;
        SplitAndFoldLines(split);
        Lines lines;
        Lines folded;
        for (size_t i = 0; i < split.LineCount(); ++i) {
            lines.emplace_back(split.Line(i));
            folded.emplace_back(split.FoldedLine(i));
        }
        EXPECT_EQ(lines, expectedLines) << ::testing::PrintToString(text);
        EXPECT_EQ(folded, expectedFolded) << ::testing::PrintToString(text);
        EXPECT_EQ(split.text, text);
    }
}

TEST(LineSpanAtByPieces, FindsTheLineThatLineSpanAtFinds) {
    const std::wstring longLine(1500, L'w');
    const std::wstring texts[] = {
        L"first\rsecond\r\rlast",    L"a\r\nb\nc\r", L"\r\r\r", longLine, L"x\r" + longLine + L"\ry",
        longLine + L"\n" + longLine,
    };
    for (const std::wstring& text : texts) {
        size_t reads = 0;
        const TextPieceReader read = [&](size_t from, size_t to, std::wstring& piece) {
            ++reads;
            EXPECT_LE(from, to);
            EXPECT_LE(to, text.size());
            piece = text.substr(from, to - from);
            return true;
        };
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
        for (const std::ptrdiff_t index :
             {std::ptrdiff_t{-3}, std::ptrdiff_t{0}, std::ptrdiff_t{1}, size / 2, size - 1, size, size + 5}) {
            const TextSpan expected = LineSpanAt(text, index);
            const std::optional<TextSpan> span = LineSpanAtByPieces(text.size(), index, read);
            ASSERT_TRUE(span.has_value());
            EXPECT_EQ(span->start, expected.start) << ::testing::PrintToString(text) << " at " << index;
            EXPECT_EQ(span->end, expected.end) << ::testing::PrintToString(text) << " at " << index;
        }
        EXPECT_LE(reads, 7u * 8u); // a few doubling pieces per side, not a character at a time
    }
    // A line shorter than the first piece, in a long text, costs one read: each read may walk the
    // control's text from its start.
    const std::wstring lines = longLine + L"\rshort line\r" + longLine;
    size_t reads = 0;
    const TextPieceReader count = [&](size_t from, size_t to, std::wstring& piece) {
        ++reads;
        piece = lines.substr(from, to - from);
        return true;
    };
    const std::optional<TextSpan> shortLine = LineSpanAtByPieces(lines.size(), longLine.size() + 4, count);
    ASSERT_TRUE(shortLine.has_value());
    EXPECT_EQ(shortLine->start, longLine.size() + 1);
    EXPECT_EQ(shortLine->end, longLine.size() + 11);
    EXPECT_EQ(reads, 1u);
    // A piece that cannot be read, or comes back short, is no answer.
    const TextPieceReader fails = [](size_t, size_t, std::wstring&) { return false; };
    EXPECT_FALSE(LineSpanAtByPieces(10, 5, fails).has_value());
    const TextPieceReader shortPiece = [](size_t, size_t, std::wstring& piece) {
        piece = L"a";
        return true;
    };
    EXPECT_FALSE(LineSpanAtByPieces(10, 5, shortPiece).has_value());
}

// The matches are views into the read they came from: a new read empties them before it changes the
// text, and a move carries them into the text of the object moved to (a short text's characters
// live inside the object itself).
TEST(MemoLines, MatchesNeverPointOutsideTheirOwnRead) {
    const auto inside = [](const MemoLines& lines) {
        const std::wstring& text = lines.Text();
        return std::all_of(lines.Matches().begin(), lines.Matches().end(), [&](std::wstring_view match) {
            return match.data() >= text.data() && match.data() + match.size() <= text.data() + text.size();
        });
    };
    for (const std::wstring& memo :
         {L"Ab\rc\rA"s, L"Apple\rbanana\r\rPINEAPPLE "s + std::wstring(300, L'a')}) {
        MemoLines lines;
        lines.Reread([&](std::wstring& text) { text = memo; });
        lines.Filter(L"a");
        ASSERT_FALSE(lines.Matches().empty());
        const Lines before(lines.Matches().begin(), lines.Matches().end());

        MemoLines moved(std::move(lines));
        EXPECT_EQ(Lines(moved.Matches().begin(), moved.Matches().end()), before);
        EXPECT_TRUE(inside(moved));
        MemoLines assigned;
        assigned = std::move(moved);
        EXPECT_EQ(Lines(assigned.Matches().begin(), assigned.Matches().end()), before);
        EXPECT_TRUE(inside(assigned));

        assigned.Reread([&](std::wstring& text) {
            EXPECT_TRUE(assigned.Matches().empty()) << "matches left while the text changes";
            text = L"other";
        });
        EXPECT_TRUE(assigned.Matches().empty());
        assigned.Filter(L"th");
        EXPECT_EQ(Lines(assigned.Matches().begin(), assigned.Matches().end()), Lines{L"other"});
        EXPECT_TRUE(inside(assigned));
    }
}

TEST(MemoLines, IsTheMemosOnlyFromAReadUntilMarkedStale) {
    MemoLines lines;
    EXPECT_FALSE(lines.Current()) << "nothing read yet";
    lines.Reread([](std::wstring& text) { text = L"a\rb"; });
    EXPECT_TRUE(lines.Current());
    lines.MarkStale();
    EXPECT_FALSE(lines.Current());
    lines.Reread([](std::wstring& text) { text = L"c"; });
    MemoLines moved(std::move(lines));
    EXPECT_TRUE(moved.Current()) << "a move takes the read along";
    EXPECT_FALSE(lines.Current()) << "and leaves nothing read behind";
}
