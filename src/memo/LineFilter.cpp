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

std::wstring ToLowerInvariant(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    std::wstring folded(text.size(), L'\0');
    const int count =
        LCMapStringEx(L"", LCMAP_LOWERCASE, text.data(), length, folded.data(), length, nullptr, nullptr, 0);
    if (count <= 0) {
        return std::wstring(text);
    }
    folded.resize(static_cast<size_t>(count));
    return folded;
}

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

void SplitAndFoldLines(std::wstring_view text, std::vector<std::wstring>& lines,
                       std::vector<std::wstring>& folded) {
    SplitLines(text, lines);
    // The invariant lower case maps one code unit at a time and keeps line breaks, so the folded text
    // has its lines at the same places; a fold that changed the length is done a line at a time.
    const std::wstring whole = ToLowerInvariant(text);
    if (whole.size() != text.size()) {
        FoldLines(lines, folded);
        return;
    }
    folded.clear();
    folded.reserve(lines.size());
    size_t start = 0;
    for (const std::wstring& line : lines) {
        folded.emplace_back(std::wstring_view(whole).substr(start, line.size()));
        start += line.size();
        if (start < whole.size()) {
            start += whole[start] == L'\r' && start + 1 < whole.size() && whole[start + 1] == L'\n' ? 2 : 1;
        }
    }
}

void FilterLines(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& folded,
                 std::wstring_view foldedFilter, std::vector<std::wstring_view>& matches) {
    matches.clear();
    const size_t n = std::min(lines.size(), folded.size());
    if (foldedFilter.empty()) {
        // The empty text occurs in every line; only empty lines stay out.
        for (size_t i = 0; i < n; ++i) {
            if (!folded[i].empty()) {
                matches.emplace_back(lines[i]);
            }
        }
        return;
    }
    const NeedleScan scan(foldedFilter);
    for (size_t i = 0; i < n; ++i) {
        // Folding keeps an empty line empty, so the scan reads the folded lines alone.
        const std::wstring_view key = folded[i];
        if (key.size() < foldedFilter.size()) {
            continue;
        }
        if (scan.FoundIn(key)) {
            matches.emplace_back(lines[i]);
        }
    }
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
    // Pieces double from a typical line's length, so a line of any length costs few reads.
    constexpr size_t kFirstPiece = 256;
    std::wstring piece;
    size_t start = i;
    for (size_t size = kFirstPiece; start > 0; size *= 2) {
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
    size_t end = i;
    for (size_t size = kFirstPiece; end < length; size *= 2) {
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
