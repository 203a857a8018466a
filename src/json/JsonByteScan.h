#pragma once
// Finders for the few bytes that interrupt a plain run of string content. Memo
// texts run to megabytes, so both the reader and the writer skip plain bytes
// sixteen (or eight) at a time and handle the interesting byte one by one.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define SORVIN_JSON_SSE2 1
#endif

namespace jsonscan {

#if !defined(SORVIN_JSON_SSE2)
inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// High bit set in every byte lane that is zero; exact for the lowest such lane,
// which is the only one the callers look at.
inline std::uint64_t ZeroLanes(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// Lane order equals byte order only on little-endian machines, which every
// Windows target is.
static_assert(std::endian::native == std::endian::little);

inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#endif

// First '"' or '\\' in [p, end), or end.
inline const char* FindQuoteOrBackslash(const char* p, const char* end) {
#if defined(SORVIN_JSON_SSE2)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return p + std::countr_zero(mask);
        }
        p += 16;
    }
#else
    while (end - p >= 8) {
        const std::uint64_t v = Load8(p);
        const std::uint64_t hits = ZeroLanes(v ^ (kOnes * '"')) | ZeroLanes(v ^ (kOnes * '\\'));
        if (hits != 0) {
            return p + std::countr_zero(hits) / 8;
        }
        p += 8;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') {
        ++p;
    }
    return p;
}

inline bool NeedsStringEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// First byte in [p, end) that a JSON string must not hold raw, or end.
inline const char* FindEscapeNeeded(const char* p, const char* end) {
#if defined(SORVIN_JSON_SSE2)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned "block <= 0x1F": the unsigned maximum leaves such lanes at 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl);
        const __m128i hits = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return p + std::countr_zero(mask);
        }
        p += 16;
    }
#else
    while (end - p >= 8) {
        const std::uint64_t v = Load8(p);
        // Lanes below 0x20: subtracting 0x20 borrows into the high bit only for those
        // (lanes at or above 0x80 are masked out by ~v).
        const std::uint64_t control = (v - kOnes * 0x20) & ~v & kHighs;
        const std::uint64_t hits = control | ZeroLanes(v ^ (kOnes * '"')) | ZeroLanes(v ^ (kOnes * '\\'));
        if (hits != 0) {
            return p + std::countr_zero(hits) / 8;
        }
        p += 8;
    }
#endif
    while (p < end && !NeedsStringEscape(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

} // namespace jsonscan
