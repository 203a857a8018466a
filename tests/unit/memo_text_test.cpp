#include "memo/MemoText.h"

#include <gtest/gtest.h>

#include <string>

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
