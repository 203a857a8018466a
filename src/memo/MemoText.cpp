#include "memo/MemoText.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <climits>

#if (defined(__SSE2__) || defined(_M_X64)) && WCHAR_MAX == 0xFFFF
#include <emmintrin.h>
#define SORVIN_CRLF_SCAN_SSE2 1
#endif

void CrLfFromCr(std::wstring_view text, std::wstring& out) {
    const size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), L'\r'));
    const size_t needed = text.size() + breaks;
    // A memo of megabytes: a buffer that must grow grows with room for the typing that follows, and
    // without copying the old text along.
    if (needed > out.capacity()) {
        out.clear();
        out.reserve(needed + needed / 8);
    }
    out.resize(needed);
    wchar_t* to = out.data();
    for (size_t start = 0; start < text.size();) {
        const size_t cr = std::min(text.find(L'\r', start), text.size());
        to = std::copy(text.data() + start, text.data() + cr, to);
        if (cr < text.size()) {
            *to++ = L'\r';
            *to++ = L'\n';
        }
        start = cr + 1;
    }
}

bool SpliceCrLf(std::wstring& record, size_t from, size_t tail, std::wstring_view piece) {
    // Where the first `from` characters end in the record.
    size_t start = 0;
    for (size_t counted = 0; counted < from;) {
        const size_t cr = std::min(record.find(L'\r', start), record.size());
        const size_t run = cr - start;
        if (counted + run >= from) {
            start += from - counted;
            break;
        }
        if (cr + 1 >= record.size() || record[cr + 1] != L'\n') {
            return false;
        }
        counted += run + 1;
        start = cr + 2;
    }
    // Where the last `tail` characters begin.
    size_t end = record.size();
    for (size_t counted = 0; counted < tail;) {
        const size_t cr = end == 0 ? std::wstring::npos : record.rfind(L'\r', end - 1);
        const size_t runStart = cr == std::wstring::npos ? 0 : cr + 2;
        if (runStart > end) {
            return false; // the tail would begin between a CR and its LF
        }
        const size_t run = end - runStart;
        if (counted + run >= tail) {
            end -= tail - counted;
            break;
        }
        if (cr == std::wstring::npos || record[cr + 1] != L'\n') {
            return false;
        }
        counted += run + 1;
        end = cr;
    }
    if (start > end) {
        return false;
    }
    std::wstring converted;
    CrLfFromCr(piece, converted);
    record.replace(start, end - start, converted);
    return true;
}

size_t LoadBlockEnd(std::wstring_view text, size_t start, size_t size) {
    const size_t n = text.size();
    if (start >= n || n - start <= size) {
        return n;
    }
    size_t end = start + std::max<size_t>(size, 1);
    const size_t lineEnd = text.find(L'\n', end - 1);
    if (lineEnd != std::wstring_view::npos && lineEnd + 1 - end <= size) {
        return lineEnd + 1;
    }
    const auto parts = [&](size_t at) {
        const wchar_t before = text[at - 1];
        const wchar_t after = text[at];
        return (before == L'\r' && (after == L'\r' || after == L'\n')) ||
               (before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF);
    };
    while (end < n && parts(end)) {
        ++end;
    }
    return end;
}

bool ReadsBackUnchanged(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            if (i + 1 >= text.size() || text[i + 1] != L'\n') {
                return false;
            }
            ++i;
        } else if ((c < 0x20 && c != L'\t') || c == 0x2028 || c == 0x2029 || c == 0xFFFC) {
            return false;
        }
    }
    return true;
}

size_t MemoSplice::Moved(size_t index) const {
    if (index <= from) {
        return index;
    }
    if (index >= from + removed) {
        return index - removed + piece.size();
    }
    return std::min(index, from + piece.size());
}

std::optional<MemoSplice> SpliceBetween(std::wstring_view before, std::wstring_view after) {
    if (!ReadsBackUnchanged(before) || !ReadsBackUnchanged(after)) {
        return std::nullopt;
    }
    const size_t shorter = std::min(before.size(), after.size());
    size_t start = 0;
    while (start < shorter && before[start] == after[start]) {
        ++start;
    }
    size_t tail = 0;
    while (tail < shorter - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    // Neither a CR LF pair nor a surrogate pair is parted: the control holds each as one piece.
    const auto parts = [](std::wstring_view text, size_t at) {
        return at > 0 && at < text.size() &&
               ((text[at - 1] == L'\r' && text[at] == L'\n') ||
                (text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
                 text[at] <= 0xDFFF));
    };
    while (start > 0 && (parts(before, start) || parts(after, start))) {
        --start;
    }
    while (tail > 0 && (parts(before, before.size() - tail) || parts(after, after.size() - tail))) {
        --tail;
    }
    const auto crs = [](std::wstring_view text) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), L'\r'));
    };
    MemoSplice splice;
    splice.from = start - crs(before.substr(0, start));
    const std::wstring_view gone = before.substr(start, before.size() - tail - start);
    splice.removed = gone.size() - crs(gone);
    const std::wstring_view coming = after.substr(start, after.size() - tail - start);
    splice.piece.reserve(coming.size());
    for (const wchar_t c : coming) {
        if (c != L'\n') {
            splice.piece += c;
        }
    }
    return splice;
}

std::optional<TextSpan> LineSpanAtInCrLf(std::wstring_view crlf, std::ptrdiff_t index) {
    CrLfIndex fresh;
    return fresh.LineSpanAt(crlf, index);
}

void CrLfIndex::KeepBefore(size_t index) {
    // A place whose index lies before `index` lies at or before the first changed one.
    while (!points_.empty() && points_.back().place - points_.back().crs >= index) {
        points_.pop_back();
    }
}

std::optional<TextSpan> CrLfIndex::LineSpanAt(std::wstring_view crlf, std::ptrdiff_t index) {
    // The control's index of place p in `crlf` is p less the CRs before it; it grows by one per place
    // but stands still on the LF of a pair. The place of `index` is the first one where it reaches it.
    const size_t target = static_cast<size_t>(std::max<std::ptrdiff_t>(index, 0));
    const wchar_t* const text = crlf.data();
    const size_t size = crlf.size();
    // The scan starts from the last known place before the index.
    const auto known = std::partition_point(
        points_.begin(), points_.end(), [&](const Point& point) { return point.place - point.crs < target; });
    [[maybe_unused]] const bool extends = known == points_.end();
    size_t p = known == points_.begin() ? 0 : std::prev(known)->place;
    size_t crs = known == points_.begin() ? 0 : std::prev(known)->crs;
    if (p > size) {
        return std::nullopt; // known of a longer text
    }
#ifdef SORVIN_CRLF_SCAN_SSE2
    // Eight places at a time, while the block's end still lies before the index. Each CR must have its
    // LF right after it: in the same block one lane up, or in the first lane of the next one.
    constexpr size_t kLanes = 8;
    const __m128i cr = _mm_set1_epi16(static_cast<short>(L'\r'));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(L'\n'));
    unsigned pending = 0; // the last block ended in a CR
    size_t next = points_.empty() ? stride_ : points_.back().place + stride_;
    while (p + kLanes <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
        const unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, cr)));
        const size_t count = static_cast<size_t>(std::popcount(crMask)) / 2;
        if (p + kLanes - (crs + count) >= target) {
            break;
        }
        const unsigned lfMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, lf)));
        const unsigned needLf = ((crMask << 2) | pending) & 0xFFFFu;
        if ((needLf & ~lfMask) != 0) {
            return std::nullopt;
        }
        pending = crMask >> 14;
        crs += count;
        p += kLanes;
        // Every place before a point is checked; none sits between a CR and its LF.
        if (extends && p >= next && pending == 0) {
            points_.push_back(Point{p, crs});
            next = p + stride_;
        }
    }
    if (pending != 0 && (p >= size || text[p] != L'\n')) {
        return std::nullopt;
    }
#endif
    while (p < size && p - crs < target) {
        if (text[p] == L'\r') {
            if (p + 1 >= size || text[p + 1] != L'\n') {
                return std::nullopt;
            }
            ++crs;
        }
        ++p;
    }
    const TextSpan line = ::LineSpanAt(crlf, static_cast<std::ptrdiff_t>(p));
    // The line holds no break, so its places and the control's indices differ by the same amount.
    const size_t at = p - crs;
    return TextSpan{at - (p - line.start), at + (line.end - p)};
}
