// The duplicate check of pinned paths against the rule it replaces: a path is dropped when
// _wcsicmp finds it equal to one already kept. Both must keep the same paths in the same order.
#include "settings/PinnedPaths.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {
// Feeds the same path lists to DropDuplicatePaths and to a slow reference that compares a path
// with those already kept until one matches, then expects equal vectors, so spelling and order
// count as well as content. One test uses hand-picked lists, the other generated ones. No expected
// list is written out: the reference decides it through _wcsicmp.
std::vector<std::wstring> PairwiseRule(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> kept;
    for (const std::wstring& path : paths) {
        bool taken = false;
        for (const std::wstring& other : kept) {
            // c_str() hands over the text only up to its first NUL. So "C:\a", NUL, "x" equals
            // "c:\A", NUL, "y", and two strings that start with a NUL are both compared as empty.
            if (_wcsicmp(other.c_str(), path.c_str()) == 0) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            // Later paths are compared with kept ones only, so the first spelling survives: b, a,
            // B, c, A, b, d becomes b, a, c, d.
            kept.push_back(path);
        }
    }
    return kept;
}

// The list is taken by value because DropDuplicatePaths edits in place; the caller's list must
// stay whole for PairwiseRule.
std::vector<std::wstring> Linear(std::vector<std::wstring> paths) {
    DropDuplicatePaths(paths);
    return paths;
}

std::wstring WithNul(const wchar_t* before, const wchar_t* after) {
    // The NUL is added as a single character, since a wstring built from a plain pointer would end
    // before it.
    return std::wstring(before) + L'\0' + after;
}
} // namespace

TEST(PinnedPaths, LinearCheckKeepsWhatThePairwiseRuleKeeps) {
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
    };
    const Case cases[] = {
        {"none", {}},
        {"one", {L"C:\\a"}},
        {"ASCII case, the first spelling stays",
         {L"C:\\Work\\a.txt", L"c:\\work\\A.TXT", L"C:\\WORK\\A.txt"}},
        {"order of the kept paths", {L"b", L"a", L"B", L"c", L"A", L"b", L"d"}},
        {"prefixes are different paths", {L"C:\\a", L"C:\\ab", L"C:\\a\\", L"c:\\AB"}},
        {"non-letters are compared exactly",
         {L"a_b", L"a-b", L"a^b", L"a~b", L"A@B", L"a`b", L"a[b", L"A{B"}},
        {"letters outside ASCII", {L"\u00C9t\u00E9", L"\u00E9T\u00C9", L"\u00E9t\u00E9", L"ETE"}},
        {"Greek and Cyrillic", {L"\u03A3\u03C3\u03C2", L"\u03C3\u03C3\u03C3", L"\u0416", L"\u0436"}},
        {"dotted and dotless i", {L"\u0130", L"i", L"I", L"\u0131", L"\u0069\u0307"}},
        {"sharp s is not two letters", {L"stra\u00DFe", L"STRASSE", L"strasse", L"STRA\u1E9EE"}},
        {"full-width letters", {L"\uFF21\uFF42", L"\uFF41\uFF22", L"Ab"}},
        {"surrogate pairs", {L"\U00010400", L"\U00010428", L"\U00010400", L"\U0001F600"}},
        {"Japanese", {L"C:\\\u30E1\u30E2", L"c:\\\u30E1\u30E2", L"C:\\\u3081\u3082"}},
        {"the comparison stops at a NUL",
         {WithNul(L"C:\\a", L"x"), WithNul(L"c:\\A", L"y"), L"C:\\a", WithNul(L"", L"z"),
          WithNul(L"", L"w")}},
        {"a NUL after equal text", {L"abc", WithNul(L"ABC", L"def"), WithNul(L"ab", L"c")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Linear(c.paths), PairwiseRule(c.paths));
    }
}

TEST(PinnedPaths, LinearCheckAgreesOnManyMixedPaths) {
    // Few distinct paths in many spellings, so most lookups meet an equal or a colliding entry.
    static const wchar_t* const stems[] = {L"C:\\Users\\Me\\", L"d:\\\u30E1\u30E2\\",
                                           L"\\\\Server\\\u00C9t\u00E9\\", L"C:\\\u0416\u0436\\"};
    std::vector<std::wstring> paths;
    unsigned state = 7;
    // A fixed seed gives the same paths on each run. Unsigned overflow wraps by definition, and
    // the upper bits are returned because the low bits of such a generator repeat quickly. From
    // seed 7 the first call returns 19564, which picks stem 0.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 3000; ++i) {
        std::wstring path = stems[next() % 4];
        // Four stems and 400 numbers allow at most 1600 paths before letter case is varied, so
        // 3000 draws must repeat some.
        path += L"File" + std::to_wstring(next() % 400) + L".Txt";
        for (wchar_t& c : path) {
            if (next() % 3 == 0) {
                c = static_cast<wchar_t>(next() % 2 ? std::towupper(c) : std::towlower(c));
            }
        }
        paths.push_back(path);
    }
    const std::vector<std::wstring> kept = Linear(paths);
    EXPECT_EQ(kept, PairwiseRule(paths));
    // Without this, input that happened to hold no duplicates would let both sides agree while
    // testing nothing.
    EXPECT_LT(kept.size(), paths.size());
}
