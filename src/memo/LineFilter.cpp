#include "memo/LineFilter.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cwchar>

#if (defined(__SSE2__) || defined(_M_X64)) && WCHAR_MAX == 0xFFFF
#include <emmintrin.h>
#define SORVIN_LINE_SCAN_SSE2 1
#endif

namespace {
// The substring test of one filter keystroke, run against every line of a memo that can hold
// hundreds of thousands of them. Eight positions are tested at once for the needle's first and last
// code unit; only positions where both agree compare the units between. A needle of one or two units
// is decided by that test alone, so such a line is read without a branch on its text for up to 64
// positions at a time: short filters match most lines, and a mispredicted exit per line would cost
// more than the reading.
class NeedleScan {
  public:
    // `needle` is not empty.
    explicit NeedleScan(std::wstring_view needle) : needle_(needle) {
#ifdef SORVIN_LINE_SCAN_SSE2
        first_ = _mm_set1_epi16(static_cast<short>(needle.front()));
        last_ = _mm_set1_epi16(static_cast<short>(needle.back()));
#endif
    }

    // `text` is at least as long as the needle, which is not empty.
    bool FoundIn(std::wstring_view text) const {
#ifdef SORVIN_LINE_SCAN_SSE2
        const size_t positions = text.size() - needle_.size() + 1;
        if (positions >= kLanes) {
            return needle_.size() <= 2 ? ShortFoundIn(text.data(), positions)
                                       : LongFoundIn(text.data(), positions);
        }
#endif
        return text.find(needle_) != std::wstring_view::npos;
    }

  private:
#ifdef SORVIN_LINE_SCAN_SSE2
    static constexpr size_t kLanes = 8;

    // Two mask bits per position, set where both the first and the last unit of the needle agree.
    // The last block of a text overlaps the one before it rather than reading past the text.
    unsigned EndsMask(const wchar_t* text, size_t base) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base + needle_.size() - 1));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first_), _mm_cmpeq_epi16(b, last_))));
    }

    bool ShortFoundIn(const wchar_t* text, size_t positions) const {
        for (size_t i = 0; i < positions;) {
            const size_t stop = std::min(positions, i + 8 * kLanes);
            unsigned any = 0;
            for (; i < stop; i += kLanes) {
                any |= EndsMask(text, std::min(i, positions - kLanes));
            }
            if (any != 0) {
                return true;
            }
        }
        return false;
    }

    bool LongFoundIn(const wchar_t* text, size_t positions) const {
        const size_t middle = needle_.size() - 2;
        for (size_t i = 0; i < positions; i += kLanes) {
            const size_t base = std::min(i, positions - kLanes);
            unsigned mask = EndsMask(text, base);
            while (mask != 0) {
                const int bit = std::countr_zero(mask); // even: the low bit of a position's pair
                if (std::wmemcmp(text + base + bit / 2 + 1, needle_.data() + 1, middle) == 0) {
                    return true;
                }
                mask &= ~(3u << bit);
            }
        }
        return false;
    }

    __m128i first_{};
    __m128i last_{};
#endif
    std::wstring_view needle_;
};
} // namespace

namespace {
// ToLowerInvariant into `folded`, whose buffer is reused: a memo of megabytes is folded over the
// pages of the previous fold instead of fresh ones.
void FoldInto(std::wstring_view text, std::wstring& folded) {
    folded.resize(text.size());
    if (text.empty()) {
        return;
    }
    const int length = static_cast<int>(text.size());
    const int count =
        LCMapStringEx(L"", LCMAP_LOWERCASE, text.data(), length, folded.data(), length, nullptr, nullptr, 0);
    if (count <= 0) {
        folded.assign(text);
        return;
    }
    folded.resize(static_cast<size_t>(count));
}

// Where the lines of `text` stand (`lines` replaced). A memo's lines are tens of characters long, so
// the breaks are looked for eight units at a time.
void SplitLineSpans(std::wstring_view text, std::vector<TextSpan>& lines) {
    lines.clear();
    const wchar_t* units = text.data();
    const size_t size = text.size();
    size_t start = 0;
    // The line up to the break at `brk` ends; the next one begins after the break.
    const auto endLine = [&](size_t brk) {
        lines.push_back(TextSpan{start, brk});
        start = brk + 1;
        if (units[brk] == L'\r' && start < size && units[start] == L'\n') {
            ++start;
        }
    };
    size_t at = 0;
#ifdef SORVIN_LINE_SCAN_SSE2
    const __m128i cr = _mm_set1_epi16(static_cast<short>(L'\r'));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(L'\n'));
    while (at + 8 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf))));
        if (mask == 0) {
            at += 8;
            continue;
        }
        endLine(at + static_cast<size_t>(std::countr_zero(mask)) / 2);
        at = start;
    }
#endif
    while (at < size) {
        if (units[at] == L'\r' || units[at] == L'\n') {
            endLine(at);
            at = start;
        } else {
            ++at;
        }
    }
    lines.push_back(TextSpan{start, size});
}

std::wstring_view ViewOf(const std::wstring& text, TextSpan span) {
    return std::wstring_view(text.data() + span.start, span.end - span.start);
}
} // namespace

std::wstring ToLowerInvariant(std::wstring_view text) {
    std::wstring folded;
    FoldInto(text, folded);
    return folded;
}

void SplitLines(std::wstring_view text, std::vector<std::wstring>& lines) {
    std::vector<TextSpan> spans;
    SplitLineSpans(text, spans);
    lines.clear();
    lines.reserve(spans.size());
    for (const TextSpan span : spans) {
        lines.emplace_back(text.substr(span.start, span.end - span.start));
    }
}

void FoldLines(const std::vector<std::wstring>& lines, std::vector<std::wstring>& folded) {
    folded.clear();
    folded.reserve(lines.size());
    for (const std::wstring& line : lines) {
        folded.push_back(ToLowerInvariant(line));
    }
}

std::wstring_view SplitText::Line(size_t i) const {
    return ViewOf(text, lines[i]);
}

std::wstring_view SplitText::FoldedLine(size_t i) const {
    return ViewOf(folded, foldedLines.empty() ? lines[i] : foldedLines[i]);
}

void SplitAndFoldLines(SplitText& split) {
    SplitLineSpans(split.text, split.lines);
    split.foldedLines.clear();
    // The invariant lower case maps one code unit at a time and keeps line breaks, so the folded text
    // has its lines at the same places; a fold that changed the length is done a line at a time.
    FoldInto(split.text, split.folded);
    if (split.folded.size() == split.text.size()) {
        return;
    }
    split.folded.clear();
    split.foldedLines.reserve(split.lines.size());
    for (const TextSpan line : split.lines) {
        const std::wstring folded = ToLowerInvariant(ViewOf(split.text, line));
        split.foldedLines.push_back(TextSpan{split.folded.size(), split.folded.size() + folded.size()});
        split.folded += folded;
    }
}

namespace {
// Calls `found(i)` for every non-empty line i whose folded form contains `foldedFilter`, in text order.
template <typename Found>
void ForEachMatchingLine(const SplitText& split, std::wstring_view foldedFilter, Found found) {
    const std::vector<TextSpan>& keys = split.foldedLines.empty() ? split.lines : split.foldedLines;
    const size_t n = std::min(split.lines.size(), keys.size());
    if (foldedFilter.empty()) {
        // The empty text occurs in every line; only empty lines stay out.
        for (size_t i = 0; i < n; ++i) {
            if (keys[i].end != keys[i].start) {
                found(i);
            }
        }
        return;
    }
    const NeedleScan scan(foldedFilter);
    for (size_t i = 0; i < n; ++i) {
        // Folding keeps an empty line empty, so the scan reads the folded lines alone.
        const std::wstring_view key = ViewOf(split.folded, keys[i]);
        if (key.size() < foldedFilter.size()) {
            continue;
        }
        if (scan.FoundIn(key)) {
            found(i);
        }
    }
}
} // namespace

void FilterLines(const SplitText& split, std::wstring_view foldedFilter,
                 std::vector<std::wstring_view>& matches) {
    matches.clear();
    ForEachMatchingLine(split, foldedFilter, [&](size_t i) { matches.push_back(split.Line(i)); });
}

void FilterLineNumbers(const SplitText& split, std::wstring_view foldedFilter, std::vector<size_t>& matches) {
    matches.clear();
    ForEachMatchingLine(split, foldedFilter, [&](size_t i) { matches.push_back(i); });
}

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

std::optional<TextSpan> LineSpanAtByPieces(size_t length, std::ptrdiff_t index, const TextPieceReader& read) {
    const auto isBreak = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    const size_t i =
        static_cast<size_t>(std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(length)));
    // One piece around the index holds a typical line; pieces that double from there go on to the side
    // where it did not reach a break, so a line of any length costs few reads.
    constexpr size_t kFirstPiece = 256;
    std::wstring piece;
    const size_t first = i > kFirstPiece ? i - kFirstPiece : 0;
    const size_t last = std::min(length, i + kFirstPiece);
    if (first == last) {
        return TextSpan{i, i};
    }
    if (!read(first, last, piece) || piece.size() != last - first) {
        return std::nullopt;
    }
    size_t start = i;
    while (start > first && !isBreak(piece[start - 1 - first])) {
        --start;
    }
    size_t end = i;
    while (end < last && !isBreak(piece[end - first])) {
        ++end;
    }
    const bool startFound = start > first || first == 0;
    const bool endFound = end < last || last == length;
    for (size_t size = 2 * kFirstPiece; !startFound && start > 0; size *= 2) {
        const size_t from = start > size ? start - size : 0;
        if (!read(from, start, piece) || piece.size() != start - from) {
            return std::nullopt;
        }
        size_t k = piece.size();
        while (k > 0 && !isBreak(piece[k - 1])) {
            --k;
        }
        if (k > 0) {
            start = from + k;
            break;
        }
        start = from;
    }
    for (size_t size = 2 * kFirstPiece; !endFound && end < length; size *= 2) {
        const size_t to = std::min(length, end + size);
        if (!read(end, to, piece) || piece.size() != to - end) {
            return std::nullopt;
        }
        size_t k = 0;
        while (k < piece.size() && !isBreak(piece[k])) {
            ++k;
        }
        end += k;
        if (k < piece.size()) {
            break;
        }
    }
    return TextSpan{start, end};
}
