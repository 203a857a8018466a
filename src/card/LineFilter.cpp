/*
 * Splits text into lines and filters them without regard to case. FoldLines builds a lower-case
 * list parallel to the one from SplitLines, and FilterLines searches that list but returns the
 * originals at the same indexes. The matches are views into the original lines, so they hold only
 * while that vector and its strings stay unchanged.
 */
#include "card/LineFilter.h"

#include <windows.h>

#include <algorithm>

std::wstring ToLowerInvariant(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    std::wstring folded(text.size(), L'\0');
    const int count =
        LCMapStringEx(L"", LCMAP_LOWERCASE, text.data(), length, folded.data(), length, nullptr, nullptr, 0);
    // The buffer has room for exactly as many characters as the input; if the mapping fails, the
    // text comes back unfolded.
    if (count <= 0) {
        return std::wstring(text);
    }
    folded.resize(static_cast<size_t>(count));
    return folded;
}

// There is always at least one line, and a final break adds an empty one: "a\r\nb\n" gives "a",
// "b" and "".
void SplitLines(std::wstring_view text, std::vector<std::wstring>& lines) {
    lines.clear();
    size_t start = 0;
    for (;;) {
        const size_t brk = text.find_first_of(L"\r\n", start);
        if (brk == std::wstring_view::npos) {
            lines.emplace_back(text.substr(start));
            return;
        }
        lines.emplace_back(text.substr(start, brk - start));
        start = brk + 1;
        if (text[brk] == L'\r' && start < text.size() && text[start] == L'\n') {
            ++start;
        }
    }
}

void FoldLines(const std::vector<std::wstring>& lines, std::vector<std::wstring>& folded) {
    folded.clear();
    folded.reserve(lines.size());
    for (const std::wstring& line : lines) {
        folded.push_back(ToLowerInvariant(line));
    }
}

void FilterLines(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& folded,
                 std::wstring_view foldedFilter, std::vector<std::wstring_view>& matches) {
    matches.clear();
    const size_t n = std::min(lines.size(), folded.size());
    for (size_t i = 0; i < n; ++i) {
        // Folding keeps an empty line empty, so the scan reads the folded lines alone.
        const std::wstring_view key = folded[i];
        // An empty filter passes the length test and is found at position 0, so it matches every
        // line that is not empty.
        if (key.empty() || key.size() < foldedFilter.size()) {
            continue;
        }
        if (key.find(foldedFilter) != std::wstring_view::npos) {
            matches.emplace_back(lines[i]);
        }
    }
}

// The span excludes the line breaks. In "ab\r\ncd", index 1 gives {0, 2}, index 5 gives {4, 6},
// and index 3, between the two break characters, gives the empty span {3, 3}.
TextSpan LineSpanAt(std::wstring_view text, std::ptrdiff_t index) {
    const auto isBreak = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    const size_t i =
        static_cast<size_t>(std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(text.size())));
    size_t start = i;
    while (start > 0 && !isBreak(text[start - 1])) {
        --start;
    }
    size_t end = i;
    while (end < text.size() && !isBreak(text[end])) {
        ++end;
    }
    return TextSpan{start, end};
}
