#include "Json.h"

#include "JsonByteScan.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace {

// Memo texts are long and broken into short lines, so escapes come every few
// dozen bytes. Appending each run to the string would cost a call per run;
// instead the text is expanded into a buffer that stays in the first-level
// cache, sixteen bytes stored at a time whether or not all of them are kept,
// and the buffer is appended whole.
constexpr std::size_t kChunk = 4096;
// Past the flush mark one block may add 16 escapes (stored as 8 bytes each) and
// a store of 16.
constexpr std::size_t kBufferSize = kChunk + 16 * 8 + 16;

struct EscapeTable {
    // Escape text of each byte, padded to eight bytes so that one store writes
    // any of them, and its length; 0 for bytes that stand raw.
    char text[256][8] = {};
    unsigned char length[256] = {};

    constexpr EscapeTable() {
        constexpr char kHex[] = "0123456789abcdef";
        for (int c = 0; c < 0x20; ++c) {
            const char form[8] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF], 0, 0};
            Set(c, form, 6);
        }
        const char quote[8] = {'\\', '"'};
        const char backslash[8] = {'\\', '\\'};
        const char backspace[8] = {'\\', 'b'};
        const char tab[8] = {'\\', 't'};
        const char lineFeed[8] = {'\\', 'n'};
        const char formFeed[8] = {'\\', 'f'};
        const char carriageReturn[8] = {'\\', 'r'};
        Set('"', quote, 2);
        Set('\\', backslash, 2);
        Set('\b', backspace, 2);
        Set('\t', tab, 2);
        Set('\n', lineFeed, 2);
        Set('\f', formFeed, 2);
        Set('\r', carriageReturn, 2);
    }

    constexpr void Set(int c, const char (&form)[8], unsigned char size) {
        for (int i = 0; i < 8; ++i) {
            text[c][i] = form[i];
        }
        length[c] = size;
    }
};

constexpr EscapeTable kEscapes;
constexpr char kLineEndEscape[8] = {'\\', 'r', '\\', 'n'};

// Writes the escape of c (which needs one) at d, eight bytes in all, and
// returns the length that counts.
std::size_t WriteEscape(char* d, unsigned char c) {
    std::memcpy(d, kEscapes.text[c], 8);
    return kEscapes.length[c];
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    // Room for the common case of few escapes; the document grows geometrically
    // beyond that.
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    AppendJsonStringContent(out, text);
    out.push_back('"');
}

void AppendJsonStringContent(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    char buffer[kBufferSize];
    char* d = buffer;
    char* const flushMark = buffer + kChunk;
    while (end - p >= 16) {
        if (d >= flushMark) {
            out.append(buffer, static_cast<std::size_t>(d - buffer));
            d = buffer;
        }
        std::memcpy(d, p, 16);
        unsigned mask = jsonscan::EscapeMask16(p);
        if (mask == 0) {
            p += 16;
            d += 16;
            continue;
        }
        // Every escape of the block comes from the one mask, so the next step
        // never waits for another load and compare. next is the first byte of
        // the block not yet written; the bytes from next on are stored ahead
        // of each escape and kept as far as they are plain.
        unsigned next = 0;
        do {
            const unsigned i = static_cast<unsigned>(std::countr_zero(mask));
            d += i - next;
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c == '\r' && end - (p + i) >= 2 && p[i + 1] == '\n') {
                // The line ends of a memo come in pairs; one step for both.
                std::memcpy(d, kLineEndEscape, 8);
                d += 4;
                next = i + 2;
                mask &= ~(3u << i);
            } else {
                d += WriteEscape(d, c);
                next = i + 1;
                mask &= mask - 1;
            }
            if (end - (p + next) >= 16) {
                std::memcpy(d, p + next, 16);
            } else {
                std::memcpy(d, p + next, static_cast<std::size_t>(end - (p + next)));
            }
        } while (mask != 0);
        if (next < 16) {
            d += 16 - next;
            next = 16;
        }
        p += next;
    }
    if (d >= flushMark) {
        out.append(buffer, static_cast<std::size_t>(d - buffer));
        d = buffer;
    }
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!jsonscan::NeedsStringEscape(c)) {
            *d++ = static_cast<char>(c);
        } else {
            d += WriteEscape(d, c);
        }
    }
    out.append(buffer, static_cast<std::size_t>(d - buffer));
}

void AppendJsonNumber(std::string& out, double number) {
    // Spellings that the reader takes back (a bare "nan" would read as a broken
    // null and lose the whole document).
    if (std::isnan(number)) {
        out += "NaN";
        return;
    }
    if (std::isinf(number)) {
        out += number < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // to_chars with a precision is printf's %.*g in the "C" locale.
    char buffer[40];
    std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
    double readBack = 0.0;
    const std::from_chars_result read = std::from_chars(buffer, written.ptr, readBack);
    if (read.ec != std::errc() || read.ptr != written.ptr || readBack != number) {
        written = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17);
    }
    out.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
}
