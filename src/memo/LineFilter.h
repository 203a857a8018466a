#pragma once
// The text rules behind a text card's filter: case folding, splitting the memo into lines and
// picking the lines that contain the filter. Plain values in, plain values out.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Letter case only, with the invariant locale; a failing mapping gives the text unchanged.
std::wstring ToLowerInvariant(std::wstring_view text);

// CR, LF and CR LF each end a line. A text ending in a break yields a last empty line, and the
// empty text one empty line. `lines` is replaced.
void SplitLines(std::wstring_view text, std::vector<std::wstring>& lines);
// ToLowerInvariant of every line, same count and order. `folded` is replaced.
void FoldLines(const std::vector<std::wstring>& lines, std::vector<std::wstring>& folded);
// SplitLines and then FoldLines, with the text folded in one go rather than a line at a time.
void SplitAndFoldLines(std::wstring_view text, std::vector<std::wstring>& lines,
                       std::vector<std::wstring>& folded);
// Every non-empty line whose folded form contains `foldedFilter`, compared code unit by code unit,
// in its own letter case and in text order, into `matches` (replaced). The views point into `lines`.
void FilterLines(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& folded,
                 std::wstring_view foldedFilter, std::vector<std::wstring_view>& matches);

// The line of `text` around character index `index` (clamped to the text), without its break:
// [start, end).
struct TextSpan {
    size_t start = 0;
    size_t end = 0;
};
TextSpan LineSpanAt(std::wstring_view text, std::ptrdiff_t index);
// LineSpanAt of a text of `length` characters that is read only around `index`: `read(from, to, piece)`
// puts the characters [from, to) into `piece`, or returns false, and so does this then.
using TextPieceReader = std::function<bool(size_t from, size_t to, std::wstring& piece)>;
std::optional<TextSpan> LineSpanAtByPieces(size_t length, std::ptrdiff_t index, const TextPieceReader& read);
