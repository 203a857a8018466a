#include "CNumber.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

// The grammar is scanned here byte by byte so that the consumed length never
// depends on the CRT or the locale; the value itself comes from from_chars,
// which rounds correctly and, like strtod in the "C" locale, knows only '.'.

namespace {

bool IsCSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

bool IsAlnum(unsigned char c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Case-insensitive match of the lower-case letters in word at p.
bool MatchLetters(const char* p, const char* end, const char* word) {
    for (; *word != '\0'; ++word, ++p) {
        if (p == end || (static_cast<unsigned char>(*p) | 0x20) != static_cast<unsigned char>(*word)) {
            return false;
        }
    }
    return true;
}

struct Mantissa {
    const char* stop = nullptr;
    bool anyDigit = false;
    // Digit position of the first non-zero digit relative to the point, counted so
    // that "1" is 1 and "0.01" is -1; meaningful only when nonZero is set.
    std::int64_t order = 0;
    bool nonZero = false;
};

// digits [ '.' digits ], at least one digit in all; base 10 or 16.
Mantissa ScanMantissa(const char* p, const char* end, bool hex) {
    Mantissa m;
    std::int64_t position = 0;
    while (p < end &&
           (hex ? IsHexDigit(static_cast<unsigned char>(*p)) : IsDigit(static_cast<unsigned char>(*p)))) {
        if (!m.nonZero && *p != '0') {
            m.nonZero = true;
            m.order = -position;
        }
        ++position;
        ++p;
        m.anyDigit = true;
    }
    if (m.nonZero) {
        m.order += position;
    }
    if (p < end && *p == '.') {
        ++p;
        std::int64_t fraction = 0;
        while (p < end &&
               (hex ? IsHexDigit(static_cast<unsigned char>(*p)) : IsDigit(static_cast<unsigned char>(*p)))) {
            if (!m.nonZero && *p != '0') {
                m.nonZero = true;
                m.order = -fraction;
            }
            ++fraction;
            ++p;
            m.anyDigit = true;
        }
    }
    m.stop = p;
    return m;
}

// marker [sign] digits, consumed only when a digit follows; saturates the value.
const char* ScanExponent(const char* p, const char* end, char marker, std::int64_t& exponent) {
    exponent = 0;
    if (p == end || (static_cast<unsigned char>(*p) | 0x20) != static_cast<unsigned char>(marker)) {
        return p;
    }
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q == end || !IsDigit(static_cast<unsigned char>(*q))) {
        return p;
    }
    constexpr std::int64_t kSaturation = 1000000;
    std::int64_t value = 0;
    for (; q < end && IsDigit(static_cast<unsigned char>(*q)); ++q) {
        if (value < kSaturation) {
            value = value * 10 + (*q - '0');
        }
    }
    exponent = negative ? -value : value;
    return q;
}

// Converts an already scanned subject; from_chars leaves out-of-range values to
// the caller, who knows from the magnitude whether strtod would give 0 or HUGE_VAL.
bool ConvertSubject(const char* first, const char* last, std::chars_format format, bool overflows,
                    double& magnitude) {
    const std::from_chars_result result = std::from_chars(first, last, magnitude, format);
    if (result.ptr != last) {
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = overflows ? std::numeric_limits<double>::infinity() : 0.0;
        return true;
    }
    return result.ec == std::errc();
}

} // namespace

std::size_t ConvertCNumber(const char* begin, const char* end, double& value) {
    const char* p = begin;
    while (p < end && IsCSpace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) {
        return 0;
    }

    double magnitude = 0.0;
    const char* stop = p;
    const unsigned char lead = static_cast<unsigned char>(*p) | 0x20;
    if (lead == 'i') {
        if (!MatchLetters(p, end, "inf")) {
            return 0;
        }
        stop = p + 3;
        if (MatchLetters(stop, end, "inity")) {
            stop += 5;
        }
        magnitude = std::numeric_limits<double>::infinity();
    } else if (lead == 'n') {
        if (!MatchLetters(p, end, "nan")) {
            return 0;
        }
        stop = p + 3;
        if (stop < end && *stop == '(') {
            const char* q = stop + 1;
            while (q < end && (IsAlnum(static_cast<unsigned char>(*q)) || *q == '_')) {
                ++q;
            }
            if (q < end && *q == ')') {
                stop = q + 1;
            }
        }
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else {
        Mantissa hex;
        if (*p == '0' && end - p >= 2 && (static_cast<unsigned char>(p[1]) | 0x20) == 'x') {
            hex = ScanMantissa(p + 2, end, true);
        }
        if (hex.anyDigit) {
            std::int64_t exponent = 0;
            stop = ScanExponent(hex.stop, end, 'p', exponent);
            const bool overflows = hex.order * 4 + exponent > 0;
            if (!ConvertSubject(p + 2, stop, std::chars_format::hex, overflows, magnitude)) {
                return 0;
            }
        } else {
            // Also the "0" of a "0x" that no hexadecimal digit follows.
            const Mantissa decimal = ScanMantissa(p, end, false);
            if (!decimal.anyDigit) {
                return 0;
            }
            std::int64_t exponent = 0;
            stop = ScanExponent(decimal.stop, end, 'e', exponent);
            const bool overflows = decimal.order + exponent > 0;
            if (!ConvertSubject(p, stop, std::chars_format::general, overflows, magnitude)) {
                return 0;
            }
        }
    }
    value = negative ? -magnitude : magnitude;
    return static_cast<std::size_t>(stop - begin);
}
