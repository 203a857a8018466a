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

// A line of a text, without its break: [start, end).
struct TextSpan {
    size_t start = 0;
    size_t end = 0;
};

// A text split into lines, with its folded form: the two buffers and where each line stands in them.
// A memo of hundreds of thousands of lines then costs two buffers and one array, not a string per
// line. The views it gives point into its own buffers.
struct SplitText {
    std::wstring text;
    std::wstring folded;
    std::vector<TextSpan> lines; // in `text`
    // Where each line stands in `folded`; empty when every line stands there where it does in `text`.
    std::vector<TextSpan> foldedLines;

    size_t LineCount() const { return lines.size(); }
    std::wstring_view Line(size_t i) const;
    std::wstring_view FoldedLine(size_t i) const;
};

// The lines of `split.text`, as SplitLines gives them, and their folded forms, as FoldLines gives
// them: all of `split` but its text is replaced. The text is folded in one go, not a line at a time.
void SplitAndFoldLines(SplitText& split);
// Every non-empty line whose folded form contains `foldedFilter`, compared code unit by code unit,
// in its own letter case and in text order, into `matches` (replaced). The views point into
// `split.text`.
void FilterLines(const SplitText& split, std::wstring_view foldedFilter,
                 std::vector<std::wstring_view>& matches);
// The same lines as FilterLines, as their numbers in `split.lines` (`matches` replaced).
void FilterLineNumbers(const SplitText& split, std::wstring_view foldedFilter, std::vector<size_t>& matches);

// The line of `text` around character index `index` (clamped to the text), without its break.
TextSpan LineSpanAt(std::wstring_view text, std::ptrdiff_t index);
// LineSpanAt of a text of `length` characters that is read only around `index`: `read(from, to, piece)`
// puts the characters [from, to) into `piece`, or returns false, and so does this then.
using TextPieceReader = std::function<bool(size_t from, size_t to, std::wstring& piece)>;
std::optional<TextSpan> LineSpanAtByPieces(size_t length, std::ptrdiff_t index, const TextPieceReader& read);
