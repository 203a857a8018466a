#pragma once
// Finders for the few bytes that interrupt a plain run of string content. Memo
// texts run to megabytes, so both the reader and the writer skip plain bytes
// sixteen (or eight) at a time and handle the interesting byte one by one.
#include <bit>
#include <cstdint>
#include <cstring>

// SORVIN_JSON_NO_SIMD selects the portable word-at-a-time path, so that the
// tests can run it on machines that have SSE2.
#if !defined(SORVIN_JSON_NO_SIMD) &&                                                                         \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define SORVIN_JSON_SSE2 1
#endif

namespace jsonscan {

#if !defined(SORVIN_JSON_SSE2)
inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;

// High bit set exactly in the byte lanes that are zero (no carry crosses lanes).
inline std::uint64_t ZeroLanes(std::uint64_t v) {
    return ~(((v & kLows) + kLows) | v) & kHighs;
}

// High bit set exactly in the byte lanes below 0x20.
inline std::uint64_t ControlLanes(std::uint64_t v) {
    return ~(((v & kLows) + kOnes * 0x60) | v) & kHighs;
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

// Bit i set when byte i of the 16 at p must not stand raw in a JSON string.
inline unsigned EscapeMask16(const char* p) {
#if defined(SORVIN_JSON_SSE2)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned "block <= 0x1F": the unsigned maximum leaves such lanes at 0x1F.
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, lastControl), lastControl);
    const __m128i hits = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                            _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
    unsigned mask = 0;
    for (unsigned half = 0; half < 16; half += 8) {
        const std::uint64_t v = Load8(p + half);
        const std::uint64_t hits =
            ControlLanes(v) | ZeroLanes(v ^ (kOnes * '"')) | ZeroLanes(v ^ (kOnes * '\\'));
        // Gathers the eight lane flags into one byte.
        mask |= static_cast<unsigned>(((hits >> 7) * 0x0102040810204080ull) >> 56) << half;
    }
    return mask;
#endif
}

} // namespace jsonscan
